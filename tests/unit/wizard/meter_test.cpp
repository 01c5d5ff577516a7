// The progress bar: which pixels each percentage paints, the border, orientation
// changes, and that a change of the shown value (and only a change) repaints at once and
// lets pending messages run.
#include <gtest/gtest.h>

#include "AbMeter.h"
#include "application.h"

namespace {

// Unused differs from the canvas fill RGB(1,1,1), so a pixel painted as unused can be told from
// one never painted.
const ui::TColor kUnused = ui::RGB(200, 200, 200);
const ui::TColor kUsed = ui::clNavy;

// The canvas matches the meter's size and is pre-filled with a colour the meter is never given, so
// any pixel the meter skips stays visible.
ui::TPixelCanvas paint(TAbCustomMeter& meter) {
  ui::TPixelCanvas canvas(meter.Width(), meter.Height(), ui::RGB(1, 1, 1));
  meter.Paint(canvas);
  return canvas;
}

// The x ranges [from, to) the used colour covers along the middle row.
std::vector<std::pair<int32_t, int32_t>> usedRuns(const ui::TPixelCanvas& canvas, int32_t y) {
  // A pixel right after the last run extends it, because that run's end equals x; any gap starts a
  // new run. Used pixels at 1..14 and 17..30 give {1,15} and {17,31}.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t x = 0; x < canvas.Width(); ++x) {
    if (canvas.Pixel(x, y) != kUsed) continue;
    if (!runs.empty() && runs.back().second == x)
      runs.back().second = x + 1;
    else
      runs.push_back({x, x + 1});
  }
  return runs;
}

// Each test starts with an emptied message queue and known colours. The meter keeps its default
// 150 x 16 size unless a test changes it.
class Meter : public ::testing::Test {
protected:
  void SetUp() override {
    ui::Application().Reset();
    meter.SetUnusedColor(kUnused);
    meter.SetUsedColor(kUsed);
  }
  TAbMeter meter;
};

struct SegmentCase {
  uint8_t percent;
  int32_t segments;
};

class InstallerMeter : public ::testing::TestWithParam<SegmentCase> {};

// The wizard's bar: 420 x 16, 41-pixel segments 43 pixels apart starting at x = 1.
TEST_P(InstallerMeter, PaintsOneSegmentPerTenPerCentAtItsPlace) {
  // Resets the queue itself and builds its own meter, because this parameterised suite doesn't use
  // the Meter fixture.
  ui::Application().Reset();
  TAbMeter meter;
  meter.SetUnusedColor(kUnused);
  meter.SetUsedColor(kUsed);
  meter.SetWidth(420);
  meter.SetPercent(GetParam().percent);
  const ui::TPixelCanvas canvas = paint(meter);
  std::vector<std::pair<int32_t, int32_t>> expected;
  // Segment i spans [1 + 43i, 42 + 43i). The ninth, i = 8, spans [345, 386).
  for (int32_t i = 0; i < GetParam().segments; ++i) expected.push_back({1 + 43 * i, 42 + 43 * i});
  // Segments fill rows 1 to 14 only; rows 0 and 15 belong to the frame.
  for (int32_t y = 1; y < 15; ++y) EXPECT_EQ(usedRuns(canvas, y), expected) << "row " << y;
  EXPECT_TRUE(usedRuns(canvas, 0).empty());
  EXPECT_TRUE(usedRuns(canvas, 15).empty());
  if (GetParam().segments > 0) {
    EXPECT_EQ(canvas.Pixel(2, 7), kUsed);
  }
  // x = 418 lies past where the ninth segment ends, so it stays unused even at 99%.
  EXPECT_EQ(canvas.Pixel(418, 7), kUnused);
}

// The count is percent / 10, truncated: 9 gives 0, 19 gives 1, 99 gives 9. 100 and above give an
// empty bar, and 255 shows any uint8_t at or above 100 does the same.
INSTANTIATE_TEST_SUITE_P(Percentages, InstallerMeter,
                         ::testing::Values(SegmentCase{0, 0}, SegmentCase{9, 0}, SegmentCase{10, 1},
                                           SegmentCase{19, 1}, SegmentCase{55, 5}, SegmentCase{90, 9},
                                           SegmentCase{99, 9}, SegmentCase{100, 0}, SegmentCase{255, 0}));

TEST(InstallerMeterEnd, AtNinetyPerCentTheFilledPartEndsAtX386) {
  // 95 shows nine segments, the last spanning [345, 386), so x 385 is used and x 386 is not.
  TAbMeter meter;
  meter.SetWidth(420);
  meter.SetUsedColor(kUsed);
  meter.SetPercent(95);
  const ui::TPixelCanvas canvas = paint(meter);
  EXPECT_EQ(canvas.Pixel(385, 8), kUsed);
  EXPECT_NE(canvas.Pixel(386, 8), kUsed);
}

TEST_F(Meter, AFreshMeterIs150By16WithFourteenPixelSegments) {
  // At the default width segments are 14 pixels with 16-pixel spacing, so 20% gives [1,15) and
  // [17,31) along the middle row.
  EXPECT_EQ(meter.Width(), 150);
  EXPECT_EQ(meter.Height(), 16);
  EXPECT_EQ(meter.Percent(), 0);
  EXPECT_EQ(meter.Version(), "3.03");
  meter.SetPercent(20);
  EXPECT_EQ(usedRuns(paint(meter), 8), (std::vector<std::pair<int32_t, int32_t>>{{1, 15}, {17, 31}}));
}

