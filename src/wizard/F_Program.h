// The wizard's main window: the page index, the six pages with the header band, the
// button bar with Back / Next / Cancel and the progress meter. Finish runs the install
// inside its click handler through a TInstallSequence (src/install); the meter keeps the
// window alive meanwhile by processing pending messages.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AbMeter.h"
#include "F00_Welcome.h"
#include "F01_Information.h"
#include "F02_Licence.h"
#include "F03_Destination.h"
#include "F04_Confirmation.h"
#include "F05_Complete.h"
#include "F99_Header.h"
#include "controls.h"
#include "host.h"
#include "install_link.h"

inline constexpr const char* kCancelQuestion = "Cancel Installing Tallymar 6";
inline constexpr const char* kProgramFile = "Tm6.exe";

class TForm1 : public ui::TForm, public TInstallForm {
public:
  // Builds the components and runs FormCreate. The install sequence is made by
  // makeInstall once the form exists; without one, Finish has nothing to run.
  TForm1(install::THost& host, const TInstallSequenceFactory& makeInstall = nullptr);
  ~TForm1() override;

  void FormCreate(ui::TObject* Sender);
  void CreatePages();
  void ShowPage();
  void UpdateButtons();
  void BackButtonClick(ui::TObject* Sender);
  void NextButtonClick(ui::TObject* Sender);
  void CancelButtonClick(ui::TObject* Sender);
  void FormCloseQuery(ui::TObject* Sender, bool& CanClose);
  void LaunchProgram(const std::string& Path);
  bool IsProgramRunning();
  void RunInstall();

  // TInstallForm
  install::THost& Host() override { return FHost; }
  std::string GetFolder() override { return FDestination->GetFolder(); }
  void HideWindow() override { Hide(); }
  void ShowWindow() override { Show(); }
  void CloseWindow() override { Close(); }
  std::string& InstallDir() override { return FInstallDir; }
  std::string& TempZipPath() override { return FTempZipPath; }
  bool& Installed() override { return FInstalled; }
  TAbMeterLink& ItemProgressMeter() override { return AbVisualMeterLink1; }

  ui::TPanel ButtonPanel;
  ui::TBevel ButtonBarBevel;
  TAbMeter AbMeter1;
  ui::TLabel ProgressLabel;
  ui::TButton BackButton;
  ui::TButton NextButton;
  ui::TButton CancelButton;
  TAbVisualMeterLink AbVisualMeterLink1;

  int32_t FPageIndex = 0;
  std::string FInstallDir;
  std::string FTempZipPath;
  bool FInstalled = false;
  std::unique_ptr<TFrame_00_Welcome> FWelcome;
  std::unique_ptr<TFrame_01_Information> FInformation;
  std::unique_ptr<TFrame_02_Licence> FLicence;
  std::unique_ptr<TFrame_03_Destination> FDestination;
  std::unique_ptr<TFrame_04_Confirmation> FConfirmation;
  std::unique_ptr<TFrame_05_Complete> FComplete;
  std::unique_ptr<TFrame_99_Header> FHeader;

  static constexpr int32_t kPageCount = 6;

private:
  ui::TFrame& pageFrame(int32_t index);
  install::THost& FHost;
  std::unique_ptr<TInstallSequence> FInstall;
};

// The program's one main window while it exists (the Licence page's box reaches the
// buttons through it).
extern TForm1* Form1;

// The whole program run: switches to the native windowing platform where there is one,
// creates the main window, shows it and runs the message loop until it closes; 0 then,
// 1 when the window could not be built (the reason is shown in an error box). The Win32
// entry point only prepares COM and the common controls before calling it.
int RunSetup(install::THost& host, const TInstallSequenceFactory& makeInstall);
// The same on whatever platform the application already has (headless in tests).
int RunWizard(install::THost& host, const TInstallSequenceFactory& makeInstall);
