// The Destination page: the recorded location (present, absent, refused), the folder
// dialog with and without the program-folder box, the box itself, the default and
// current buttons, and the network notes.
#include "build_settings.h"
#include "wizard_fixture.h"

namespace {

using install::TRootKey;
using wizardtest::WizardTest;

// Registry key under the local-machine root whose "Path" value holds the install location. Tests
// seed it or read it back through the host before the page is first built.
constexpr const char* kKey = "\\SOFTWARE\\Corvane\\Tallymar\\";

// Fixture whose helpers all go through Page(), so the wizard is walked to page 3 on first use.
// Controls are driven by clicks, so the page's own handlers run just as they would for a user.
class Destination : public WizardTest {
protected:
  // The page as the user sees it: the wizard walked to page 3 (the form is made on first
  // use, so a test can prepare the registry before that).
  TFrame_03_Destination& Page() {
    GoTo(3);
    return *Form().FDestination;
  }
  // The host hands the next queued answer to the folder dialog, so the answer must be queued
  // before the click. std::nullopt stands for a cancelled dialog and an empty string for an empty
  // choice.
  void Browse(std::optional<std::string> answer) {
    host.FolderAnswers.push_back(std::move(answer));
    ASSERT_TRUE(ui::UserClick(Page().BrowseButton));
  }
  // Sets the text directly, despite the field being read-only to the user, so a test can choose a
  // starting path without going through the dialog.
  void SetField(const std::string& text) { Page().Edit1.SetText(text); }
  // Clicks only when the state differs, so asking for the current state does nothing. A real
  // click, not a setter, is what runs the page's add-or-remove-folder handler.
  void SetBox(bool ticked) {
    if (Page().RootFolderCheck.Checked() != ticked) {
      ASSERT_TRUE(ui::UserClick(Page().RootFolderCheck));
    }
  }
};

TEST_F(Destination, IsBuiltAsDesigned) {
  GoTo(3);
  TFrame_03_Destination& p = Page();
  // Pins the designed layout and captions, the read-only field, the box ticked by default, and the
  // tab order.
  EXPECT_EQ(p.Panel1.BoundsRect(), (ui::TRect{0, 0, 492, 105}));
  EXPECT_EQ(p.Bevel1.BoundsRect(), (ui::TRect{0, 0, 492, 16}));
  EXPECT_EQ(p.Label1.Caption(), "Setup will install Tallymar 6 into the following folder.");
  EXPECT_EQ(p.Label2.Caption(), "If you would like to select a different folder, click 'Browse For Folder'.");
  EXPECT_EQ(p.Label3.Caption(), "Click 'Use Current Location' to install to the current location on this computer.");
  EXPECT_EQ(p.Label4.Caption(), "To reset the folder to the program default, click 'Use Default Location'.");
  EXPECT_TRUE(p.Edit1.ReadOnly());
  EXPECT_EQ(p.Edit1.BoundsRect(), (ui::TRect{11, 130, 481, 151}));
  EXPECT_TRUE(p.RootFolderCheck.Checked());
  EXPECT_EQ(p.BrowseButton.Caption(), " Browse For Folder");
  // Keeps only tab-stop controls in tab-list order, so labels and panels drop out and exactly the
  // six focusable controls remain.
  std::vector<std::string> tabNames;
  for (ui::TControl* c : p.TabList())
    if (c->TabStop()) tabNames.push_back(c->Name);
  EXPECT_EQ(tabNames, (std::vector<std::string>{"Edit1", "RootFolderCheck", "NetworkButton", "BrowseButton",
                                                "CurrentButton", "DefaultButton"}));
}

TEST_F(Destination, WithoutTheKeyRecordsTheDefaultAndShowsIt) {
  // With no value under the key, building the page both shows the default folder and writes it
  // back as a string, so a later run finds it recorded.
  EXPECT_EQ(Page().GetFolder(), "C:\\Tallymar 6\\");
  const auto* path = host.FindValue(TRootKey::rkLocalMachine, kKey, "Path");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->IsString);
  EXPECT_EQ(path->Text, "C:\\Tallymar 6\\");
}

