// The main window: its build, the page table, Back / Next / Finish / Close / Cancel,
// the close box on every page, and what closing starts.
#include "wizard_fixture.h"

namespace {

using install::TMsgResult;
using ui::TRect;
using wizardtest::WizardTest;

TEST_F(WizardTest, IsBuiltAsDesigned) {
  // Checks that the global Form1 points at the built window. Also pins its size, colours and font,
  // the hidden meter and progress label, the link wired to that meter, and the three buttons.
  TForm1& f = Form();
  EXPECT_EQ(Form1, &f);
  EXPECT_EQ(f.Caption(), "Setup");
  EXPECT_EQ(f.Color(), ui::RGB(231, 231, 223));
  EXPECT_EQ(f.Width(), 492);
  EXPECT_EQ(f.Height(), 355);
  EXPECT_EQ(f.Font().Name, "MS Sans Serif");
  EXPECT_EQ(f.Font().Height, -11);
  EXPECT_FALSE(f.FInstalled);

  EXPECT_EQ(f.ButtonPanel.BoundsRect(), (TRect{0, 310, 492, 355}));
  EXPECT_EQ(f.ButtonPanel.EffectiveColor(), ui::RGB(231, 231, 223));
  EXPECT_EQ(f.ButtonBarBevel.BoundsRect(), (TRect{0, 0, 492, 8}));
  EXPECT_EQ(f.ButtonBarBevel.Shape(), ui::TBevelShape::bsTopLine);
  EXPECT_EQ(f.AbMeter1.BoundsRect(), (TRect{60, 16, 480, 32}));
  EXPECT_FALSE(f.AbMeter1.Visible());
  EXPECT_EQ(f.AbMeter1.UsedColor(), ui::RGB(0, 0, 128));
  EXPECT_EQ(f.AbMeter1.UnusedColor(), ui::clBtnFace);
  EXPECT_EQ(f.AbMeter1.Orientation(), moHorizontal);
  EXPECT_EQ(f.AbVisualMeterLink1.Meter, &f.AbMeter1);
  EXPECT_EQ(&f.ItemProgressMeter(), &f.AbVisualMeterLink1);
  EXPECT_EQ(f.ProgressLabel.Caption(), "Progress");
  EXPECT_FALSE(f.ProgressLabel.Visible());

  // Ties each button to its bounds, caption and tab index; the caption also labels any failure.
  struct Button {
    ui::TButton& button;
    TRect bounds;
    const char* caption;
    int32_t tab;
  };
  for (const Button& b : {Button{f.BackButton, {240, 11, 315, 36}, "< Back", 2},
                          Button{f.NextButton, {320, 11, 395, 36}, "Next >", 0},
                          Button{f.CancelButton, {410, 11, 485, 36}, "Cancel", 1}}) {
    EXPECT_EQ(b.button.BoundsRect(), b.bounds) << b.caption;
    EXPECT_EQ(b.button.Caption(), b.caption);
    EXPECT_EQ(b.button.TabOrder(), b.tab);
    EXPECT_EQ(b.button.Parent(), &f.ButtonPanel);
  }
  // Next has tab order 0, so it heads the button panel's tab list even though Back sits to its
  // left.
  EXPECT_EQ(f.ButtonPanel.TabList().front(), &f.NextButton);

  // Middle pages: intro panel without bevels, its bevel a line along the top.
  for (auto [panel, bevel] : {std::pair{&f.FInformation->Panel1, &f.FInformation->Bevel1},
                              {&f.FLicence->Panel1, &f.FLicence->Bevel1},
                              {&f.FDestination->Panel1, &f.FDestination->Bevel1},
                              {&f.FConfirmation->Panel1, &f.FConfirmation->Bevel1}}) {
    // Middle pages' intro panels carry no bevels, and each page's separator is a single top line.
    EXPECT_EQ(panel->BevelOuter(), ui::TBevelCut::bvNone);
    EXPECT_EQ(panel->BevelInner(), ui::TBevelCut::bvNone);
    EXPECT_EQ(bevel->Shape(), ui::TBevelShape::bsTopLine);
  }
  EXPECT_EQ(f.FInformation->LinkPanel.BevelOuter(), ui::TBevelCut::bvNone);
  EXPECT_EQ(f.FInformation->RichEdit1.RichText(), "{\\rtf1\\ansi\\ansicpg1252 Information}");
  EXPECT_EQ(f.FLicence->RichEdit1.RichText(), "{\\rtf1\\ansi\\ansicpg1252 Licence}");
  EXPECT_EQ(f.FWelcome->Image1.Picture().Pixel(0, 0), ui::RGB(10, 20, 30));
  EXPECT_EQ(f.FHeader->TitleLabel.EffectiveFont().Height, -13);
  EXPECT_TRUE(f.FHeader->TitleLabel.EffectiveFont().Bold);
}

// One page of the walk. An empty title marks the pages that have no header band.
struct PageRow {
  int32_t page;
  const char* title;  // "" when the header band is hidden
  const char* next;
  bool nextEnabled;
  bool backEnabled;
};

class Pages : public WizardTest, public ::testing::WithParamInterface<PageRow> {};

TEST_P(Pages, ShowTheirFrameHeaderAndButtons) {
  const PageRow& row = GetParam();
  GoTo(row.page);
  TForm1& f = Form();
  ASSERT_EQ(f.FPageIndex, row.page);
  // Only pages with a title, 1 to 4, show the header band above their frame.
  const bool middle = row.title[0] != '\0';
  // On middle pages the header is one of two visible frames. Whichever visible frame is not the
  // header is the page itself, so the check works whichever end it sits at.
  ui::TFrame* page = VisibleFrames().front() == f.FHeader.get() ? VisibleFrames().back() : VisibleFrames().front();
  EXPECT_EQ(VisibleFrames().size(), middle ? 2u : 1u);
  EXPECT_EQ(f.FHeader->Visible(), middle);
  if (middle) {
    EXPECT_EQ(f.FHeader->TitleLabel.Caption(), row.title);
    EXPECT_EQ(f.FHeader->BoundsRect(), (TRect{0, 0, 492, 64}));
    EXPECT_EQ(f.FHeader->Image1.BoundsRect(), (TRect{428, 0, 492, 64}));  // at the window's right edge
    EXPECT_EQ(page->BoundsRect(), (TRect{0, 64, 492, 310}));
    EXPECT_EQ(page->EffectiveColor(), ui::RGB(231, 231, 223));
  } else {
    EXPECT_EQ(page->BoundsRect(), (TRect{0, 0, 492, 310}));
    EXPECT_EQ(page->EffectiveColor(), ui::clWhite);
  }
  EXPECT_EQ(f.NextButton.Caption(), row.next);
  EXPECT_EQ(f.NextButton.Enabled(), row.nextEnabled);
  EXPECT_TRUE(f.NextButton.Visible());
  EXPECT_EQ(f.BackButton.Enabled(), row.backEnabled);
}

// Next starts disabled only on page 2, since the licence box is unticked on arrival; Back is
// disabled only on page 0. Reaching page 5 makes GoTo click Finish, which runs the scripted
// default install.
INSTANTIATE_TEST_SUITE_P(Wizard, Pages,
                         ::testing::Values(PageRow{0, "", "Next >", true, false},
                                           PageRow{1, "Information", "Next >", true, true},
                                           PageRow{2, "Licence Agreement", "Next >", false, true},
                                           PageRow{3, "Destination", "Next >", true, true},
                                           PageRow{4, "Confirmation", "Finish", true, true},
                                           PageRow{5, "", "Close", true, true}),
                         [](const auto& p) { return "Page" + std::to_string(p.param.page); });

TEST_F(WizardTest, BackStepsOnePageAtATimeToTheWelcomePage) {
  // Back from the review steps through every page down to 0. There Back is disabled and a click is
  // refused.
  GoTo(4);
  for (int32_t page = 3; page >= 0; --page) {
    Back();
    EXPECT_EQ(Form().FPageIndex, page);
  }
  EXPECT_TRUE(Form().FWelcome->Visible());
  EXPECT_FALSE(Form().FHeader->Visible());
  EXPECT_FALSE(Form().BackButton.Enabled());
  EXPECT_FALSE(ui::UserClick(Form().BackButton));
}

TEST_F(WizardTest, TheLicenceBoxGatesNextAndKeepsItsStateAcrossPages) {
  // Each click on the box flips Next at once. The ticked state survives leaving the page in either
  // direction and coming back.
  GoTo(2);
  TForm1& f = Form();
  ui::TCheckBox& box = f.FLicence->AcceptLicenceCheckBox;
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(f.NextButton.Enabled());
  EXPECT_FALSE(ui::UserClick(f.NextButton));
  EXPECT_EQ(f.FPageIndex, 2);

  ASSERT_TRUE(ui::UserClick(box));
  EXPECT_TRUE(f.NextButton.Enabled());
  ASSERT_TRUE(ui::UserClick(box));
  EXPECT_FALSE(f.NextButton.Enabled());
  ASSERT_TRUE(ui::UserClick(box));

  Next();
  Back();
  EXPECT_TRUE(box.Checked());
  EXPECT_TRUE(f.NextButton.Enabled());
  Back();
  Next();
  EXPECT_TRUE(f.NextButton.Enabled());
}

TEST_F(WizardTest, TheReviewHasSevenLinesForTheFolderInTheDestinationField) {
  // The review memo has seven lines, the second copied from the destination field.
  GoTo(4);
  const auto& lines = Form().FConfirmation->Memo1.Lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Tallymar 6 will be installed to the following folder:");
  EXPECT_EQ(lines[1], "C:\\Tallymar 6\\");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Tallymar 6 will run after installation is complete.");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "Price Books.");
  EXPECT_EQ(lines[6],
            "If you want to add price book libraries, these should be installed from within the program "
            "(requires downloaded zip file). See Help for details.");
}

TEST_F(WizardTest, TheRunBoxRewritesTheFourthLineAtOnce) {
  // Toggling the run box rewrites only the line at index 3 and keeps the path line.
  GoTo(4);
  TFrame_04_Confirmation& page = *Form().FConfirmation;
  ASSERT_TRUE(ui::UserClick(page.RunProgramCheckBox));
  EXPECT_EQ(page.Memo1.Lines().at(3), "Tallymar 6 will not be run after installation is complete.");
  EXPECT_EQ(page.Memo1.Lines().at(1), "C:\\Tallymar 6\\");
  ASSERT_TRUE(ui::UserClick(page.RunProgramCheckBox));
  EXPECT_EQ(page.Memo1.Lines().at(3), "Tallymar 6 will run after installation is complete.");
}

TEST_F(WizardTest, AFolderChosenAfterVisitingTheReviewShowsInItNextTime) {
  // The review is rebuilt on every arrival, so a folder browsed after the first visit shows up in
  // it.
  GoTo(4);
  Back();
  host.FolderAnswers.push_back("D:\\Work");
  ASSERT_TRUE(ui::UserClick(Form().FDestination->BrowseButton));
  Next();
  EXPECT_EQ(Form().FConfirmation->Memo1.Lines().at(1), "D:\\Work\\Tallymar 6\\");
}

TEST_F(WizardTest, FinishWhileTheProgramRunsStaysOnTheReviewWithAllButtons) {
  // With the program running, Finish checks once and runs no install. It stays on page 4 and
  // rebuilds the memo, so the appended line is gone, and keeps all buttons with the meter hidden.
  GoTo(4);
  install->Running = true;
  Form().FConfirmation->Memo1.Append("typed by the user");
  Next();
  TForm1& f = Form();
  EXPECT_EQ(install->Checks, 1);
  EXPECT_EQ(install->Runs, 0);
  EXPECT_EQ(f.FPageIndex, 4);
  EXPECT_TRUE(f.FConfirmation->Visible());
  EXPECT_EQ(f.FConfirmation->Memo1.Lines().size(), 7u);  // rebuilt
  for (ui::TButton* b : {&f.BackButton, &f.NextButton, &f.CancelButton}) EXPECT_TRUE(b->Visible());
  EXPECT_EQ(f.NextButton.Caption(), "Finish");
  EXPECT_FALSE(f.AbMeter1.Visible());
}

TEST_F(WizardTest, DuringTheInstallOnlyTheProgressBarShowsAndMessagesAreProcessed) {
  // The posted message proves the queue was pumped before the install body ran. Inside the body,
  // all buttons are hidden while the label and the 420-wide meter show.
  GoTo(4);
  TForm1& f = Form();
  int pumpedBefore = 0;
  ui::Application().Post([&] { ++pumpedBefore; });
  install->Body = [&](TInstallForm& target) {
    EXPECT_EQ(pumpedBefore, 1);  // the bar was painted before the work started
    for (ui::TButton* b : {&f.BackButton, &f.NextButton, &f.CancelButton}) EXPECT_FALSE(b->Visible());
    EXPECT_TRUE(f.ProgressLabel.Showing());
    EXPECT_TRUE(f.AbMeter1.Showing());
    EXPECT_EQ(f.AbMeter1.Width(), 420);
    target.ItemProgressMeter().ShowProgress(40);
    EXPECT_EQ(f.AbMeter1.Percent(), 40);
    target.ItemProgressMeter().ClearProgress();
    target.InstallDir() = "C:\\Tallymar 6\\";
    target.Installed() = true;
  };
  // Snapshot of the beep count, so only the single beep on reaching the end is counted.
  const int beeps = host.Beeps;
  Next();
  EXPECT_EQ(install->Runs, 1);
  EXPECT_EQ(f.FPageIndex, 5);
  EXPECT_TRUE(f.FComplete->Visible());
  EXPECT_FALSE(f.AbMeter1.Visible());
  EXPECT_FALSE(f.ProgressLabel.Visible());
  EXPECT_FALSE(f.BackButton.Visible());
  EXPECT_FALSE(f.CancelButton.Visible());
  EXPECT_TRUE(f.NextButton.Visible());
  // On the last page only Next remains, moved to Cancel's old spot at x 410 and captioned Close.
  EXPECT_EQ(f.NextButton.Left(), 410);
  EXPECT_EQ(f.NextButton.Caption(), "Close");
  EXPECT_EQ(host.Beeps, beeps + 1);
  EXPECT_FALSE(f.Closed());
}

// One way of closing after a finished install: the run-box state, Close button or close box, and
// whether the program is started.
struct CloseRow {
  const char* name;
  bool runBoxTicked;
  bool useCloseBox;  // otherwise the Close button
  bool launches;
};

class CloseAfterInstall : public WizardTest, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(CloseAfterInstall, StartsTheProgramOnlyWhenTheRunBoxIsTicked) {
  // The install directory has a leading space, which the launch trims, and it is lower-cased
  // before opening. Unticking the run box suppresses the launch, whichever way the window is
  // closed.
  GoTo(4);
  install->Body = [](TInstallForm& target) {
    target.InstallDir() = " E:\\Apps\\Tallymar 6\\";
    target.Installed() = true;
  };
  if (!GetParam().runBoxTicked) {
    ASSERT_TRUE(ui::UserClick(Form().FConfirmation->RunProgramCheckBox));
  }
  Next();
  ASSERT_EQ(Form().FPageIndex, 5);
  if (GetParam().useCloseBox)
    Form().Close();
  else
    Next();
  EXPECT_TRUE(Form().Closed());
  const std::vector<std::string> launched{"e:\\apps\\tallymar 6\\tm6.exe"};
  EXPECT_EQ(host.ShellOpened, GetParam().launches ? launched : std::vector<std::string>{});
  EXPECT_TRUE(host.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Wizard, CloseAfterInstall,
                         ::testing::Values(CloseRow{"CloseButtonTicked", true, false, true},
                                           CloseRow{"CloseButtonUnticked", false, false, false},
                                           CloseRow{"CloseBoxTicked", true, true, true},
                                           CloseRow{"CloseBoxUnticked", false, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Page index parameter; Range(0, 5) gives pages 0 to 4, all before any install has run.
class CloseBoxBeforeInstall : public WizardTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CloseBoxBeforeInstall, EndsTheProgramWithoutAQuestionAndStartsNothing) {
  GoTo(GetParam());
  // Making it the main form is what lets closing it terminate the application.
  ui::Application().SetMainForm(&Form());
  Form().Close();
  EXPECT_TRUE(Form().Closed());
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_TRUE(host.Messages.empty());
  EXPECT_TRUE(host.ShellOpened.empty());
  EXPECT_EQ(install->Runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Wizard, CloseBoxBeforeInstall, ::testing::Range(0, 5));

// Page index parameter for the Cancel tests, pages 0 to 4.
class Cancel : public WizardTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Cancel, NoReturnsToTheSamePageWithTheSameState) {
  TForm1& f = Form();
  // The field is set before walking so the check shows Cancel's No keeps the page state intact.
  f.FDestination->Edit1.SetText("D:\\Work\\Tallymar 6\\");
  GoTo(GetParam());
  host.Events.clear();
  // The host answers the confirmation with No.
  host.MessageAnswers.push_back(TMsgResult::mrNo);
  ASSERT_TRUE(ui::UserClick(f.CancelButton));
  // Expects a beep, then a Yes/No confirmation; afterwards the window is visible again on the same
  // page.
  EXPECT_EQ(host.Events,
            (std::vector<std::string>{"beep", "message Confirm: Cancel Installing Tallymar 6"}));
  EXPECT_EQ(host.Messages.at(0).Buttons, install::TMsgButtons::mbYesNo);
  EXPECT_FALSE(f.Closed());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.FPageIndex, GetParam());
  EXPECT_EQ(f.FDestination->GetFolder(), "D:\\Work\\Tallymar 6\\");
  // The licence box is ticked only where GoTo ticked it on the way past page 2.
  EXPECT_EQ(f.FLicence->AcceptLicenceCheckBox.Checked(), GetParam() > 2);
}

TEST_P(Cancel, YesClosesTheHiddenWindowAndStartsNothing) {
  // With Yes, the window is hidden and closed, and nothing is launched.
  GoTo(GetParam());
  TForm1& f = Form();
  host.MessageAnswers.push_back(TMsgResult::mrYes);
  ASSERT_TRUE(ui::UserClick(f.CancelButton));
  EXPECT_TRUE(f.Closed());
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(host.ShellOpened.empty());
}

INSTANTIATE_TEST_SUITE_P(Wizard, Cancel, ::testing::Range(0, 5));

TEST_F(WizardTest, TheWindowIsHiddenWhileTheCancelQuestionIsAsked) {
  // The host answers from its script; look at the window from inside the question.
  class Watching : public install::TestHost {
  public:
    TForm1** form = nullptr;
    bool visibleDuringQuestion = true;
    install::TMsgResult MessageBox(const std::string& text, install::TMsgKind kind,
                                   install::TMsgButtons buttons) override {
      visibleDuringQuestion = (*form)->Visible();
      return TestHost::MessageBox(text, kind, buttons);
    }
  };
  Watching watching;
  // Copies the fixture's resources so the pages can be built with this host.
  watching.Resources = host.Resources;
  TForm1* current = nullptr;
  watching.form = &current;
  // A window local to this test, built on the watching host rather than the fixture's.
  TForm1 f(watching, [](TInstallForm& t) { return std::make_unique<wizardtest::ScriptedInstall>(t); });
  f.Show();
  current = &f;
  ASSERT_TRUE(ui::UserClick(f.CancelButton));
  EXPECT_FALSE(watching.visibleDuringQuestion);
  EXPECT_TRUE(f.Visible());
}

TEST_F(WizardTest, ACloseRequestDuringTheInstallLetsItFinishAndStartsNothing) {
  // The close box press is posted from inside the install and runs when ShowProgress pumps
  // messages. The window closes and the application terminates, yet the install runs to its end
  // and the wizard still reaches page 5, having closed once.
  GoTo(4);
  TForm1& f = Form();
  ui::Application().SetMainForm(&f);
  bool finished = false;
  install->Body = [&](TInstallForm& target) {
    ui::Application().Post([&] { f.Close(); });  // the close box, pressed mid-extraction
    target.ItemProgressMeter().ShowProgress(30);  // the meter processes it here
    EXPECT_TRUE(f.Closed());
    EXPECT_TRUE(ui::Application().Terminated());
    target.ItemProgressMeter().ShowProgress(80);
    target.InstallDir() = "C:\\Tallymar 6\\";
    target.Installed() = true;
    finished = true;
  };
  Next();
  EXPECT_TRUE(finished);
  EXPECT_EQ(f.FPageIndex, 5);
  EXPECT_EQ(f.CloseCount(), 1);
  EXPECT_TRUE(host.ShellOpened.empty());  // FInstalled was still false when the close ran
}

TEST_F(WizardTest, AFailedInstallClosesTheWindowAndStartsNothing) {
  // Mimics the failure path by hiding and closing from inside the install. Installed stays false,
  // so closing launches nothing.
  GoTo(4);
  install->Body = [](TInstallForm& target) {
    target.HideWindow();
    target.CloseWindow();  // what the failure report does after its box
  };
  Next();
  EXPECT_TRUE(Form().Closed());
  EXPECT_FALSE(Form().FInstalled);
  EXPECT_TRUE(host.ShellOpened.empty());
}

// A path given to LaunchProgram and the lower-cased path expected to be opened.
struct LaunchRow {
  const char* path;
  const char* opened;  // nullptr: nothing is opened
};

class Launch : public WizardTest, public ::testing::WithParamInterface<LaunchRow> {};

TEST_P(Launch, TrimsLowerCasesAndCutsThePath) {
  // LaunchProgram trims whitespace, lower-cases and length-limits the path. Blank or empty input
  // opens nothing.
  Form().LaunchProgram(GetParam().path);
  const std::vector<std::string> expected =
      GetParam().opened == nullptr ? std::vector<std::string>{} : std::vector<std::string>{GetParam().opened};
  EXPECT_EQ(host.ShellOpened, expected);
}

// 3 + 1100 characters; the expected launch keeps the first 1023, lower-cased.
const std::string kLongPath = "C:\\" + std::string(1100, 'A');
const std::string kLongPathCut = "c:\\" + std::string(1020, 'a');

INSTANTIATE_TEST_SUITE_P(Wizard, Launch,
                         ::testing::Values(LaunchRow{"  C:\\Tallymar 6\\Tm6.exe\t ", "c:\\tallymar 6\\tm6.exe"},
                                           LaunchRow{"   ", nullptr}, LaunchRow{"", nullptr},
                                           LaunchRow{kLongPath.c_str(), kLongPathCut.c_str()}));

TEST_F(WizardTest, AFailedLaunchIsSilent) {
  // A failed shell open records only the open event: no beep and no message.
  host.ShellOpenSucceeds = false;
  Form();
  host.Events.clear();
  Form().LaunchProgram("C:\\Tallymar 6\\Tm6.exe");
  EXPECT_EQ(host.Events, (std::vector<std::string>{"open c:\\tallymar 6\\tm6.exe"}));
}

TEST_F(WizardTest, AMissingDocumentFailsTheBuildOfThePages) {
  // Removing a document makes the build throw EResNotFound and leaves Form1 null, so no half-built
  // window stays registered.
  host.Resources.erase("LICENCE");
  EXPECT_THROW(Form(), runtime::EResNotFound);
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(WizardTest, RunWizardShowsTheWindowAndReturnsWhenItCloses) {
  // Clicks posted before RunWizard run in order inside its message loop. The third Next is refused
  // on the licence page, so four of the five count. The posted Close ends the loop, RunWizard
  // returns 0 and Form1 is cleared.
  int clicks = 0;
  auto click = [&](ui::TControl& (*pick)(TForm1&)) {
    // pick is captured by value because the posted call runs after click has returned and its
    // parameter is gone.
    ui::Application().Post([&, pick] {
      ASSERT_NE(Form1, nullptr);
      EXPECT_TRUE(Form1->Visible());
      if (ui::UserClick(pick(*Form1))) ++clicks;
    });
  };
  click([](TForm1& f) -> ui::TControl& { return f.NextButton; });
  click([](TForm1& f) -> ui::TControl& { return f.NextButton; });
  click([](TForm1& f) -> ui::TControl& { return f.NextButton; });  // refused: licence not accepted
  click([](TForm1& f) -> ui::TControl& { return f.FLicence->AcceptLicenceCheckBox; });
  click([](TForm1& f) -> ui::TControl& { return f.NextButton; });
  ui::Application().Post([] { Form1->Close(); });
  const int result = RunWizard(host, [](TInstallForm& t) { return std::make_unique<wizardtest::ScriptedInstall>(t); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(WizardTest, RunWizardReportsAMissingPictureAndFails) {
  // With the header picture missing, RunWizard shows exactly one error message and returns 1.
  host.Resources.erase(kHeaderPicture);
  EXPECT_EQ(RunWizard(host, nullptr), 1);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0].Kind, install::TMsgKind::mkError);
}

}  // namespace
