// A wizard on the test host: stand-in documents and pictures registered as resources,
// and a scripted install sequence in place of the real one, so every page and button can
// be driven the way a user would, without windows.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../ui/bmp_builder.h"
#include "F_Program.h"
#include "application.h"
#include "test_host.h"

namespace wizardtest {

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Records what Finish asked of it; Body runs as the install (default: a success).
class ScriptedInstall : public TInstallSequence {
public:
  explicit ScriptedInstall(TInstallForm& form) : Form(form) {}
  bool IsProgramRunning() override {
    ++Checks;
    return Running;
  }
  void RunInstall() override {
    ++Runs;
    if (Body) {
      Body(Form);
      return;
    }
    Form.InstallDir() = Form.GetFolder();
    Form.Installed() = true;
  }
  TInstallForm& Form;
  bool Running = false;
  std::function<void(TInstallForm&)> Body;
  int Checks = 0;
  int Runs = 0;
};

class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui::Application().Reset();
    host.Resources["INFORMATION"] = bytesOf("{\\rtf1\\ansi\\ansicpg1252 Information}");
    host.Resources["LICENCE"] = bytesOf("{\\rtf1\\ansi\\ansicpg1252 Licence}");
    host.Resources[kWelcomePicture] = testbmp::MakeBmp(492, 310, ui::RGB(10, 20, 30));
    host.Resources[kCompletePicture] = testbmp::MakeBmp(492, 310, ui::RGB(30, 20, 10));
    host.Resources[kHeaderPicture] = testbmp::MakeBmp(64, 64, ui::RGB(1, 2, 3));
  }
  void TearDown() override { ui::Application().Reset(); }

  TForm1& Form() {
    if (!form) {
      form = std::make_unique<TForm1>(host, [this](TInstallForm& f) {
        auto made = std::make_unique<ScriptedInstall>(f);
        install = made.get();
        return made;
      });
      form->Show();
    }
    return *form;
  }

  void Next() { ASSERT_TRUE(ui::UserClick(Form().NextButton)) << "Next cannot be clicked"; }
  void Back() { ASSERT_TRUE(ui::UserClick(Form().BackButton)) << "Back cannot be clicked"; }
  // From the Welcome page to the page given, ticking the licence box on the way.
  void GoTo(int32_t page) {
    while (Form().FPageIndex < page) {
      if (Form().FPageIndex == 2 && !Form().FLicence->AcceptLicenceCheckBox.Checked()) {
        ASSERT_TRUE(ui::UserClick(Form().FLicence->AcceptLicenceCheckBox));
      }
      Next();
    }
  }
  std::vector<ui::TFrame*> VisibleFrames() {
    std::vector<ui::TFrame*> shown;
    for (ui::TFrame* f : AllFrames())
      if (f->Visible()) shown.push_back(f);
    return shown;
  }
  std::vector<ui::TFrame*> AllFrames() {
    TForm1& f = Form();
    return {f.FWelcome.get(), f.FInformation.get(), f.FLicence.get(), f.FDestination.get(),
            f.FConfirmation.get(), f.FComplete.get(), f.FHeader.get()};
  }

  install::TestHost host;
  std::unique_ptr<TForm1> form;
  ScriptedInstall* install = nullptr;
};

}  // namespace wizardtest
