// The Licence Agreement page.
#include "F02_Licence.h"

#include "F01_Information.h"
#include "F_Program.h"

// The licence document is loaded later by LoadLicence, using the kept host reference.
TFrame_02_Licence::TFrame_02_Licence(install::THost& host) : FHost(host) {
  Name = "Frame_02_Licence";
  SetBounds(0, 0, 492, 246);
  LayoutIntroBand(*this, Panel1, Bevel1, 43);
  // Tab order puts the accept box first (0), then the band, then the document, so focus starts on
  // the box.
  Panel1.SetTabOrder(1);
  Label2.Name = "Label2";
  Label2.SetBounds(16, 20, 329, 13);
  Label2.SetParent(&Panel1);
  Label2.SetCaption("Please review and accept the terms of the licence before installing.");

  RichEdit1.Name = "RichEdit1";
  RichEdit1.SetBounds(16, 50, 460, 160);
  RichEdit1.SetParent(this);
  RichEdit1.SetReadOnly(true);
  RichEdit1.SetScrollBars(ui::TScrollStyle::ssVertical);
  RichEdit1.SetTabOrder(2);

  AcceptLicenceCheckBox.Name = "AcceptLicenceCheckBox";
  AcceptLicenceCheckBox.SetBounds(16, 220, 241, 17);
  AcceptLicenceCheckBox.SetParent(this);
  AcceptLicenceCheckBox.SetCaption("I agree to the terms of the licence agreement.");
  AcceptLicenceCheckBox.SetTabOrder(0);
  // Every click on the box asks the main form to recompute its buttons, so Next follows the box's
  // state.
  AcceptLicenceCheckBox.OnClick = [this](ui::TObject* sender) { AcceptLicenceCheckBoxClick(sender); };
}

void TFrame_02_Licence::LoadLicence() { LoadDocument(FHost, "LICENCE", RichEdit1); }

void TFrame_02_Licence::AcceptLicenceCheckBoxClick(ui::TObject*) {
  // Before the main form exists, Form1 is null and the click changes nothing else.
  if (Form1 != nullptr) Form1->UpdateButtons();
}