TEST_F(Destination, ShowsTheRecordedLocationAndCurrentBringsItBack) {
  // The recorded location is read when the page is built. Browse and untick then change the field,
  // and Current restores the recorded string exactly, without re-ticking the box.
  host.SetString(TRootKey::rkLocalMachine, kKey, "Path", "E:\\Apps\\Tallymar 6\\");
  EXPECT_EQ(Page().GetFolder(), "E:\\Apps\\Tallymar 6\\");
  Browse("D:\\Work");
  EXPECT_EQ(Page().GetFolder(), "D:\\Work\\Tallymar 6\\");
  SetBox(false);
  ASSERT_TRUE(ui::UserClick(Page().CurrentButton));
  EXPECT_EQ(Page().GetFolder(), "E:\\Apps\\Tallymar 6\\");
  EXPECT_FALSE(Page().RootFolderCheck.Checked());  // the box is left alone
}

TEST_F(Destination, ARegistryThatRefusesLeavesTheFieldEmpty) {
  // With the local-machine root read-only, the page shows an empty field and raises no message.
  host.ReadOnlyRoots.insert(TRootKey::rkLocalMachine);
  EXPECT_EQ(Page().GetFolder(), "");
  EXPECT_TRUE(host.Messages.empty());
}

TEST_F(Destination, APathThatIsNotAStringLeavesTheFieldAsItWas) {
  // A non-string Path counts as no usable location. The field starts empty, and Current then
  // leaves whatever the field holds, here the text typed in.
  host.SetInteger(TRootKey::rkLocalMachine, kKey, "Path", 7);
  EXPECT_EQ(Page().GetFolder(), "");
  SetField("D:\\Kept\\");
  ASSERT_TRUE(ui::UserClick(Page().CurrentButton));
  EXPECT_EQ(Page().GetFolder(), "D:\\Kept\\");
}

// One Browse case: the box state, the folder the dialog returns, and the field expected
// afterwards.
struct BrowseRow {
  const char* name;
  bool ticked;
  const char* chosen;
  const char* field;
};

class Browsing : public Destination, public ::testing::WithParamInterface<BrowseRow> {};

// Starts from a known field so the dialog's seed can be checked. Each row expects exactly one
// dialog call titled "Destination Folder", seeded with the current field, and no message.
TEST_P(Browsing, ComposesThePathFromTheChosenFolder) {
  SetBox(GetParam().ticked);
  SetField("C:\\Before\\");
  Browse(std::string(GetParam().chosen));
  EXPECT_EQ(Page().GetFolder(), GetParam().field);
  EXPECT_TRUE(host.Messages.empty());
  ASSERT_EQ(host.BrowseCalls.size(), 1u);
  EXPECT_EQ(host.BrowseCalls[0].Title, "Destination Folder");
  EXPECT_EQ(host.BrowseCalls[0].InitialFolder, "C:\\Before\\");
}

