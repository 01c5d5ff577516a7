// Page 1: the product information, an RTF document embedded in the program.
#pragma once
#include "controls.h"
#include "host.h"

class TFrame_01_Information : public ui::TFrame {
public:
  explicit TFrame_01_Information(install::THost& host);
  void LoadInformation();

  ui::TPanel Panel1;
  ui::TBevel Bevel1;
  ui::TLabel Label2;
  ui::TRichEdit RichEdit1;
  ui::TPanel LinkPanel;

private:
  install::THost& FHost;
};

// Shared by the document pages: the intro band every middle page starts with.
void LayoutIntroBand(ui::TFrame& frame, ui::TPanel& panel, ui::TBevel& bevel, int32_t panelHeight);
// Replaces a viewer's content with a whole RTF resource.
void LoadDocument(install::THost& host, const char* resource, ui::TRichEdit& viewer);
