// The main window. Page changes happen only in the Back and Next handlers, one step at a
// time; the install runs to its end inside the Finish click, and a close request that
// arrives meanwhile (through the meter's message processing) runs the close query at
// once but ends the program only after the click has returned.
#include "F_Program.h"

#include <algorithm>

#include "application.h"

// Set by the constructor, and cleared by the destructor only while it still points at that form.
TForm1* Form1 = nullptr;

namespace {

// LaunchProgram passes at most this many characters of the path to ShellOpen.
constexpr size_t kMaxShellPath = 1023;
// Indexed by FPageIndex, but ShowPage uses only entries 1 to 4; the Welcome and Complete pages
// have no header band.
constexpr const char* kPageTitles[TForm1::kPageCount] = {"", "Information", "Licence Agreement", "Destination",
                                                         "Confirmation", ""};

void placeButton(ui::TButton& button, const char* name, ui::TPanel& panel, int32_t left, const char* caption,
                 int32_t tabOrder) {
  button.Name = name;
  button.SetBounds(left, 11, 75, 25);
  button.SetParent(&panel);
  button.SetCaption(caption);
  button.SetTabOrder(tabOrder);
}

template <typename Frame>
void adoptFrame(TForm1& form, Frame& frame, ui::TAlign align) {
  // Hidden before parenting, so no page appears until ShowPage picks one.
  frame.Hide();
  frame.SetParent(&form);
  frame.SetAlign(align);
}

void prepareIntroBand(ui::TPanel& panel, ui::TBevel& bevel) {
  panel.SetBevelInner(ui::TBevelCut::bvNone);
  panel.SetBevelOuter(ui::TBevelCut::bvNone);
  bevel.SetShape(ui::TBevelShape::bsTopLine);
}

// Every byte up to space counts as blank, control characters included; the unsigned cast keeps
// bytes above 127 from reading as negative, which would make them blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

TForm1::TForm1(install::THost& host, const TInstallSequenceFactory& makeInstall) : FHost(host) {
  Form1 = this;
  Name = "Form1";
  SetBounds(0, 0, 492, 355);
  SetFont(ui::TFont{});

  ButtonPanel.Name = "ButtonPanel";
  ButtonPanel.SetBounds(0, 310, 492, 45);
  ButtonPanel.SetParent(this);
  ButtonPanel.SetAlign(ui::TAlign::alBottom);
  ButtonPanel.SetBevelOuter(ui::TBevelCut::bvNone);

  ButtonBarBevel.Name = "ButtonBarBevel";
  ButtonBarBevel.SetBounds(0, 0, 492, 8);
  ButtonBarBevel.SetParent(&ButtonPanel);
  ButtonBarBevel.SetAlign(ui::TAlign::alTop);

  AbMeter1.Name = "AbMeter1";
  AbMeter1.SetBounds(60, 16, 150, 16);
  AbMeter1.Loading = true;
  AbMeter1.SetOrientation(moHorizontal);
  AbMeter1.Loading = false;
  AbMeter1.SetUnusedColor(ui::clBtnFace);
  AbMeter1.SetUsedColor(ui::RGB(0, 0, 128));
  // The meter and its label stay hidden until Finish runs the install.
  AbMeter1.Hide();
  AbMeter1.SetParent(&ButtonPanel);

  ProgressLabel.Name = "ProgressLabel";
  ProgressLabel.SetBounds(10, 17, 41, 13);
  ProgressLabel.SetCaption("Progress");
  ProgressLabel.Hide();
  ProgressLabel.SetParent(&ButtonPanel);

  // Tab order 0, 1, 2 goes Next, Cancel, Back, so keyboard focus starts on Next.
  placeButton(BackButton, "BackButton", ButtonPanel, 240, "< Back", 2);
  placeButton(NextButton, "NextButton", ButtonPanel, 320, "Next >", 0);
  placeButton(CancelButton, "CancelButton", ButtonPanel, 410, "Cancel", 1);
  BackButton.OnClick = [this](ui::TObject* sender) { BackButtonClick(sender); };
  NextButton.OnClick = [this](ui::TObject* sender) { NextButtonClick(sender); };
  CancelButton.OnClick = [this](ui::TObject* sender) { CancelButtonClick(sender); };

  AbVisualMeterLink1.Meter = &AbMeter1;
  OnCloseQuery = [this](ui::TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };

  // Made only after the components exist, because the sequence receives this form as its
  // TInstallForm; an empty factory leaves FInstall null, and the asserts in IsProgramRunning and
  // RunInstall then fire.
  if (makeInstall) FInstall = makeInstall(*this);
  try {
    FormCreate(this);
  } catch (...) {
    Form1 = nullptr;  // no destructor runs for a form that failed to build
    throw;
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate(ui::TObject*) {
  SetColor(ui::RGB(231, 231, 223));
  FInstalled = false;
  SetCaption("Setup");
  ButtonBarBevel.SetShape(ui::TBevelShape::bsTopLine);
  // Widened from 150: 60 + 420 = 480, which is still inside the 492-wide bar.
  AbMeter1.SetWidth(420);
  FPageIndex = 0;
  // CreatePages must run before ShowPage, which dereferences every page pointer.
  CreatePages();
  ShowPage();
}

void TForm1::CreatePages() {
  FWelcome = std::make_unique<TFrame_00_Welcome>(FHost);
  adoptFrame(*this, *FWelcome, ui::TAlign::alClient);
  FInformation = std::make_unique<TFrame_01_Information>(FHost);
  adoptFrame(*this, *FInformation, ui::TAlign::alClient);
  FLicence = std::make_unique<TFrame_02_Licence>(FHost);
  adoptFrame(*this, *FLicence, ui::TAlign::alClient);
  FDestination = std::make_unique<TFrame_03_Destination>(FHost);
  adoptFrame(*this, *FDestination, ui::TAlign::alClient);
  FConfirmation = std::make_unique<TFrame_04_Confirmation>();
  adoptFrame(*this, *FConfirmation, ui::TAlign::alClient);
  FComplete = std::make_unique<TFrame_05_Complete>(FHost);
  adoptFrame(*this, *FComplete, ui::TAlign::alClient);
  FHeader = std::make_unique<TFrame_99_Header>(FHost);
  adoptFrame(*this, *FHeader, ui::TAlign::alTop);

  prepareIntroBand(FInformation->Panel1, FInformation->Bevel1);
  prepareIntroBand(FLicence->Panel1, FLicence->Bevel1);
  prepareIntroBand(FDestination->Panel1, FDestination->Bevel1);
  prepareIntroBand(FConfirmation->Panel1, FConfirmation->Bevel1);

  FInformation->LoadInformation();
  FLicence->LoadLicence();
  FDestination->LoadDefaultFolder();

  FInformation->LinkPanel.SetBevelOuter(ui::TBevelCut::bvNone);
}

// Any index other than 0 to 4 gives the Complete page, so 5 and stray values land there.
ui::TFrame& TForm1::pageFrame(int32_t index) {
  switch (index) {
    case 0: return *FWelcome;
    case 1: return *FInformation;
    case 2: return *FLicence;
    case 3: return *FDestination;
    case 4: return *FConfirmation;
    default: return *FComplete;
  }
}

void TForm1::ShowPage() {
  // Hiding all six pages and the header first leaves exactly one page on show.
  for (int32_t i = 0; i < kPageCount; ++i) pageFrame(i).Hide();
  FHeader->Hide();
  if (FPageIndex >= 1 && FPageIndex <= 4) {
    FHeader->TitleLabel.SetCaption(kPageTitles[FPageIndex]);
    FHeader->Show();
  }
  pageFrame(FPageIndex).Show();
  UpdateButtons();
}

void TForm1::UpdateButtons() {
  BackButton.SetEnabled(FPageIndex > 0);
  NextButton.SetCaption(FPageIndex == 4 ? "Finish" : FPageIndex == 5 ? "Close" : "Next >");
  // Outside page 2 Next is always enabled; on page 2 it follows the licence box as the page is
  // entered.
  NextButton.SetEnabled(FPageIndex == 2 ? FLicence->AcceptLicenceCheckBox.Checked() : true);
  // The review is rebuilt on each entry to page 4, so a folder changed on page 3 shows up.
  if (FPageIndex == 4) FConfirmation->ShowReview(FDestination->GetFolder());
  if (FPageIndex == 5) {
    FHost.Beep();
    BackButton.Hide();
    CancelButton.Hide();
    // Next was hidden by Finish, so it is shown again here, moved to Cancel's place at left 410,
    // and captioned Close.
    NextButton.SetLeft(CancelButton.Left());
    NextButton.Show();
  }
}

void TForm1::BackButtonClick(ui::TObject*) {
  if (FPageIndex > 0) --FPageIndex;
  ShowPage();
}

void TForm1::NextButtonClick(ui::TObject*) {
  if (FPageIndex == 5) {
    Close();
    return;
  }
  // Pages 0 to 3 only step forward; page 4 means Finish.
  if (FPageIndex <= 3) {
    ++FPageIndex;
  } else if (!IsProgramRunning()) {
    BackButton.Hide();
    NextButton.Hide();
    CancelButton.Hide();
    ProgressLabel.Show();
    AbMeter1.Show();
    // Lets the hidden buttons and the shown meter paint before the install blocks this handler.
    ui::Application().ProcessMessages();
    RunInstall();
    ProgressLabel.Hide();
    AbMeter1.Hide();
    ui::Application().ProcessMessages();
    // Set whether the install succeeded or reported a failure, because RunInstall returns in both
    // cases.
    FPageIndex = 5;
  }
  ShowPage();
}

void TForm1::CancelButtonClick(ui::TObject*) {
  FHost.Beep();
  // The wizard stays hidden while the question is up; it is shown again on No.
  Hide();
  if (FHost.MessageBox(kCancelQuestion, install::TMsgKind::mkConfirmation, install::TMsgButtons::mbYesNo) ==
      install::TMsgResult::mrYes)
    Close();
  else
    Show();
}

void TForm1::FormCloseQuery(ui::TObject*, bool&) {
  // CanClose is never changed, so closing is always allowed. The program starts only after an
  // install that set FInstalled and only with the run box ticked. "Tm6.exe" is appended directly
  // to FInstallDir, with no separator added.
  if (FInstalled && FConfirmation->RunProgramCheckBox.Checked()) LaunchProgram(FInstallDir + kProgramFile);
}

void TForm1::LaunchProgram(const std::string& Path) {
  const auto first = std::find_if_not(Path.begin(), Path.end(), isBlank);
  const auto last = std::find_if_not(Path.rbegin(), Path.rend(), isBlank).base();
  // A path that is empty or all blank leaves first at or past last, and nothing is launched.
  if (first >= last) return;
  std::string file(first, last);
  // Only A to Z are lowered: " C:\Tallymar 6\Tm6.exe " becomes "c:\tallymar 6\tm6.exe".
  std::transform(file.begin(), file.end(), file.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  FHost.ShellOpen(file.substr(0, kMaxShellPath));
}

bool TForm1::IsProgramRunning() {
  runtime::Assert(FInstall != nullptr, "No install sequence");
  return FInstall->IsProgramRunning();
}

void TForm1::RunInstall() {
  runtime::Assert(FInstall != nullptr, "No install sequence");
  FInstall->RunInstall();
}

int RunSetup(install::THost& host, const TInstallSequenceFactory& makeInstall) {
  ui::UseNativePlatform();
  return RunWizard(host, makeInstall);
}

int RunWizard(install::THost& host, const TInstallSequenceFactory& makeInstall) {
  try {
    // The form is built inside the try, so a failure in its constructor or FormCreate reaches the
    // error box; Run returns once the window closes.
    TForm1 form(host, makeInstall);
    ui::Application().Run(form);
  } catch (const runtime::Exception& e) {
    // A picture or document missing from the build: nothing to show but the reason.
    host.MessageBox(e.Message(), install::TMsgKind::mkError, install::TMsgButtons::mbOK);
    return 1;
  }
  return 0;
}
