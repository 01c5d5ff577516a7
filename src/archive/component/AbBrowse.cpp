// Archive-kind detection and the browser level of the components.
#include "AbBrowse.h"

#include <cstring>

#include "AbCabTyp.h"
#include "AbDfDec.h"
#include "AbGzTyp.h"
#include "AbTarTyp.h"
#include "AbZipTyp.h"
#include "runtime/file_system.h"

namespace {

constexpr int32_t kTarBlockSize = 512;
constexpr int32_t kTarChecksumOffset = 148;
constexpr int32_t kTarChecksumLength = 8;
// The checksum is summed over the header's first 345 bytes only (name to the end of
// the device numbers); the prefix field that follows is left out.
constexpr int32_t kTarChecksumSpan = 345;
constexpr int32_t kTarMagicOffset = 257;
constexpr int32_t kTarMagicLength = 8;
// How much of a gzip member is inflated to look for a tar header in it.
constexpr int32_t kGzipPeekLimit = 512;

// The extension from the last dot of the last path component, dot included.
std::string extensionOf(const std::string& fileName) {
  // Scans backwards from the end and stops at a backslash, slash or drive colon, so a dot inside a
  // directory name is never taken: "C:\a.b\file" gives an empty string, and "x.tar.gz" gives
  // ".gz".
  for (size_t i = fileName.size(); i-- > 0;) {
    const char c = fileName[i];
    if (c == '.') return fileName.substr(i);
    if (c == '\\' || c == '/' || c == ':') break;
  }
  return std::string();
}

// Only a to z are raised, independent of locale, so an extension compares with ".ZIP" and the
// others whatever its case.
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Any probe result other than plain or spanned zip counts as not a zip.
TAbArchiveKind checkZip(runtime::TStream& stream) {
  switch (TAbZipArchive::ProbeZip(stream)) {
    case kAbProbeZip:
      return akZip;
    case kAbProbeSpannedZip:
      return akSpannedZip;
    default:
      return akUnknown;
  }
}

TAbArchiveKind checkSelfExtracting(runtime::TStream& stream) {
  return TAbZipArchive::ProbeSelfExtracting(stream) == kAbProbeSelfExtractingZip ? akSelfExtractingZip : akUnknown;
}

// Reads from the stream's current position; a short read is passed on with its real length and
// tested as a zero-padded block, while an empty read gives akUnknown.
TAbArchiveKind checkTar(runtime::TStream& stream) {
  uint8_t block[kTarBlockSize] = {};
  const int32_t n = stream.Read(block, kTarBlockSize);
  return n > 0 && IsTarHeaderBlock(block, n) ? akTar : akUnknown;
}

// The three identity bytes (two gzip ids and the deflate method) decide akGzip; after that the
// stream is rewound so SkipGzipHeader parses the header from its start, and the output limit stops
// inflation after one tar block.
TAbArchiveKind checkGzip(runtime::TStream& stream) {
  const int32_t saved = stream.Position();
  TAbArchiveKind kind = akUnknown;
  uint8_t id[3] = {};
  if (stream.Read(id, 3) == 3 && id[0] == kAbGzipId1 && id[1] == kAbGzipId2 && id[2] == kAbGzipDeflate) {
    kind = akGzip;
    stream.Seek(saved, runtime::soBeginning);
    if (SkipGzipHeader(stream, nullptr)) {
      runtime::TMemoryStream head;
      TAbDeflateHelper helper;
      helper.SetOutputLimit(kGzipPeekLimit);
      try {
        Inflate(&stream, &head, &helper);
      } catch (const runtime::Exception&) {
        // Damaged deflate data still leaves a gzip header: what comes out so far is
        // examined all the same.
      }
      // The stream goes back to where it was on entry, so the caller sees it unmoved whichever
      // kind is found.
      if (head.Size() > 0 && IsTarHeaderBlock(head.Bytes().data(), head.Size())) kind = akGzippedTar;
    }
  }
  stream.Seek(saved, runtime::soBeginning);
  return kind;
}

// Building a reader is the test itself; only EAbFDICreateError turns into akUnknown, and any other
// exception reaches the caller.
TAbArchiveKind checkCabinet(const std::string& fileName) {
  try {
    TAbCabinetReader reader(fileName);
    return akCabinet;
  } catch (const EAbFDICreateError&) {
    return akUnknown;
  }
}

}  // namespace

