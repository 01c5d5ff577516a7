// The white band above the four middle pages: the page title and a small picture at
// the window's right edge. The wizard sets the title each time a middle page is shown.
#pragma once
#include "controls.h"
#include "host.h"

class TFrame_99_Header : public ui::TFrame {
public:
  explicit TFrame_99_Header(install::THost& host);
  ui::TPanel TopPanel;
  ui::TLabel TitleLabel;
  ui::TImage Image1;
};
