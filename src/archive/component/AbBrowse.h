// The archive browser family's progress sink. The unzipper component knows only this
// abstract link; the visual link (AbMeter) turns it into a bar on the screen.
#pragma once
#include <cstdint>

class TAbMeterLink {
public:
  virtual ~TAbMeterLink() = default;
  virtual void ShowProgress(uint8_t Progress) = 0;
  virtual void ClearProgress() = 0;
};
