// The widget layer without a display: docking, inherited colours and fonts, check box
// and click semantics, the close path of a form, the headless message queue, and
// bitmap loading.
#include <gtest/gtest.h>

#include "application.h"
#include "bmp_builder.h"
#include "controls.h"

namespace {

using ui::TAlign;
using ui::TRect;

// Resets the global Application before and after each test, so posted messages and the terminated
// state do not carry over between tests.
class ApplicationReset : public ::testing::Test {
protected:
  void SetUp() override { ui::Application().Reset(); }
  void TearDown() override { ui::Application().Reset(); }
};

TEST(Align, DocksTopBottomThenClientInTheRestAndSkipsHiddenControls) {
  ui::TFrame parent;
  parent.SetBounds(0, 0, 492, 355);
  ui::TPanel bottom, top, client, hiddenTop;
  bottom.SetBounds(0, 0, 10, 45);
  top.SetBounds(0, 0, 10, 64);
  hiddenTop.SetBounds(0, 0, 10, 30);
  hiddenTop.Hide();
  // The children join in the order bottom, hiddenTop, client, top, yet top still ends up above
  // client. Traced for the 492x355 parent: bottom takes rows 310 to 355, top takes rows 0 to 64,
  // and client fills rows 64 to 310.
  for (auto* c : {&bottom, &hiddenTop, &client, &top}) c->SetParent(&parent);
  bottom.SetAlign(TAlign::alBottom);
  hiddenTop.SetAlign(TAlign::alTop);
  client.SetAlign(TAlign::alClient);
  top.SetAlign(TAlign::alTop);

  EXPECT_EQ(bottom.BoundsRect(), (TRect{0, 310, 492, 355}));
  EXPECT_EQ(top.BoundsRect(), (TRect{0, 0, 492, 64}));
  EXPECT_EQ(client.BoundsRect(), (TRect{0, 64, 492, 310}));

  top.Hide();  // a hidden docked control gives its room back
  EXPECT_EQ(client.BoundsRect(), (TRect{0, 0, 492, 310}));
  // Showing hiddenTop gives it 30 rows at the top, so the client now starts at 30.
  hiddenTop.Show();
  EXPECT_EQ(client.BoundsRect(), (TRect{0, 30, 492, 310}));
}

TEST(Align, LeftAndRightTakeTheFullHeightOfWhatIsLeft) {
  ui::TPanel parent;
  // With the outer bevel off, the docking area is the whole panel.
  parent.SetBevelOuter(ui::TBevelCut::bvNone);
  parent.SetBounds(0, 0, 443, 64);
  ui::TImage right;
  right.SetBounds(0, 0, 64, 10);
  right.SetParent(&parent);
  right.SetAlign(TAlign::alRight);
  // alRight keeps the control's width of 64 and takes the full height: left is 443 - 64 = 379, and
  // after the parent widens to 492 it is 428.
  EXPECT_EQ(right.BoundsRect(), (TRect{379, 0, 443, 64}));
  parent.SetWidth(492);  // docked children follow their parent's size
  EXPECT_EQ(right.BoundsRect(), (TRect{428, 0, 492, 64}));
}

TEST(Align, PanelBevelsNarrowTheDockingAreaAndRemovingThemWidensIt) {
  ui::TPanel panel;
  panel.SetBounds(0, 0, 492, 43);
  ui::TBevel bevel;
  bevel.SetBounds(0, 0, 10, 16);
  bevel.SetParent(&panel);
  bevel.SetAlign(TAlign::alTop);
  EXPECT_EQ(bevel.BoundsRect(), (TRect{1, 1, 491, 17}));  // raised outer bevel by default
  // Each active bevel narrows the area by one pixel on every side. With a raised outer and a
  // lowered inner bevel, the 16-pixel top bevel spans x 2 to 490 and y 2 to 18.
  panel.SetBevelInner(ui::TBevelCut::bvLowered);
  EXPECT_EQ(bevel.BoundsRect(), (TRect{2, 2, 490, 18}));
  panel.SetBevelInner(ui::TBevelCut::bvNone);
  panel.SetBevelOuter(ui::TBevelCut::bvNone);
  EXPECT_EQ(bevel.BoundsRect(), (TRect{0, 0, 492, 16}));
}

TEST(Style, ColourAndFontComeFromTheNearestParentThatSetsThem) {
  ui::TForm form;
  form.SetColor(ui::RGB(231, 231, 223));
  ui::TPanel panel;
  panel.SetParent(&form);
  ui::TLabel label;
  label.SetParent(&panel);
  // The label sets no colour, so it takes the form's colour through the panel. Once the panel sets
  // its own colour, ParentColor turns false and the label follows the panel instead.
  EXPECT_EQ(label.EffectiveColor(), ui::RGB(231, 231, 223));
  panel.SetColor(ui::clWhite);
  EXPECT_EQ(label.EffectiveColor(), ui::clWhite);
  EXPECT_FALSE(panel.ParentColor());

  ui::TFont bold;
  bold.Height = -13;
  bold.Bold = true;
  EXPECT_EQ(label.EffectiveFont().Name, "MS Sans Serif");
  EXPECT_EQ(label.EffectiveFont().Height, -11);
  panel.SetFont(bold);
  EXPECT_TRUE(label.EffectiveFont().Bold);
  // Turning off ParentFont makes the label ignore the panel's bold font and fall back to the
  // default.
  label.SetParentFont(false);
  EXPECT_FALSE(label.EffectiveFont().Bold);
}

TEST(CheckBox, ChangingTheStateFiresOnClickOnceAndSettingTheSameStateDoesNot) {
  ui::TCheckBox box;
  int clicks = 0;
  box.OnClick = [&](ui::TObject* sender) {
    EXPECT_EQ(sender, &box);
    ++clicks;
  };
  // Setting false on a box that is already unchecked is not a change and fires nothing. Only real
  // changes fire OnClick, Toggle included, with the box as sender.
  box.SetChecked(false);
  EXPECT_EQ(clicks, 0);
  box.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  box.Toggle();
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 2);
}

