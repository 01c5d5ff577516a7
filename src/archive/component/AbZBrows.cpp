// Opening an archive by file name and the ZIP settings of the browser.
#include "AbZBrows.h"

#include "AbGzTyp.h"
#include "AbTarTyp.h"
#include "runtime/file_system.h"

namespace {

// Read-only, and other processes keep any access to the file.
constexpr uint16_t kOpenMode = runtime::fmOpenRead | runtime::fmShareDenyNone;

// Settings that only a ZIP archive takes use this, so giving one to an open tar or gzip archive
// throws EInvalidCast.
TAbZipArchive& requireZip(TAbArchive* archive) {
  auto* zip = dynamic_cast<TAbZipArchive*>(archive);
  if (!zip) throw EInvalidCast();
  return *zip;
}

}  // namespace

void TAbCustomZipBrowser::SetPassword(const std::string& value) {
  FPassword = value;
  // The field is assigned before the check, so after EInvalidCast it still holds the new password.
  if (FArchive) requireZip(FArchive.get()).SetPassword(value);
}

void TAbCustomZipBrowser::SetOnRequestLastDisk(TAbRequestDiskEvent value) {
  FOnRequestLastDisk = std::move(value);
  if (FArchive) requireZip(FArchive.get()).OnRequestLastDisk = FOnRequestLastDisk;
}

void TAbCustomZipBrowser::SetOnRequestNthDisk(TAbRequestNthDiskEvent value) {
  FOnRequestNthDisk = std::move(value);
  if (FArchive) requireZip(FArchive.get()).OnRequestNthDisk = FOnRequestNthDisk;
}

// FArchive is not checked here; how an out-of-range Index is handled is up to the item list.
TAbArchiveItem* TAbCustomZipBrowser::GetItemAt(int32_t Index) { return FArchive->ItemList().At(Index); }

void TAbCustomZipBrowser::ConfigureArchive() {
  TAbBaseBrowser::ConfigureArchive();
  // Archives of other kinds skip these; ZipArchive gives null for them.
  if (TAbZipArchive* zip = ZipArchive()) {
    zip->SetPassword(FPassword);
    zip->OnRequestLastDisk = FOnRequestLastDisk;
    zip->OnRequestNthDisk = FOnRequestNthDisk;
  }
}

void TAbCustomZipBrowser::SetFileName(const std::string& value) {
  FFileName = value;
  if (FArchive) {
    try {
      // The old archive's pending changes are written before it is destroyed.
      FArchive->Commit();
    } catch (...) {
      // The archive being replaced may have nothing left to write to; its commit
      // failing must not keep the new file from being opened.
    }
    FArchive.reset();
  }
  // An empty name or a missing file leaves no archive open, but the change is still notified.
  if (!value.empty() && runtime::fs::FileExists(value)) {
    const TAbArchiveKind kind = DetectKind(value);
    switch (kind) {
      case akZip:
      case akSpannedZip:
      case akSelfExtractingZip:
        FArchive = std::make_unique<TAbZipArchive>(value, kOpenMode);
        // Virtual, so a derived override such as the unzipper's also installs its settings.
        ConfigureArchive();
        break;
      case akTar:
        FArchive = std::make_unique<TAbTarArchive>(value, kOpenMode);
        // Called non-virtually: tar and gzip archives get only the base settings, not the ZIP
        // level's or a derived level's.
        TAbBaseBrowser::ConfigureArchive();
        break;
      case akGzip:
      case akGzippedTar: {
        auto gzip = std::make_unique<TAbGzipArchive>(value, kOpenMode);
        gzip->SetIsGzippedTar(kind == akGzippedTar);
        FArchive = std::move(gzip);
        TAbBaseBrowser::ConfigureArchive();
        break;
      }
      default:
        // The previous archive is already gone, and FFileName keeps the new name.
        throw EAbUnhandledType();
    }
    // The directory is read after configuration, so the events are already set while it is read.
    FArchive->LoadDirectory();
  }
  NotifyChange();
}
