// In-memory canvas used by tests and by headless painting.
#include "canvas.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

// Negative sizes become 0, which leaves an empty pixel store. The background is resolved to RGB
// once here, so every stored pixel is a plain RGB value.
TPixelCanvas::TPixelCanvas(int32_t width, int32_t height, TColor background)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)),
      FPixels(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), ColorToRGB(background)) {}

void TPixelCanvas::FillRect(const TRect& rect, TColor color) {
  const TColor rgb = ColorToRGB(color);
  // Clipping example: a rect {-5, -5, 3, 3} on a 10 x 10 canvas fills columns and rows 0 to 2. A
  // rect wholly outside the canvas leaves both loops with nothing to do.
  const int32_t left = std::max(rect.Left, 0);
  const int32_t top = std::max(rect.Top, 0);
  const int32_t right = std::min(rect.Right, FWidth);
  const int32_t bottom = std::min(rect.Bottom, FHeight);
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)] = rgb;
}

TColor TPixelCanvas::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
    throw std::out_of_range("pixel outside the canvas");
  return FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)];
}

}  // namespace ui
