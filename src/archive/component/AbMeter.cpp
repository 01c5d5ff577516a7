// Painting and percentage handling of the segmented bar, and the visual meter link.
#include "AbMeter.h"


#include "application.h"

TAbCustomMeter::TAbCustomMeter() {
  SetBounds(0, 0, 150, 16);
  SetParentColor(false);
}

void TAbCustomMeter::SetBorderStyle(ui::TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  Invalidate();
}

void TAbCustomMeter::SetCtl3D(bool value) {
  if (value == FCtl3D) return;
  FCtl3D = value;
  Invalidate();
}

void TAbCustomMeter::SetOrientation(TAbMeterOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  if (!Loading) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TAbCustomMeter::SetUnusedColor(ui::TColor value) {
  if (value == FUnusedColor) return;
  FUnusedColor = value;
  Invalidate();
}

void TAbCustomMeter::SetUsedColor(ui::TColor value) {
  if (value == FUsedColor) return;
  FUsedColor = value;
  Invalidate();
}

// Repaints and pumps messages only when the shown value changes, so a stream of equal
// progress reports costs nothing.
void TAbCustomMeter::SetPercent(uint8_t Value) {
  if (Value == FPercent) return;
  FPercent = Value >= 100 ? 0 : Value;
  Repaint();
  ui::Application().ProcessMessages();
}

// Ten segments of length s separated by gaps (2 pixels across, 1 up); the segment
// length comes from the client size plus one, so a 420-pixel bar has 41-pixel segments
// at x = 1 + 43 i.
void TAbCustomMeter::Paint(ui::TCanvas& canvas) {
  const ui::TRect client = ClientRect();
  const int32_t L = client.Left;
  const int32_t T = client.Top;
  const int32_t R = client.Right;
  const int32_t B = client.Bottom;
  const int32_t w = R - L + 1;
  const int32_t h = B - T + 1;
  const bool horizontal = FOrientation == moHorizontal;
  const int32_t s = horizontal ? (w - 20) / 10 + 1 : (h - 11) / 10 + 1;
  const int32_t n = FPercent / 10;
  canvas.FillRect(client, FUnusedColor);
  for (int32_t i = 0; i < n; ++i) {
    if (horizontal) {
      const int32_t x = L + 1 + i * (s + 2);
      canvas.FillRect({x, T + 1, x + s, B - 1}, FUsedColor);
    } else {
      const int32_t bottom = B - 1 - i * (s + 1);
      canvas.FillRect({L + 2, bottom - s, R - 2, bottom}, FUsedColor);
    }
  }
  if (FBorderStyle == ui::TBorderStyle::bsSingle) {
    const ui::TColor topLeft = FCtl3D ? ui::clBtnShadow : ui::clBlack;
    const ui::TColor bottomRight = FCtl3D ? ui::clBtnHighlight : ui::clBlack;
    canvas.FillRect({L, T, R, T + 1}, topLeft);
    canvas.FillRect({L, T, L + 1, B}, topLeft);
    canvas.FillRect({L, B - 1, R, B}, bottomRight);
    canvas.FillRect({R - 1, T, R, B}, bottomRight);
  }
}

void TAbVisualMeterLink::ShowProgress(uint8_t Progress) {
  if (Meter != nullptr) Meter->SetPercent(Progress);
}

void TAbVisualMeterLink::ClearProgress() {
  if (Meter != nullptr) Meter->SetPercent(0);
}
