// How controls reach their native peers: made when the form is shown (parent first) or
// when a control joins a parent that has one, told about each change, asked to paint.
#include <gtest/gtest.h>

#include <map>

#include "application.h"
#include "controls.h"

namespace {

// Collects what the recording peers and platform see: names in creation order, changes per
// control, and counts.
struct Log {
  std::vector<std::string> created;
  std::map<const ui::TControl*, std::vector<ui::TChange>> changes;
  int repaints = 0;
  int destroyed = 0;
  int processed = 0;
};

// Records each Changed call under its own control and counts repaints and its own destruction;
// Invalidate is ignored.
class RecordingPeer : public ui::TPeer {
public:
  RecordingPeer(Log& log, ui::TControl& control) : FLog(log), FControl(control) {}
  ~RecordingPeer() override { ++FLog.destroyed; }
  void Changed(ui::TChange what) override { FLog.changes[&FControl].push_back(what); }
  void Repaint() override { ++FLog.repaints; }
  void Invalidate() override {}
private:
  Log& FLog;
  ui::TControl& FControl;
};

// Makes one RecordingPeer per control and logs the control's Name. SystemColor returns one fixed
// colour, so the test can tell that system colours come from the platform.
class RecordingPlatform : public ui::TPlatform {
public:
  explicit RecordingPlatform(Log& log) : FLog(log) {}
  std::unique_ptr<ui::TPeer> CreatePeer(ui::TControl& control) override {
    FLog.created.push_back(control.Name);
    return std::make_unique<RecordingPeer>(FLog, control);
  }
  void ProcessMessages() override { ++FLog.processed; }
  void HandleMessage() override {}
  void Terminate() override {}
  ui::TColor SystemColor(int) override { return ui::RGB(1, 2, 3); }
private:
  Log& FLog;
};

class Peers : public ::testing::Test {
protected:
  void SetUp() override {
    ui::Application().Reset();
    // The platform is installed after Reset and removed before the final Reset, so no other test
    // sees recording peers.
    ui::Application().SetPlatform(std::make_unique<RecordingPlatform>(log));
  }
  void TearDown() override {
    ui::Application().SetPlatform(nullptr);
    ui::Application().Reset();
  }
  Log log;
};

TEST_F(Peers, AreMadeParentFirstWhenTheFormIsShownAndForLateChildren) {
  auto form = std::make_unique<ui::TForm>();
  form->Name = "form";
  ui::TPanel panel;
  panel.Name = "panel";
  panel.SetParent(form.get());
  ui::TButton button;
  button.Name = "button";
  button.SetParent(&panel);
  // No peers exist yet, even though the tree of controls is complete.
  EXPECT_TRUE(log.created.empty());

  form->ShowForm();
  EXPECT_EQ(log.created, (std::vector<std::string>{"form", "panel", "button"}));

  ui::TCheckBox late;
  late.Name = "late";
  // A control that joins a parent which already has a peer gets its own peer at once.
  late.SetParent(&panel);
  EXPECT_EQ(log.created.back(), "late");

  log.changes.clear();
  button.SetCaption("Next >");
  button.SetEnabled(false);
  late.SetChecked(true);
  EXPECT_EQ(log.changes[&button], (std::vector<ui::TChange>{ui::TChange::chText, ui::TChange::chEnabled}));
  EXPECT_EQ(log.changes[&late], (std::vector<ui::TChange>{ui::TChange::chChecked}));

  late.SetParent(nullptr);  // leaving the parent takes the peer away
  EXPECT_EQ(log.destroyed, 1);
  // Destroying the form takes away the three remaining peers (its own, the panel's and the
  // button's), even though those two controls are still alive.
  form.reset();
  EXPECT_EQ(log.destroyed, 1 + 3);
}

TEST_F(Peers, RepaintGoesToThePeerAndProcessMessagesToThePlatform) {
  ui::TForm form;
  ui::TBevel bevel;
  bevel.SetParent(&form);
  form.ShowForm();
  // Repaint reaches the peer once, the Application's ProcessMessages is forwarded to the platform,
  // and clBtnFace resolves through the platform's SystemColor.
  bevel.Repaint();
  EXPECT_EQ(log.repaints, 1);
  ui::Application().ProcessMessages();
  EXPECT_EQ(log.processed, 1);
  EXPECT_EQ(ui::ColorToRGB(ui::clBtnFace), ui::RGB(1, 2, 3));
}

}  // namespace
