// Builds .bmp file images in memory for picture tests: file header, BITMAPINFOHEADER,
// then 24-bit rows padded to 4 bytes, bottom-up unless topDown asks for the negative
// height form. The pixel at (x, y) counted from the top gets pixel(x, y).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "ui_types.h"

namespace testbmp {

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height,
                                    const std::function<ui::TColor(int32_t, int32_t)>& pixel,
                                    bool topDown = false) {
  const int32_t rowBytes = ((width * 3) + 3) & ~3;
  const size_t offBits = 14 + 40;
  std::vector<uint8_t> b(offBits + static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, 10, static_cast<uint32_t>(offBits));
  put32(b, 14, 40);                                                   // biSize
  put32(b, 18, static_cast<uint32_t>(width));                         // biWidth
  put32(b, 22, static_cast<uint32_t>(topDown ? -height : height));    // biHeight
  put16(b, 26, 1);                                                    // biPlanes
  put16(b, 28, 24);                                                   // biBitCount
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row = topDown ? y : height - 1 - y;
    for (int32_t x = 0; x < width; ++x) {
      const ui::TColor c = pixel(x, y);
      const size_t at = offBits + static_cast<size_t>(row) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x) * 3;
      b[at] = ui::GetBValue(c);
      b[at + 1] = ui::GetGValue(c);
      b[at + 2] = ui::GetRValue(c);
    }
  }
  return b;
}

inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, ui::TColor color) {
  return MakeBmp(width, height, [color](int32_t, int32_t) { return color; });
}

}  // namespace testbmp
