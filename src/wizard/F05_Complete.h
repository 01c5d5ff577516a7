// The last page: a picture of its own, shown after a successful install.
#pragma once
#include "controls.h"
#include "host.h"

class TFrame_05_Complete : public ui::TFrame {
public:
  explicit TFrame_05_Complete(install::THost& host);
  ui::TImage Image1;
};