TEST(UserClick, ReachesOnlyControlsThatAreShowingAndEnabledUpToTheTop) {
  ui::TForm form;
  form.Show();
  ui::TPanel panel;
  panel.SetParent(&form);
  ui::TButton button;
  button.SetParent(&panel);
  int clicks = 0;
  button.OnClick = [&](ui::TObject*) { ++clicks; };

  // Each condition is undone before the next one is tried, so exactly one of enabled, panel shown,
  // form enabled or form shown fails at a time; only the first click counts.
  EXPECT_TRUE(ui::UserClick(button));
  button.SetEnabled(false);
  EXPECT_FALSE(ui::UserClick(button));
  button.SetEnabled(true);
  panel.Hide();
  EXPECT_FALSE(ui::UserClick(button));
  panel.Show();
  form.SetEnabled(false);
  EXPECT_FALSE(ui::UserClick(button));
  form.SetEnabled(true);
  form.Hide();
  EXPECT_FALSE(ui::UserClick(button));
  EXPECT_EQ(clicks, 1);

  form.Show();
  ui::TCheckBox box;
  box.SetParent(&panel);
  // A user click on a check box toggles it.
  EXPECT_TRUE(ui::UserClick(box));
  EXPECT_TRUE(box.Checked());
}

TEST(Memo, TextIsTheLinesJoinedWithCrLf) {
  ui::TMemo memo;
  memo.Append("one");
  memo.Append("");
  memo.Append("three");
  // An empty line keeps its place, which puts two CR LF pairs in a row.
  EXPECT_EQ(memo.Text(), "one\r\n\r\nthree");
  memo.Clear();
  EXPECT_TRUE(memo.Lines().empty());
  EXPECT_EQ(memo.Text(), "");
}

TEST(RichEdit, LoadsTheWholeStreamFromItsBeginning) {
  const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252 Hello}";
  runtime::TMemoryStream stream(std::vector<uint8_t>(rtf.begin(), rtf.end()));
  // The stream is left at offset 5, yet the whole text arrives, because loading starts from the
  // beginning.
  stream.Seek(5, runtime::soBeginning);
  ui::TRichEdit viewer;
  viewer.LoadFromStream(stream);
  EXPECT_EQ(viewer.RichText(), rtf);
}

TEST_F(ApplicationReset, ClosingTheMainFormAsksTheQueryThenEndsTheRun) {
  ui::TForm form;
  int queries = 0;
  form.OnCloseQuery = [&](ui::TObject*, bool& canClose) {
    EXPECT_TRUE(canClose);
    ++queries;
  };
  // A stream of messages that never ends by itself: only the close ends the run.
  std::function<void()> busy = [&] { ui::Application().Post(busy); };
  ui::Application().Post(busy);
  ui::Application().Post([&] { form.Close(); });
  ui::Application().Run(form);
  EXPECT_TRUE(form.Visible());  // the main form stays up until the program ends
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(form.Closed());
  EXPECT_TRUE(ui::Application().Terminated());
}

TEST_F(ApplicationReset, ARefusedCloseLeavesTheFormOpen) {
  ui::TForm form;
  form.Show();
  form.OnCloseQuery = [](ui::TObject*, bool& canClose) { canClose = false; };
  // Setting canClose to false in the query leaves Closed false and the form visible.
  form.Close();
  EXPECT_FALSE(form.Closed());
  EXPECT_TRUE(form.Visible());
}

