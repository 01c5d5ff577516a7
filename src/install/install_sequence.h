// What Finish does on the Confirmation page: the running-copy check, then the install
// itself: the embedded archive is written to Temp.Zip in the destination folder and
// extracted there by the window's unzipper, the temporary file is deleted, the
// product's registry values and two shortcuts are written and six stale price-list
// index files removed. Every step runs on the GUI thread inside the click; the meter
// keeps the window alive meanwhile. A failure is reported once, in an error box that
// names the failed stage, and the window then closes; nothing is rolled back.
//
// One departure from the old installer: an entry that fails on its own (a CRC
// mismatch, a file that cannot be written) used to be reported to nobody, so the
// install ended on the Complete page with a broken program. Such failures are now
// collected through OnProcessItemFailure and the install fails with "Error extracting
// files." once the walk has ended.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AbUnzper.h"
#include "host.h"
#include "wizard/install_link.h"

namespace install {

inline constexpr const char* kTempZipName = "Temp.Zip";
inline constexpr const char* kInstalledProgram = "Tm6.exe";
inline constexpr const char* kRunningCopyTitle = "Tallymar 6";
inline constexpr const char* kProductKey = "\\SOFTWARE\\Corvane\\Tallymar\\";
inline constexpr const char* kVirtualStoreKey = "\\VirtualStore\\MACHINE\\Software\\Corvane\\Tallymar\\";
inline constexpr const char* kShortcutName = "\\Tallymar 6.lnk";
inline constexpr const char* kShortcutDescription = "Construction Estimating System";
inline constexpr const char* kPayloadResource = "CONTENTS";
inline constexpr const char* kExtractMask = "*.*";

}  // namespace install

class TSetupInstall : public TInstallSequence {
public:
  explicit TSetupInstall(TInstallForm& form);

  bool IsProgramRunning() override;
  void RunInstall() override;

  bool PrepareTempArchive();
  bool ExtractPayload();
  void WriteRegistrySettings();
  void CreateShortcuts();
  void CreateShortcut(int FolderId);
  void DeletePriceIndexFiles();
  void ClearReadOnly(const std::string& Path);
  void ReportInstallFailure(const std::string& Message);

  // The window's unzipper: no extract options (no folders made, no stored paths), the
  // item meter is the form's meter link.
  TAbUnZipper AbUnZipper1;

  // Entries that failed on their own during the last extraction.
  int32_t ItemFailures() const { return FItemFailures; }

private:
  TInstallForm& FForm;
  install::THost& FHost;
  int32_t FItemFailures = 0;
};

// The factory RunSetup takes: the install sequence for the main window.
std::unique_ptr<TInstallSequence> MakeSetupInstall(TInstallForm& form);