// The zeroed local copy lets a short block be tested as though padded with zeros; the eight
// checksum bytes are summed as spaces (0x20 each), as they were when the checksum was written.
bool IsTarHeaderBlock(const uint8_t* data, int32_t size) {
  uint8_t block[kTarBlockSize] = {};
  std::memcpy(block, data, static_cast<size_t>(std::min(size, kTarBlockSize)));
  const int64_t stored = ParseTarOctal(block + kTarChecksumOffset, kTarChecksumLength);
  int64_t sum = 0;
  for (int32_t i = 0; i < kTarChecksumSpan; ++i) {
    const bool inChecksum = i >= kTarChecksumOffset && i < kTarChecksumOffset + kTarChecksumLength;
    sum += inChecksum ? 0x20 : block[i];
  }
  if (sum == stored) return true;
  // The eight bytes hold the magic and version fields; strnlen stops at the first NUL, so a GNU
  // header's "ustar", two spaces and a NUL compares as seven characters.
  const auto* magic = reinterpret_cast<const char*>(block + kTarMagicOffset);
  const std::string text(magic, strnlen(magic, kTarMagicLength));
  return text == "ustar  " || text == "GNUtar ";
}

// Only an existing, non-empty file has its content examined, and .CAB is handled before the stream
// opens because the cabinet reader opens the file by name; a missing or empty file is judged by
// extension alone, where .EXE has no fallback.
TAbArchiveKind DetectArchiveType(const std::string& FileName) {
  const std::string ext = upperAscii(extensionOf(FileName));
  if (runtime::fs::FileExists(FileName) && FileSizeOf(FileName) != 0) {
    if (ext == ".CAB") return checkCabinet(FileName);
    runtime::TFileStream file(FileName, runtime::fmOpenRead | runtime::fmShareDenyNone);
    if (ext == ".EXE") return checkSelfExtracting(file);
    if (ext == ".ZIP") return checkZip(file);
    if (ext == ".TAR") return checkTar(file);
    // A .TGZ file whose first block is not a tar header comes back as akGzip, not akGzippedTar.
    if (ext == ".GZ" || ext == ".TGZ") return checkGzip(file);
    return akUnknown;
  }
  if (ext == ".ZIP") return akZip;
  if (ext == ".TAR") return akTar;
  if (ext == ".GZ") return akGzip;
  if (ext == ".TGZ") return akGzippedTar;
  if (ext == ".CAB") return akCabinet;
  return akUnknown;
}

// ---- TAbBaseBrowser ----------------------------------------------------------------

TAbBaseBrowser::TAbBaseBrowser() = default;

TAbBaseBrowser::~TAbBaseBrowser() = default;

void TAbBaseBrowser::SetBaseDirectory(const std::string& value) {
  if (FArchive) {
    FArchive->SetBaseDirectory(value);
    FBaseDirectory = FArchive->BaseDirectory();
  } else {
    FBaseDirectory = value;
  }
}

void TAbBaseBrowser::SetTempDirectory(const std::string& value) {
  FTempDirectory = value;
  if (FArchive) FArchive->SetTempDirectory(value);
}

// Logging follows the name: an empty log file name switches it off.
void TAbBaseBrowser::SetLogFile(const std::string& value) {
  FLogFile = value;
  if (FArchive) FArchive->SetLogFile(value);
  SetLogging(!value.empty());
}

void TAbBaseBrowser::SetLogging(bool value) {
  FLogging = value;
  if (FArchive) FArchive->SetLogging(value);
}

void TAbBaseBrowser::SetOnRequestImage(TAbRequestImageEvent value) {
  FOnRequestImage = std::move(value);
  if (FArchive) FArchive->OnRequestImage = FOnRequestImage;
}

void TAbBaseBrowser::Loaded() { NotifyChange(); }