TEST_F(ApplicationReset, ProcessMessagesRunsWhatWasPostedBeforeItAndDefersWhatThoseRunsPost) {
  std::vector<int> order;
  ui::Application().Post([&] {
    order.push_back(1);
    ui::Application().Post([&] { order.push_back(3); });
  });
  ui::Application().Post([&] { order.push_back(2); });
  // Message 1 runs in the first call and posts 3, which waits for the second call, while 2 was
  // already queued and runs in the first.
  ui::Application().ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ui::Application().ProcessMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PixelCanvas, FillsHalfOpenRectanglesClippedToTheCanvas) {
  ui::TPixelCanvas canvas(4, 3, ui::clWhite);
  // Rectangles are half-open and clipped to the canvas: {-2, 1, 2, 9} on a 4x3 canvas colours x 0
  // to 1 and y 1 to 2, so x 2 stays white. Reading a pixel outside the canvas throws
  // std::out_of_range.
  canvas.FillRect({-2, 1, 2, 9}, ui::clNavy);
  EXPECT_EQ(canvas.Pixel(0, 0), ui::clWhite);
  EXPECT_EQ(canvas.Pixel(0, 1), ui::clNavy);
  EXPECT_EQ(canvas.Pixel(1, 2), ui::clNavy);
  EXPECT_EQ(canvas.Pixel(2, 1), ui::clWhite);
  EXPECT_THROW(canvas.Pixel(4, 0), std::out_of_range);
}

TEST(Bevel, ALoweredTopLineIsAShadowLineOverAHighlightLine) {
  ui::TBevel bevel;
  bevel.SetBounds(0, 0, 6, 8);
  bevel.SetShape(ui::TBevelShape::bsTopLine);
  ui::TPixelCanvas canvas(6, 8, ui::clBlack);
  bevel.Paint(canvas);
  for (int32_t x = 0; x < 6; ++x) {
    // The clBtn colours are compared through ColorToRGB, since the canvas holds plain RGB values.
    EXPECT_EQ(canvas.Pixel(x, 0), ui::ColorToRGB(ui::clBtnShadow));
    EXPECT_EQ(canvas.Pixel(x, 1), ui::ColorToRGB(ui::clBtnHighlight));
    EXPECT_EQ(canvas.Pixel(x, 2), ui::clBlack);  // the rest stays see-through
  }
}

TEST(Bitmap, ReadsBottomUpAndTopDownFilesToTheSamePixels) {
  // Every pixel differs, so a swapped row or column would show. Both file layouts must load to the
  // same image, and AutoSize makes the image take the bitmap's 5x3 size.
  auto pattern = [](int32_t x, int32_t y) { return ui::RGB(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 7); };
  for (bool topDown : {false, true}) {
    const auto bytes = testbmp::MakeBmp(5, 3, pattern, topDown);
    runtime::TReadOnlyMemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ui::TImage image;
    image.SetAutoSize(true);
    image.LoadFromStream(stream);
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(image.Picture().Pixel(x, y), pattern(x, y)) << x << "," << y;
  }
}

// Pairs the name used for the test instance with a function that damages a valid image in place.
struct BadBitmap {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
};

class BitmapRejects : public ::testing::TestWithParam<BadBitmap> {};

TEST_P(BitmapRejects, WithEInvalidGraphic) {
  auto bytes = testbmp::MakeBmp(4, 4, ui::clWhite);
  // Each damaged image must throw EInvalidGraphic and leave the bitmap empty.
  GetParam().spoil(bytes);
  runtime::TReadOnlyMemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
  ui::TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromStream(stream), ui::EInvalidGraphic);
  EXPECT_TRUE(bitmap.Empty());
}

// The offsets are those of the headers MakeBmp writes: 10 pixel offset, 18 width, 22 height, 28
// bit count, 30 compression. HeaderOnly keeps 20 bytes, fewer than the two headers need.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, BitmapRejects,
    ::testing::Values(BadBitmap{"NotBM", [](auto& b) { b[0] = 'X'; }},
                      BadBitmap{"EightBit", [](auto& b) { testbmp::put16(b, 28, 8); }},
                      BadBitmap{"Compressed", [](auto& b) { testbmp::put32(b, 30, 1); }},
                      BadBitmap{"ZeroWidth", [](auto& b) { testbmp::put32(b, 18, 0); }},
                      BadBitmap{"HugeHeight", [](auto& b) { testbmp::put32(b, 22, 0x7FFFFFFF); }},
                      BadBitmap{"PixelsCutShort", [](auto& b) { b.resize(b.size() - 1); }},
                      BadBitmap{"OffsetPastEnd", [](auto& b) { testbmp::put32(b, 10, 0xFFFFFFF0u); }},
                      BadBitmap{"HeaderOnly", [](auto& b) { b.resize(20); }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
