// The Destination page. The program-folder rules are plain, case-sensitive searches for
// the first occurrence of the folder name, so a path that merely contains it (say
// "D:\Tallymar 6 Old") is taken as already naming the program folder.
#include "F03_Destination.h"

#include "F01_Information.h"
#include "build_settings.h"

namespace {

// Name of the registry value under kProductKey that records the install folder.
constexpr const char* kPathValue = "Path";
constexpr const char* kFolderDialogTitle = "Destination Folder";
// Longest URL handed to ShellOpen; NetworkButtonClick cuts anything longer to this many
// characters.
constexpr size_t kMaxShellPath = 1023;

bool containsProgramFolderName(const std::string& path) {
  return path.find(kProgramFolderName) != std::string::npos;
}

// Every label sits at left 16 with the same width and height; only the top changes, in steps of 20
// down the band.
void placeLabel(ui::TLabel& label, const char* name, ui::TPanel& panel, int32_t top, const char* caption) {
  label.Name = name;
  label.SetBounds(16, top, 400, 13);
  label.SetParent(&panel);
  label.SetCaption(caption);
}

void placeButton(ui::TButton& button, const char* name, ui::TFrame& frame, int32_t left, int32_t top,
                 int32_t width, int32_t height, const char* caption, int32_t tabOrder) {
  button.Name = name;
  button.SetBounds(left, top, width, height);
  button.SetParent(&frame);
  button.SetCaption(caption);
  button.SetTabOrder(tabOrder);
}

}  // namespace

// Nothing to add a folder to in an empty field; the install refuses an empty one anyway.
std::string AddProgramFolder(const std::string& path) {
  if (path.empty()) return path;
  std::string result = path;
  // A separator is added only when one is missing: "D:\Apps" and "D:\Apps\" both become "D:\Apps\"
  // followed by the program folder.
  if (result.back() != '\\') result += '\\';
  return result + kProgramFolder;
}

