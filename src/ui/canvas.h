// Drawing surfaces for the controls that paint themselves. Painting code sees only
// FillRect, which is all a segmented bar and a bevel need; TPixelCanvas keeps the
// result in memory so geometry can be checked pixel by pixel without a display.
#pragma once
#include <cstdint>
#include <vector>

#include "ui_types.h"

namespace ui {

class TCanvas {
public:
  virtual ~TCanvas() = default;
  // Fills [Left, Right) x [Top, Bottom); colours may be system colours.
  virtual void FillRect(const TRect& rect, TColor color) = 0;
};

class TPixelCanvas : public TCanvas {
public:
  TPixelCanvas(int32_t width, int32_t height, TColor background = clBlack);
  void FillRect(const TRect& rect, TColor color) override;  // clipped to the canvas
  TColor Pixel(int32_t x, int32_t y) const;                  // RGB value
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
private:
  int32_t FWidth;
  int32_t FHeight;
  std::vector<TColor> FPixels;
};

}  // namespace ui