INSTANTIATE_TEST_SUITE_P(
    Destination, Browsing,
    ::testing::Values(BrowseRow{"FolderTicked", true, "D:\\Work", "D:\\Work\\Tallymar 6\\"},
                      BrowseRow{"DriveRootTicked", true, "D:\\", "D:\\Tallymar 6\\"},
                      BrowseRow{"ContainsTheNameTicked", true, "D:\\Tallymar 6 Old", "D:\\Tallymar 6 Old"},
                      BrowseRow{"OtherCaseTicked", true, "D:\\tallymar 6", "D:\\tallymar 6\\Tallymar 6\\"},
                      BrowseRow{"FolderUnticked", false, "D:\\Work", "D:\\Work"},
                      BrowseRow{"EmptyUnticked", false, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Destination, CancellingTheDialogChangesNothing) {
  // A cancelled dialog leaves the field untouched and shows nothing.
  SetField("C:\\Before\\");
  Browse(std::nullopt);
  EXPECT_EQ(Page().GetFolder(), "C:\\Before\\");
  EXPECT_TRUE(host.Messages.empty());
}

TEST_F(Destination, AnEmptyChoiceWithTheBoxTickedIsRefusedWithABeepAndABox) {
  // Events are cleared after the page is built so only the click is recorded. The expected order
  // is the dialog, a beep, then an OK-only information box, and the field keeps its old text.
  SetField("C:\\Before\\");
  host.Events.clear();
  Browse(std::string());
  EXPECT_EQ(Page().GetFolder(), "C:\\Before\\");
  EXPECT_EQ(host.Events, (std::vector<std::string>{
                             "browse Destination Folder", "beep",
                             "message Information: The folder you selected is not valid for installation."}));
  EXPECT_EQ(host.Messages.at(0).Buttons, install::TMsgButtons::mbOK);
}

// One toggle case: the field before, the state the box is set to, and the field after.
struct BoxRow {
  const char* name;
  const char* before;
  bool tick;
  const char* after;
};

class ProgramFolderBox : public Destination, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(ProgramFolderBox, AddsOrRemovesTheProgramFolder) {
  // The box is put in the opposite state first so the toggle acts on the SetField text. Setting
  // the field first would let that first SetBox rewrite it.
  SetBox(!GetParam().tick);
  SetField(GetParam().before);
  SetBox(GetParam().tick);
  EXPECT_EQ(Page().GetFolder(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Destination, ProgramFolderBox,
    ::testing::Values(BoxRow{"UntickDropsTheFolder", "D:\\Work\\Tallymar 6\\", false, "D:\\Work\\"},
                      BoxRow{"UntickDropsDeeperFoldersToo", "C:\\Tallymar 6\\Data\\", false, "C:\\"},
                      BoxRow{"UntickWithoutTheFolder", "D:\\Work", false, "D:\\Work"},
                      BoxRow{"UntickNeedsTheBackslash", "D:\\Tallymar 6", false, "D:\\Tallymar 6"},
                      BoxRow{"UntickAtTheStart", "Tallymar 6\\", false, ""},
                      BoxRow{"TickAddsTheFolder", "D:\\Work\\", true, "D:\\Work\\Tallymar 6\\"},
                      BoxRow{"TickAddsTheBackslash", "D:\\Work", true, "D:\\Work\\Tallymar 6\\"},
                      BoxRow{"TickKeepsAContainedName", "D:\\Tallymar 6 Old", true, "D:\\Tallymar 6 Old"},
                      BoxRow{"TickOnAnEmptyField", "", true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Destination, UntickThenTickReturnsToTheSamePath) {
  // For a browsed path, untick gives the parent with its trailing backslash, and ticking again
  // appends only the folder, so the pair round-trips.
  Browse(std::string("D:\\Work"));
  SetBox(false);
  EXPECT_EQ(Page().GetFolder(), "D:\\Work\\");
  SetBox(true);
  EXPECT_EQ(Page().GetFolder(), "D:\\Work\\Tallymar 6\\");
}

TEST_F(Destination, DefaultGivesTheDefaultFolderWithTheBoxTicked) {
  // Default sets both the field to the default folder and the box back to ticked, unlike Current,
  // which leaves the box alone.
  Browse(std::string("D:\\Work"));
  SetBox(false);
  ASSERT_TRUE(ui::UserClick(Page().DefaultButton));
  EXPECT_EQ(Page().GetFolder(), "C:\\Tallymar 6\\");
  EXPECT_TRUE(Page().RootFolderCheck.Checked());
}

TEST_F(Destination, NetworkNotesOpensThePageAndBeepsOnlyWhenTheShellFails) {
  // Only the tail of the help address is checked. Each click asks the shell to open it, and only a
  // failed open adds a beep, never a message box.
  const std::string url = build_settings::kNetworkNotesUrl;
  EXPECT_NE(url.find("/help/networking/network-install-notes.html"), std::string::npos);
  // Builds the page first so its construction events are cleared before the clicks are recorded.
  Page();
  host.Events.clear();
  ASSERT_TRUE(ui::UserClick(Page().NetworkButton));
  EXPECT_EQ(host.Events, (std::vector<std::string>{"open " + url}));
  host.ShellOpenSucceeds = false;
  ASSERT_TRUE(ui::UserClick(Page().NetworkButton));
  EXPECT_EQ(host.Events, (std::vector<std::string>{"open " + url, "open " + url, "beep"}));
  EXPECT_TRUE(host.Messages.empty());
}

}  // namespace