// Drops everything from the first "Tallymar 6\" on, deeper folders included.
std::string RemoveProgramFolder(const std::string& path) {
  // The search uses the folder with its trailing backslash, so a path that ends in the bare folder
  // name without a backslash is returned unchanged.
  const size_t k = path.find(kProgramFolder);
  if (k == std::string::npos) return path;
  std::string result = path.substr(0, k);
  // A match at position 0 leaves an empty result, which stays empty rather than becoming a lone
  // backslash.
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

TFrame_03_Destination::TFrame_03_Destination(install::THost& host) : FHost(host) {
  Name = "Frame_03_Destination";
  SetBounds(0, 0, 492, 246);
  LayoutIntroBand(*this, Panel1, Bevel1, 105);
  // The band comes last in tab order (6), after the field (0), the box (1) and the four buttons (2
  // to 5).
  Panel1.SetTabOrder(6);
  placeLabel(Label1, "Label1", Panel1, 20, "Setup will install Tallymar 6 into the following folder.");
  placeLabel(Label2, "Label2", Panel1, 40,
             "If you would like to select a different folder, click 'Browse For Folder'.");
  placeLabel(Label3, "Label3", Panel1, 60,
             "Click 'Use Current Location' to install to the current location on this computer.");
  placeLabel(Label4, "Label4", Panel1, 80, "To reset the folder to the program default, click 'Use Default Location'.");

  Edit1.Name = "Edit1";
  Edit1.SetBounds(11, 130, 470, 21);
  Edit1.SetParent(this);
  Edit1.SetReadOnly(true);
  Edit1.SetTabOrder(0);

  RootFolderCheck.Name = "RootFolderCheck";
  RootFolderCheck.SetBounds(11, 165, 363, 17);
  RootFolderCheck.SetParent(this);
  RootFolderCheck.SetCaption("Create the program folder for me. (If you are unsure leave this checked).");
  RootFolderCheck.SetChecked(true);  // the designed state: no click handler yet
  RootFolderCheck.SetTabOrder(1);

  placeButton(NetworkButton, "NetworkButton", *this, 397, 163, 84, 20, "Network Notes", 2);
  placeButton(BrowseButton, "BrowseButton", *this, 56, 200, 120, 25, " Browse For Folder", 3);
  placeButton(CurrentButton, "CurrentButton", *this, 186, 200, 120, 25, "Use Current Location", 4);
  placeButton(DefaultButton, "DefaultButton", *this, 316, 200, 120, 25, "Use Default Location", 5);

  RootFolderCheck.OnClick = [this](ui::TObject* sender) { RootFolderCheckClick(sender); };
  NetworkButton.OnClick = [this](ui::TObject* sender) { NetworkButtonClick(sender); };
  BrowseButton.OnClick = [this](ui::TObject* sender) { BrowseButtonClick(sender); };
  CurrentButton.OnClick = [this](ui::TObject* sender) { CurrentButtonClick(sender); };
  DefaultButton.OnClick = [this](ui::TObject* sender) { DefaultButtonClick(sender); };
}

// The recorded location, recording the default first when there is none. A registry
// that refuses (no right to create the key, a value that is not a string) leaves the
// field as it was.
void TFrame_03_Destination::LoadDefaultFolder() {
  using install::TRootKey;
  try {
    if (!FHost.RegKeyExists(TRootKey::rkLocalMachine, kProductKey))
      FHost.RegCreateKey(TRootKey::rkLocalMachine, kProductKey);
    // A second check catches a RegCreateKey that did not take, leaving the field unchanged.
    if (!FHost.RegKeyExists(TRootKey::rkLocalMachine, kProductKey)) return;
    // The default is written only when no Path value exists yet. A failed write returns before
    // anything is read.
    if (!FHost.RegValueExists(TRootKey::rkLocalMachine, kProductKey, kPathValue) &&
        !FHost.RegWriteString(TRootKey::rkLocalMachine, kProductKey, kPathValue, kDefaultFolder))
      return;
    Edit1.SetText(FHost.RegReadString(TRootKey::rkLocalMachine, kProductKey, kPathValue));
  } catch (const runtime::Exception&) {
  }
}

// The dialog opens at the current field value, and a cancelled dialog leaves the field alone. An
// empty choice with the box ticked throws, which the catch turns into a beep and the
// invalid-folder message; with the box clear, an empty choice is written as it is.
void TFrame_03_Destination::BrowseButtonClick(ui::TObject*) {
  try {
    std::string chosen;
    if (!FHost.BrowseForFolder(kFolderDialogTitle, Edit1.Text(), chosen)) return;
    if (!containsProgramFolderName(chosen) && RootFolderCheck.Checked()) {
      if (chosen.empty()) throw runtime::Exception(kInvalidFolderMessage);
      chosen = AddProgramFolder(chosen);
    }
    Edit1.SetText(chosen);
  } catch (const runtime::Exception&) {
    FHost.Beep();
    FHost.MessageBox(kInvalidFolderMessage, install::TMsgKind::mkInformation, install::TMsgButtons::mbOK);
  }
}

// Re-reads the recorded location, which records the default first when none exists.
void TFrame_03_Destination::CurrentButtonClick(ui::TObject*) { LoadDefaultFolder(); }

void TFrame_03_Destination::DefaultButtonClick(ui::TObject*) {
  // The default already ends in the program folder, so the box is ticked to match.
  Edit1.SetText(kDefaultFolder);
  RootFolderCheck.SetChecked(true);
}

// Acts on the box's state when it runs. Ticked, it adds the program folder unless the name already
// occurs; cleared, it cuts from the first occurrence. For example, "C:\Apps\" becomes "C:\Apps\"
// plus the folder, and clearing the box brings back "C:\Apps\".
void TFrame_03_Destination::RootFolderCheckClick(ui::TObject*) {
  std::string path = Edit1.Text();
  if (RootFolderCheck.Checked()) {
    if (!containsProgramFolderName(path)) path = AddProgramFolder(path);
  } else {
    path = RemoveProgramFolder(path);
  }
  Edit1.SetText(path);
}

void TFrame_03_Destination::NetworkButtonClick(ui::TObject*) {
  const std::string url = std::string(build_settings::kNetworkNotesUrl).substr(0, kMaxShellPath);
  // A failed open only beeps; the user gets no message.
  if (!FHost.ShellOpen(url)) FHost.Beep();
}
