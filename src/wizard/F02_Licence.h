// Page 2: the licence agreement and the box that must be ticked before Next works.
#pragma once
#include "controls.h"
#include "host.h"

class TFrame_02_Licence : public ui::TFrame {
public:
  explicit TFrame_02_Licence(install::THost& host);
  void LoadLicence();
  void AcceptLicenceCheckBoxClick(ui::TObject* Sender);

  ui::TPanel Panel1;
  ui::TBevel Bevel1;
  ui::TLabel Label2;
  ui::TRichEdit RichEdit1;
  ui::TCheckBox AcceptLicenceCheckBox;

private:
  install::THost& FHost;
};
