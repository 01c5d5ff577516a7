// The Confirmation page: the seven-line review and the run box.
#include "F04_Confirmation.h"

#include "F01_Information.h"

// This page needs no host: its content comes entirely from ShowReview.
TFrame_04_Confirmation::TFrame_04_Confirmation() {
  Name = "Frame_04_Confirmation";
  SetBounds(0, 0, 492, 246);
  LayoutIntroBand(*this, Panel1, Bevel1, 43);
  Panel1.SetTabOrder(2);
  Label2.Name = "Label2";
  Label2.SetBounds(16, 20, 95, 13);
  Label2.SetParent(&Panel1);
  Label2.SetCaption("Installation Review.");

  Memo1.Name = "Memo1";
  Memo1.SetBounds(16, 50, 460, 160);
  Memo1.SetParent(this);
  Memo1.SetScrollBars(ui::TScrollStyle::ssVertical);
  Memo1.SetReadOnly(false);
  Memo1.SetTabOrder(1);

  RunProgramCheckBox.Name = "RunProgramCheckBox";
  RunProgramCheckBox.SetBounds(16, 220, 241, 17);
  RunProgramCheckBox.SetParent(this);
  RunProgramCheckBox.SetCaption("Run Tallymar 6 after installation.");
  RunProgramCheckBox.SetChecked(true);  // the designed state: no click handler yet
  RunProgramCheckBox.SetTabOrder(0);
  // Each click rebuilds the review, so the line about running the program follows the box.
  RunProgramCheckBox.OnClick = [this](ui::TObject* sender) { RunProgramCheckBoxClick(sender); };
}

// The path is stored so that a click on the box can rebuild the same review. The memo is cleared
// first, and the run line reflects the box's state at the time of the call.
void TFrame_04_Confirmation::ShowReview(const std::string& Path) {
  FReviewPath = Path;
  Memo1.Clear();
  Memo1.Append("Tallymar 6 will be installed to the following folder:");
  Memo1.Append(Path);
  Memo1.Append("");
  Memo1.Append(RunProgramCheckBox.Checked() ? "Tallymar 6 will run after installation is complete."
                                            : "Tallymar 6 will not be run after installation is complete.");
  Memo1.Append("");
  Memo1.Append("Price Books.");
  Memo1.Append(
      "If you want to add price book libraries, these should be installed from within the program "
      "(requires downloaded zip file). See Help for details.");
}

// Reuses the last path given to ShowReview; before any call, that path is empty.
void TFrame_04_Confirmation::RunProgramCheckBoxClick(ui::TObject*) { ShowReview(FReviewPath); }