TEST_F(Meter, GoingVerticalSwapsTheSizeAndGrowsFifteenPixelSegmentsUpwards) {
  // Going vertical swaps width and height, and segments start at the bottom and grow upwards.
  meter.SetOrientation(moVertical);
  EXPECT_EQ(meter.Width(), 16);
  EXPECT_EQ(meter.Height(), 150);
  meter.SetPercent(20);
  const ui::TPixelCanvas canvas = paint(meter);
  // s = 15, gaps of 1: segment 0 covers y 134..148, segment 1 118..132, x from 2 to 13.
  std::vector<int32_t> usedRows;
  for (int32_t y = 0; y < 150; ++y)
    if (canvas.Pixel(8, y) == kUsed) usedRows.push_back(y);
  std::vector<int32_t> expected;
  for (int32_t y = 118; y < 133; ++y) expected.push_back(y);
  for (int32_t y = 134; y < 149; ++y) expected.push_back(y);
  EXPECT_EQ(usedRows, expected);
  EXPECT_EQ(canvas.Pixel(2, 140), kUsed);
  EXPECT_EQ(canvas.Pixel(13, 140), kUsed);
  EXPECT_EQ(canvas.Pixel(1, 140), kUnused);
  EXPECT_EQ(canvas.Pixel(14, 140), kUnused);
}

TEST_F(Meter, ReadingTheFormDescriptionChangesOrientationWithoutSwappingTheSize) {
  // With Loading set, as while a form description is read, orientation changes but the stored
  // width and height are kept.
  meter.Loading = true;
  meter.SetOrientation(moVertical);
  EXPECT_EQ(meter.Width(), 150);
  EXPECT_EQ(meter.Height(), 16);
}

TEST_F(Meter, TheSunkenFrameIsShadowTopLeftAndHighlightBottomRightOrBlackWithout3D) {
  // Default border: shadow on the top and left edges, highlight on the bottom and right, with the
  // unused fill just inside.
  ui::TPixelCanvas canvas = paint(meter);
  const ui::TColor shadow = ui::ColorToRGB(ui::clBtnShadow);
  const ui::TColor highlight = ui::ColorToRGB(ui::clBtnHighlight);
  EXPECT_EQ(canvas.Pixel(0, 0), shadow);
  EXPECT_EQ(canvas.Pixel(70, 0), shadow);
  EXPECT_EQ(canvas.Pixel(0, 8), shadow);
  EXPECT_EQ(canvas.Pixel(70, 15), highlight);
  EXPECT_EQ(canvas.Pixel(149, 8), highlight);
  EXPECT_EQ(canvas.Pixel(70, 1), kUnused);

  meter.SetCtl3D(false);
  canvas = paint(meter);
  for (auto [x, y] : {std::pair{0, 0}, {70, 0}, {0, 8}, {70, 15}, {149, 8}}) EXPECT_EQ(canvas.Pixel(x, y), ui::clBlack);

  // With no border at all, even the corner pixel shows the unused fill.
  meter.SetBorderStyle(ui::TBorderStyle::bsNone);
  canvas = paint(meter);
  EXPECT_EQ(canvas.Pixel(0, 0), kUnused);
}

TEST_F(Meter, OnlyAChangedValueRepaintsAndProcessesMessages) {
  // A posted message counts whether the meter pumped the queue. Setting the value already shown
  // neither repaints nor pumps; a new value does both, once.
  int messages = 0;
  auto post = [&] { ui::Application().Post([&] { ++messages; }); };
  post();
  meter.SetPercent(0);  // the value it already shows
  EXPECT_EQ(meter.RepaintCount(), 0);
  EXPECT_EQ(messages, 0);

  meter.SetPercent(42);
  EXPECT_EQ(meter.RepaintCount(), 1);
  EXPECT_EQ(messages, 1);
  post();
  meter.SetPercent(42);
  EXPECT_EQ(meter.RepaintCount(), 1);
  EXPECT_EQ(messages, 1);  // the second report changed nothing, so nothing ran
  // Drops the second message still queued so it cannot run in a later test.
  ui::Application().Reset();
}

TEST_F(Meter, OneHundredOrMoreShowsAnEmptyBar) {
  // Setting 100 stores 0, which counts as a change from 99, so the bar repaints a second time.
  meter.SetPercent(99);
  EXPECT_EQ(meter.Percent(), 99);
  meter.SetPercent(100);
  EXPECT_EQ(meter.Percent(), 0);
  EXPECT_EQ(meter.RepaintCount(), 2);
}

TEST_F(Meter, TheVisualLinkDrivesItsMeterAndDoesNothingWithoutOne) {
  // Both calls here run before Meter is set and must do nothing. Through the base-class reference,
  // ShowProgress sets the percent and ClearProgress returns it to 0.
  TAbVisualMeterLink link;
  link.ShowProgress(50);
  link.ClearProgress();
  link.Meter = &meter;
  TAbMeterLink& sink = link;
  sink.ShowProgress(50);
  EXPECT_EQ(meter.Percent(), 50);
  sink.ClearProgress();
  EXPECT_EQ(meter.Percent(), 0);
}

}  // namespace
