// The wizard with real windows (Windows, or Wine in the test runs): the same walk as the
// headless tests, but every click and the close box go through the native windows'
// own messages, and what the windows show is read back from them. Skipped where there
// is no native platform.
#include "wizard_fixture.h"

namespace {

using wizardtest::WizardTest;

class NativeWizard : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    if (!ui::UseNativePlatform()) GTEST_SKIP() << "no native windows here";
  }
  void TearDown() override {
    form.reset();
    ui::Application().SetPlatform(nullptr);
    WizardTest::TearDown();
  }
};

TEST_F(NativeWizard, WalksToTheEndAndStartsTheProgramOnClose) {
  TForm1& f = Form();
  f.ShowForm();
  ui::Application().SetMainForm(&f);
  ui::Application().ProcessMessages();
  ASSERT_NE(f.Peer(), nullptr);
  ASSERT_NE(f.NextButton.Peer(), nullptr);
  EXPECT_EQ(ui::NativeText(f), "Setup");
  EXPECT_FALSE(ui::NativeClick(f.BackButton));  // disabled on the Welcome page

  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  EXPECT_EQ(f.FPageIndex, 1);
  EXPECT_EQ(ui::NativeText(f.FHeader->TitleLabel), "Information");
  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  EXPECT_EQ(f.FPageIndex, 2);
  EXPECT_FALSE(ui::NativeClick(f.NextButton));  // the licence is not accepted yet
  ASSERT_TRUE(ui::NativeClick(f.FLicence->AcceptLicenceCheckBox));
  EXPECT_TRUE(f.FLicence->AcceptLicenceCheckBox.Checked());
  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  EXPECT_EQ(ui::NativeText(f.FDestination->Edit1), "C:\\Tallymar 6\\");
  ASSERT_TRUE(ui::NativeClick(f.FDestination->RootFolderCheck));
  EXPECT_EQ(ui::NativeText(f.FDestination->Edit1), "C:\\");
  ASSERT_TRUE(ui::NativeClick(f.FDestination->DefaultButton));
  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  EXPECT_EQ(ui::NativeText(f.NextButton), "Finish");
  EXPECT_NE(ui::NativeText(f.FConfirmation->Memo1).find("C:\\Tallymar 6\\\r\n\r\nTallymar 6 will run"),
            std::string::npos);

  install->Body = [&](TInstallForm& target) {
    for (uint8_t p = 0; p <= 100; p += 5) target.ItemProgressMeter().ShowProgress(p);
    EXPECT_EQ(f.AbMeter1.RepaintCount(), 20);
    target.InstallDir() = "C:\\Tallymar 6\\";
    target.Installed() = true;
  };
  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  EXPECT_EQ(f.FPageIndex, 5);
  EXPECT_EQ(ui::NativeText(f.NextButton), "Close");

  ui::NativeClose(f);
  EXPECT_TRUE(f.Closed());
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_EQ(host.ShellOpened, (std::vector<std::string>{"c:\\tallymar 6\\tm6.exe"}));
}

TEST_F(NativeWizard, CancelThenNoShowsTheWindowAgainOnTheSamePage) {
  TForm1& f = Form();
  f.ShowForm();
  ASSERT_TRUE(ui::NativeClick(f.NextButton));
  host.MessageAnswers.push_back(install::TMsgResult::mrNo);
  ASSERT_TRUE(ui::NativeClick(f.CancelButton));
  EXPECT_TRUE(f.Visible());
  EXPECT_FALSE(f.Closed());
  EXPECT_EQ(f.FPageIndex, 1);
  EXPECT_TRUE(ui::NativeClick(f.NextButton));  // the window is really back
}

}  // namespace
