// The widget layer's value types: colours, rectangles, alignment and fonts. A colour
// is either an RGB value (0x00BBGGRR) or a system colour (high bit set, low byte the
// system index); system colours are resolved by the platform when something is drawn,
// so the headless build paints with a fixed classic palette.
#pragma once
#include <cstdint>
#include <string>

namespace ui {

using TColor = uint32_t;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

constexpr TColor kSystemColorFlag = 0x80000000u;
// The system indices are those of GetSysColor.
constexpr TColor clWindowText = kSystemColorFlag | 8;
constexpr TColor clBtnFace = kSystemColorFlag | 15;
constexpr TColor clBtnShadow = kSystemColorFlag | 16;
constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clNavy = RGB(0, 0, 128);

constexpr bool IsSystemColor(TColor c) { return (c & kSystemColorFlag) != 0; }
// The RGB value a colour paints with now (asks the platform for system colours).
TColor ColorToRGB(TColor c);

// Right and bottom are exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum class TBorderStyle { bsNone, bsSingle };

struct TFont {
  std::string Name = "MS Sans Serif";
  int32_t Height = -11;  // pixels; negative: character height without internal leading
  bool Bold = false;
  TColor Color = clWindowText;
  bool operator==(const TFont&) const = default;
};

}  // namespace ui
