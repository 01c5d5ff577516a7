// The segmented progress bar on the wizard's button bar and the link that lets the
// unzipper component drive it. The bar shows a percentage in steps of ten; whenever the
// shown value changes it repaints at once and lets the application process pending
// messages, which is what keeps the window alive during a long extraction.
#pragma once
#include <cstdint>
#include <string>

#include "AbBrowse.h"
#include "controls.h"

enum class TAbMeterOrientation { moHorizontal, moVertical };
constexpr TAbMeterOrientation moHorizontal = TAbMeterOrientation::moHorizontal;
constexpr TAbMeterOrientation moVertical = TAbMeterOrientation::moVertical;

class TAbCustomMeter : public ui::TGraphicControl {
public:
  TAbCustomMeter();

  ui::TBorderStyle BorderStyle() const { return FBorderStyle; }
  bool Ctl3D() const { return FCtl3D; }
  TAbMeterOrientation Orientation() const { return FOrientation; }
  ui::TColor UnusedColor() const { return FUnusedColor; }
  ui::TColor UsedColor() const { return FUsedColor; }
  int32_t Percent() const { return FPercent; }

  void SetBorderStyle(ui::TBorderStyle value);
  void SetCtl3D(bool value);
  // Swaps width and height on a change, unless the form description is being read.
  void SetOrientation(TAbMeterOrientation value);
  void SetUnusedColor(ui::TColor value);
  void SetUsedColor(ui::TColor value);
  // Values of 100 or more show an empty bar: a finished item is not a full one.
  void SetPercent(uint8_t Value);

  void Paint(ui::TCanvas& canvas) override;
  // While true (reading the form description) orientation changes keep the size.
  bool Loading = false;

private:
  ui::TBorderStyle FBorderStyle = ui::TBorderStyle::bsSingle;
  bool FCtl3D = true;
  TAbMeterOrientation FOrientation = moHorizontal;
  ui::TColor FUnusedColor = ui::clBtnFace;
  ui::TColor FUsedColor = ui::clNavy;
  int32_t FPercent = 0;
};

class TAbMeter : public TAbCustomMeter {
public:
  std::string Version() const { return "3.03"; }
  void SetVersion(const std::string&) {}
};

class TAbVisualMeterLink : public TAbMeterLink {
public:
  TAbCustomMeter* Meter = nullptr;
  void ShowProgress(uint8_t Progress) override;
  void ClearProgress() override;
};