// The meter links are not owned; clearing them on removal keeps later progress calls from reaching
// a destroyed meter.
void TAbBaseBrowser::Notification(const void* component, TAbOperation operation) {
  if (operation != opRemove || component == nullptr) return;
  if (component == FItemProgressMeter) FItemProgressMeter = nullptr;
  if (component == FArchiveProgressMeter) FArchiveProgressMeter = nullptr;
}

// Closing is an assignment of an empty name and does nothing when no file is set.
void TAbBaseBrowser::CloseArchiveFile() {
  if (!FFileName.empty()) SetFileName(std::string());
}

void TAbBaseBrowser::ResetMeters() {
  if (FArchiveProgressMeter) FArchiveProgressMeter->ClearProgress();
  if (FItemProgressMeter) FItemProgressMeter->ClearProgress();
}

// Abort starts false on every call, so only the host handler can stop the work.
void TAbBaseBrowser::HandleItemProgress(void*, TAbArchiveItem* Item, uint8_t Progress, bool& Abort) {
  Abort = false;
  if (FItemProgressMeter) FItemProgressMeter->ShowProgress(Progress);
  if (OnArchiveItemProgress) OnArchiveItemProgress(SenderSelf(), Item, Progress, Abort);
}

void TAbBaseBrowser::HandleArchiveProgress(void*, uint8_t Progress, bool& Abort) {
  Abort = false;
  if (FArchiveProgressMeter) FArchiveProgressMeter->ShowProgress(Progress);
  if (OnArchiveProgress) OnArchiveProgress(SenderSelf(), Progress, Abort);
}

void TAbBaseBrowser::NotifyChange() {
  if (OnChange) OnChange(this);
}

void TAbBaseBrowser::HandleConfirmProcessItem(void*, TAbArchiveItem* Item, TAbProcessType ProcessType,
                                              bool& Confirm) {
  // Each item is processed unless the host says otherwise, and the item meter restarts from empty
  // for it.
  Confirm = true;
  if (FItemProgressMeter) FItemProgressMeter->ClearProgress();
  if (OnConfirmProcessItem) OnConfirmProcessItem(SenderSelf(), Item, ProcessType, Confirm);
}

void TAbBaseBrowser::NotifyLoad(void*) {
  if (OnLoad) OnLoad(SenderSelf());
}

void TAbBaseBrowser::HandleItemFailure(void*, TAbArchiveItem* Item, TAbProcessType ProcessType,
                                       TAbErrorClass ErrorClass, int32_t ErrorCode) {
  if (OnProcessItemFailure) OnProcessItemFailure(SenderSelf(), Item, ProcessType, ErrorClass, ErrorCode);
}

// Meters are cleared even with no archive open; settings go to the archive before its handlers are
// set, and the base directory passes through SetBaseDirectory so the archive's normalised value is
// stored back (or EAbNoSuchDirectory raised).
void TAbBaseBrowser::ConfigureArchive() {
  ResetMeters();
  if (!FArchive) return;
  FArchive->SetSpanLimit(FSpanLimit);
  FArchive->SetLogFile(FLogFile);
  FArchive->SetLogging(FLogging);
  FArchive->SetTempDirectory(FTempDirectory);
  SetBaseDirectory(FBaseDirectory);
  // The handlers capture this; the archive is held by FArchive, so while that holds it, it does
  // not outlive the browser they point to.
  FArchive->OnArchiveProgress = [this](void* sender, uint8_t progress, bool& abort) {
    HandleArchiveProgress(sender, progress, abort);
  };
  FArchive->OnArchiveItemProgress = [this](void* sender, TAbArchiveItem* item, uint8_t progress, bool& abort) {
    HandleItemProgress(sender, item, progress, abort);
  };
  FArchive->OnConfirmProcessItem = [this](void* sender, TAbArchiveItem* item, TAbProcessType type, bool& confirm) {
    HandleConfirmProcessItem(sender, item, type, confirm);
  };
  FArchive->OnLoad = [this](void* sender) { NotifyLoad(sender); };
  FArchive->OnProcessItemFailure = [this](void* sender, TAbArchiveItem* item, TAbProcessType type,
                                          TAbErrorClass errorClass, int32_t errorCode) {
    HandleItemFailure(sender, item, type, errorClass, errorCode);
  };
  FArchive->OnRequestImage = FOnRequestImage;
}
