// The install sequence. Stages that the old installer checked by result return a
// Boolean; everything else raises, and RunInstall's one handler turns any raised error
// into "Initialisation error.". The registry steps, the shortcut saves and the price
// file deletions are best effort: their failures are swallowed or ignored on purpose,
// so a locked-down registry never stops an otherwise complete install.
#include "install_sequence.h"

#include <algorithm>

#include "build_settings.h"
#include "exceptions.h"
#include "file_system.h"

namespace {

using install::kExtractMask;
using install::kInstalledProgram;
using install::kPayloadResource;
using install::kProductKey;
using install::kRunningCopyTitle;
using install::kShortcutDescription;
using install::kShortcutName;
using install::kTempZipName;
using install::kVirtualStoreKey;
using install::TMsgButtons;
using install::TMsgKind;
using install::TRootKey;

constexpr const char kCR = '\r';

const std::string kRunningCopyText = std::string("Installation cannot continue.") + kCR + kCR + "Either:" + kCR +
                                     kCR + "(a) a version of Tallymar 6 is running and should be closed down or" +
                                     kCR + kCR +
                                     "(b) the Tallymar 6 folder is in use (e.g. by Explorer) and should be closed.";

constexpr const char* kPriceIndexFiles[] = {
    "Price Books\\B_List.dat", "Price Books\\B_List.dia", "Price Books\\B_List.nix",
    "Price Lists\\P_List.dat", "Price Lists\\P_List.dia", "Price Lists\\P_List.nix",
};

struct TIntegerSetting {
  const char* Name;
  int32_t Value;
};
constexpr TIntegerSetting kIntegerSettings[] = {
    {"QuickStart", 1}, {"SystemFileReset", 0}, {"UpdatePBRegister", 1}, {"ResetColumns", 1}};

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimBlanks(const std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

// Opens the product key afresh for one value: created when missing, then opened
// without creating; a key that does not open is skipped.
template <typename Write>
void writeProductValue(install::THost& host, Write write) {
  try {
    if (!host.RegKeyExists(TRootKey::rkLocalMachine, kProductKey))
      host.RegCreateKey(TRootKey::rkLocalMachine, kProductKey);
    write();
  } catch (...) {
    // Each value stands alone: a refused one must not keep the others from being written.
  }
}

}  // namespace

TSetupInstall::TSetupInstall(TInstallForm& form) : FForm(form), FHost(form.Host()) {
  AbUnZipper1.SetExtractOptions(0);
  AbUnZipper1.SetItemProgressMeter(&form.ItemProgressMeter());
  AbUnZipper1.OnProcessItemFailure = [this](void*, TAbArchiveItem*, TAbProcessType, TAbErrorClass, int32_t) {
    ++FItemFailures;
  };
}

bool TSetupInstall::IsProgramRunning() {
  if (!FHost.WindowExists(kRunningCopyTitle)) return false;
  FForm.HideWindow();
  FHost.Beep();
  FHost.MessageBox(kRunningCopyText, TMsgKind::mkInformation, TMsgButtons::mbOK);
  FForm.ShowWindow();
  return true;
}

void TSetupInstall::RunInstall() {
  try {
    if (!PrepareTempArchive()) {
      ReportInstallFailure("Error creating temporary files.");
      return;
    }
    if (!ExtractPayload()) {
      ReportInstallFailure("Error extracting files.");
      return;
    }
    WriteRegistrySettings();
    CreateShortcuts();
    DeletePriceIndexFiles();
    FForm.Installed() = true;
  } catch (...) {
    // Whatever was raised, the user learns only that the install could not start.
    FForm.HideWindow();
    ReportInstallFailure("Initialisation error.");
  }
}

bool TSetupInstall::PrepareTempArchive() {
  std::string& installDir = FForm.InstallDir();
  installDir = trimBlanks(FForm.GetFolder());
  // An empty destination would turn into the root of the current drive; it is an error
  // of the whole install, not a folder that could not be made.
  if (installDir.empty()) throw runtime::EInOutError("Unable to create directory", 0);
  if (installDir.back() != '\\') installDir += '\\';
  if (!FHost.ForceFolders(installDir)) return false;

  std::string& tempZip = FForm.TempZipPath();
  tempZip = installDir + kTempZipName;
  if (FHost.FileExists(tempZip)) {
    ClearReadOnly(tempZip);
    if (!FHost.DeleteFile(tempZip)) return false;
  }

  std::unique_ptr<runtime::TStream> payload = FHost.OpenResource(kPayloadResource);
  FHost.WriteStreamToFile(*payload, tempZip);
  return true;
}

bool TSetupInstall::ExtractPayload() {
  const std::string& installDir = FForm.InstallDir();
  const std::string program = installDir + kInstalledProgram;
  if (FHost.FileExists(program)) {
    ClearReadOnly(program);
    if (!FHost.DeleteFile(program)) return false;
  }

  FItemFailures = 0;
  AbUnZipper1.SetBaseDirectory(installDir);
  AbUnZipper1.SetPassword(build_settings::kPayloadPassword);
  try {
    AbUnZipper1.OpenArchiveFile(FForm.TempZipPath());
    AbUnZipper1.ExtractMatching(kExtractMask);
  } catch (...) {
    AbUnZipper1.CloseArchiveFile();  // no handle on Temp.Zip outlives the failed install
    throw;
  }
  AbUnZipper1.CloseArchiveFile();
  FHost.DeleteFile(FForm.TempZipPath());
  return FItemFailures == 0;
}

void TSetupInstall::WriteRegistrySettings() {
  try {
    if (FHost.RegKeyExists(TRootKey::rkClassesRoot, kVirtualStoreKey))
      FHost.RegDeleteKey(TRootKey::rkClassesRoot, kVirtualStoreKey);
  } catch (...) {
    // A virtualised copy that cannot be removed only shadows values for old programs.
  }
  const std::string& installDir = FForm.InstallDir();
  writeProductValue(FHost, [&] { FHost.RegWriteString(TRootKey::rkLocalMachine, kProductKey, "Path", installDir); });
  for (const TIntegerSetting& setting : kIntegerSettings)
    writeProductValue(FHost, [&] {
      FHost.RegWriteInteger(TRootKey::rkLocalMachine, kProductKey, setting.Name, setting.Value);
    });
}

void TSetupInstall::CreateShortcuts() {
  CreateShortcut(install::CSIDL_COMMON_DESKTOPDIRECTORY);
  CreateShortcut(install::CSIDL_COMMON_PROGRAMS);
}

void TSetupInstall::CreateShortcut(int FolderId) {
  const std::string& installDir = FForm.InstallDir();
  install::TShellLink link;
  link.Path = installDir + kInstalledProgram;
  link.WorkingDirectory = installDir;
  link.Description = kShortcutDescription;
  FHost.SaveShellLink(link, FHost.SpecialFolderPath(FolderId) + kShortcutName);
}

void TSetupInstall::DeletePriceIndexFiles() {
  for (const char* relative : kPriceIndexFiles) {
    const std::string path = FForm.InstallDir() + relative;
    if (!FHost.FileExists(path)) continue;
    ClearReadOnly(path);
    FHost.DeleteFile(path);
  }
}

void TSetupInstall::ClearReadOnly(const std::string& Path) {
  if (!FHost.FileExists(Path)) return;
  if (FHost.FileAttributes(Path) & runtime::faReadOnly) FHost.SetArchiveAttributeOnly(Path);
}

void TSetupInstall::ReportInstallFailure(const std::string& Message) {
  const std::string text = Message + kCR + kCR + "Setup was unable to complete the installation." + kCR + kCR +
                           "Please ensure all open windows are closed and try again.";
  FHost.MessageBox(text, TMsgKind::mkError, TMsgButtons::mbOK);
  FForm.CloseWindow();
}

std::unique_ptr<TInstallSequence> MakeSetupInstall(TInstallForm& form) {
  return std::make_unique<TSetupInstall>(form);
}
