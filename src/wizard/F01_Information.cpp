// The Information page, and the intro band and document loading the middle pages share.
#include "F01_Information.h"

// Builds a top-aligned panel of the given height holding a 16-pixel top-aligned bevel. Callers add
// their own labels to the panel and set its tab order.
void LayoutIntroBand(ui::TFrame& frame, ui::TPanel& panel, ui::TBevel& bevel, int32_t panelHeight) {
  panel.Name = "Panel1";
  panel.SetBounds(0, 0, 492, panelHeight);
  panel.SetParent(&frame);
  panel.SetAlign(ui::TAlign::alTop);
  bevel.Name = "Bevel1";
  bevel.SetBounds(1, 1, 490, 16);
  bevel.SetParent(&panel);
  bevel.SetAlign(ui::TAlign::alTop);
}

// The resource stream is released when this returns, after the viewer has read it.
void LoadDocument(install::THost& host, const char* resource, ui::TRichEdit& viewer) {
  const std::unique_ptr<runtime::TStream> stream = host.OpenResource(resource);
  viewer.LoadFromStream(*stream);
}

// The document is not loaded here but later by LoadInformation, which is why the host reference is
// kept.
TFrame_01_Information::TFrame_01_Information(install::THost& host) : FHost(host) {
  Name = "Frame_01_Information";
  SetBounds(0, 0, 492, 246);
  LayoutIntroBand(*this, Panel1, Bevel1, 43);
  // The band comes first in tab order, then the document viewer, then the link panel.
  Panel1.SetTabOrder(0);
  Label2.Name = "Label2";
  Label2.SetBounds(16, 20, 282, 13);
  Label2.SetParent(&Panel1);
  Label2.SetCaption("Please read the following information before continuing.");

  RichEdit1.Name = "RichEdit1";
  RichEdit1.SetBounds(16, 50, 460, 160);
  RichEdit1.SetParent(this);
  RichEdit1.SetReadOnly(true);
  RichEdit1.SetScrollBars(ui::TScrollStyle::ssVertical);
  RichEdit1.SetTabOrder(1);

  LinkPanel.Name = "LinkPanel";
  LinkPanel.SetBounds(16, 220, 460, 20);
  LinkPanel.SetParent(this);
  LinkPanel.SetTabOrder(2);
}

void TFrame_01_Information::LoadInformation() { LoadDocument(FHost, "INFORMATION", RichEdit1); }
