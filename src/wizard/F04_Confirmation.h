// Page 4: the review of what Finish will do, and the box that decides whether the
// installed program starts when the wizard closes.
#pragma once
#include <string>

#include "controls.h"

class TFrame_04_Confirmation : public ui::TFrame {
public:
  TFrame_04_Confirmation();
  void ShowReview(const std::string& Path);
  void RunProgramCheckBoxClick(ui::TObject* Sender);

  ui::TPanel Panel1;
  ui::TBevel Bevel1;
  ui::TLabel Label2;
  ui::TMemo Memo1;
  ui::TCheckBox RunProgramCheckBox;

private:
  std::string FReviewPath;
};
