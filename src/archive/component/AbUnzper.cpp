// The unzipper level: extraction settings and the driver's item routines.
#include "AbUnzper.h"

#include "AbUnzPrc.h"

TAbCustomUnZipper::TAbCustomUnZipper() {
  // Defaults stored in the fields that ConfigureArchive hands to each archive opened later:
  // directories are created on extraction, and a wrong password may be answered three times.
  SetExtractOptions(eoCreateDirs);
  SetPasswordRetries(3);
}

void TAbCustomUnZipper::SetExtractOptions(TAbExtractOptions value) {
  FExtractOptions = value;
  // Kept for archives opened later, and passed to the open archive now.
  if (FArchive) FArchive->SetExtractOptions(value);
}

void TAbCustomUnZipper::SetPasswordRetries(uint8_t value) {
  FPasswordRetries = value;
  // Only a ZIP archive takes the retry count; for any other kind the value is only kept.
  if (TAbZipArchive* zip = ZipArchive()) zip->SetPasswordRetries(value);
}

void TAbCustomUnZipper::ExtractMatching(const std::string& Mask) {
  if (!FArchive) throw EAbNoArchive();
  FArchive->ExtractMatching(Mask);
}

void TAbCustomUnZipper::ConfigureArchive() {
  // The base level sets the password and disk-request events first; a non-ZIP archive then gets
  // only the extract options and the overwrite event.
  TAbCustomZipBrowser::ConfigureArchive();
  if (!FArchive) return;
  FArchive->SetExtractOptions(FExtractOptions);
  // Routed through the virtual handler so a derived component's override answers the archive.
  FArchive->OnConfirmOverwrite = [this](std::string& name, bool& confirm) { HandleConfirmOverwrite(name, confirm); };
  if (TAbZipArchive* zip = ZipArchive()) {
    zip->SetPasswordRetries(FPasswordRetries);
    zip->OnNeedPassword = [this](void* sender, std::string& password) { HandleNeedPassword(sender, password); };
    // These install the driver's item routines, so extracting to a file, extracting to a stream
    // and testing all go through AbUnzPrc.
    zip->ExtractHandler = [](TAbZipArchive& archive, TAbZipItem& item, const std::string& name) {
      ExtractZipItemToFile(archive, item, name);
    };
    zip->ExtractToStreamHandler = [](TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& stream) {
      ExtractZipItemToStream(archive, item, &stream);
    };
    zip->TestHandler = [](TAbZipArchive& archive, TAbZipItem& item) { CheckZipItem(archive, item); };
  }
}

void TAbCustomUnZipper::HandleConfirmOverwrite(std::string& name, bool& Confirm) {
  // The default answer is to overwrite; the host's handler may change it.
  Confirm = true;
  if (OnConfirmOverwrite) OnConfirmOverwrite(name, Confirm);
}

void TAbCustomUnZipper::HandleNeedPassword(void*, std::string& NewPassword) {
  // Without a host handler the password stays as it is.
  if (!OnNeedPassword) return;
  OnNeedPassword(SenderSelf(), NewPassword);
  // Stored through SetPassword, which also gives it to the open ZIP archive, so the next attempt
  // uses it; an empty answer is stored as well.
  SetPassword(NewPassword);
}
