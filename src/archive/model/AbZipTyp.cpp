// ZIP records, items and directory loading. Every value read from the archive is
// untrusted: records take any 16-bit length (buffers are bounded by 64 KiB), the
// directory walk is bounded by the bytes present, and every seek target is checked
// before it is used, so damaged input ends in EAbZipInvalid or EAbFileNotFound.
#include "AbZipTyp.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "AbSpanSt.h"
#include "runtime/file_system.h"
#include "runtime/host_prompt.h"

namespace {

// Reads until count bytes arrived or the stream has no more: a span stream moves
// on to its next image between two reads, so a record may straddle images.
int32_t readFully(runtime::TStream& stream, void* buffer, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const int32_t n = stream.Read(bytes + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// A field cut off by the end of the stream reads as its bytes so far, the rest 0;
// the signature test that ends every record then rejects it.
template <typename T>
T readLE(runtime::TStream& stream) {
  uint8_t raw[sizeof(T)] = {};
  readFully(stream, raw, sizeof(T));
  T value = 0;
  for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | raw[i]);
  return value;
}

// The fixed part of a record, fetched in one read and taken apart in order: a read
// per field costs a virtual call (a system call on a bare file) each, which showed
// on directories of many entries. Bytes the stream does not deliver read as 0, so
// every field gets the value a read of its own would have given it.
template <int32_t Size>
class TFixedPart {
public:
  explicit TFixedPart(runtime::TStream& stream) {
    const int32_t got = readFully(stream, FBytes, Size);
    std::memset(FBytes + got, 0, static_cast<size_t>(Size - got));
  }
  uint16_t U16() {
    const auto value = static_cast<uint16_t>(FBytes[FAt] | FBytes[FAt + 1] << 8);
    FAt += 2;
    return value;
  }
  uint32_t U32() {
    const uint32_t value = static_cast<uint32_t>(FBytes[FAt]) | static_cast<uint32_t>(FBytes[FAt + 1]) << 8 |
                           static_cast<uint32_t>(FBytes[FAt + 2]) << 16 |
                           static_cast<uint32_t>(FBytes[FAt + 3]) << 24;
    FAt += 4;
    return value;
  }

private:
  uint8_t FBytes[Size];
  int32_t FAt = 0;
};

template <typename T>
void writeLE(runtime::TStream& stream, T value) {
  uint8_t raw[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<uint8_t>(value >> (8 * i));
  stream.WriteBuffer(raw, sizeof(T));
}

std::vector<uint8_t> readBytes(runtime::TStream& stream, uint16_t length) {
  std::vector<uint8_t> bytes(length, 0);
  if (length != 0) readFully(stream, bytes.data(), length);
  return bytes;
}

// Writes length bytes: the held ones, cut or filled up with zeros to the length field.
void writeBytes(runtime::TStream& stream, TAbByteView bytes, uint16_t length) {
  if (length == 0) return;
  if (bytes.size() >= length) {
    stream.WriteBuffer(bytes.data(), length);
    return;
  }
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  out.resize(length, 0);
  stream.WriteBuffer(out.data(), length);
}

void writeBytes(runtime::TStream& stream, const std::vector<uint8_t>& bytes, uint16_t length) {
  writeBytes(stream, TAbByteView(bytes.data(), bytes.size()), length);
}

std::string textUpToZero(TAbByteView bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

TAbByteView bytesUpToZero(const std::string& text) {
  const size_t end = text.find('\0');
  return TAbByteView(reinterpret_cast<const uint8_t*>(text.data()), end == std::string::npos ? text.size() : end);
}

// The message table's prompts carry one "%d".
std::string withNumber(const std::string& text, int number) {
  std::string result = text;
  const size_t at = result.find("%d");
  if (at != std::string::npos) result.replace(at, 2, std::to_string(number));
  return result;
}

uint32_t peekSignature(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr int32_t kEndRecordSize = 22;

// Reads a source forward in large pieces and hands them out in small ones. Reading
// past the source's end gives what reading the source would: nothing more. The
// source is left somewhere ahead of Position(); seek it there when done.
class TReadAhead : public runtime::TStream {
public:
  explicit TReadAhead(runtime::TStream& source) : FSource(source), FPosition(source.Position()) {}

  int32_t Read(void* buffer, int32_t count) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
      if (FAt == FLength) {
        if (FBuffer.empty()) FBuffer.resize(kPiece);
        FAt = 0;
        FLength = std::max(FSource.Read(FBuffer.data(), kPiece), 0);
        if (FLength == 0) break;
      }
      const int32_t n = std::min(count - done, FLength - FAt);
      std::copy_n(FBuffer.data() + FAt, n, bytes + done);
      FAt += n;
      done += n;
    }
    FPosition += done;
    return done;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    if (origin == runtime::soCurrent && offset == 0) return FPosition;
    // Anything else drops what was read ahead.
    if (origin == runtime::soCurrent) {
      FSource.Seek(FPosition, runtime::soBeginning);
    }
    FPosition = FSource.Seek(offset, origin);
    FAt = FLength = 0;
    return FPosition;
  }

private:
  static constexpr int32_t kPiece = 64 * 1024;
  runtime::TStream& FSource;
  int32_t FPosition;
  std::vector<uint8_t> FBuffer;
  int32_t FAt = 0;
  int32_t FLength = 0;
};

}  // namespace

// ---- Records ---------------------------------------------------------------------------

uint8_t TAbZipFileHeader::ImplodeDictionary() const {
  if (MethodCode() != 6) return 0;
  return (GeneralPurposeBitFlag & 0x0002) ? 2 : 1;
}

uint8_t TAbZipFileHeader::ImplodeTrees() const {
  if (MethodCode() != 6) return 0;
  return (GeneralPurposeBitFlag & 0x0004) ? 3 : 2;
}

bool operator==(const TAbByteView& a, const TAbByteView& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

namespace {
constexpr size_t kPartSizes = 3 * sizeof(uint16_t);
}  // namespace

TAbByteView TAbZipFileHeader::part(int index) const {
  if (!FVariable) return TAbByteView();
  uint16_t sizes[3];
  std::memcpy(sizes, FVariable.get(), kPartSizes);
  size_t at = kPartSizes;
  for (int i = 0; i < index; ++i) at += sizes[i];
  return TAbByteView(FVariable.get() + at, sizes[index]);
}

std::unique_ptr<uint8_t[]> TAbZipFileHeader::newBlock(size_t nameSize, size_t extraSize, size_t commentSize) {
  const size_t total = nameSize + extraSize + commentSize;
  if (total == 0) return nullptr;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kPartSizes + total]);
  const uint16_t sizes[3] = {static_cast<uint16_t>(nameSize), static_cast<uint16_t>(extraSize),
                             static_cast<uint16_t>(commentSize)};
  std::memcpy(block.get(), sizes, kPartSizes);
  return block;
}

void TAbZipFileHeader::setVariableParts(TAbByteView name, TAbByteView extra, TAbByteView comment) {
  // Lengths above 16 bits are the caller's fault; they are cut as the length fields are.
  const size_t nameSize = static_cast<uint16_t>(name.size());
  const size_t extraSize = static_cast<uint16_t>(extra.size());
  const size_t commentSize = static_cast<uint16_t>(comment.size());
  std::unique_ptr<uint8_t[]> block = newBlock(nameSize, extraSize, commentSize);
  if (block) {
    uint8_t* at = block.get() + kPartSizes;
    if (nameSize != 0) std::memcpy(at, name.data(), nameSize);
    if (extraSize != 0) std::memcpy(at + nameSize, extra.data(), extraSize);
    if (commentSize != 0) std::memcpy(at + nameSize + extraSize, comment.data(), commentSize);
  }
  FVariable = std::move(block);
}

void TAbZipFileHeader::AssignName(const std::string& text) {
  setVariableParts(bytesUpToZero(text), ExtraField(), comment());
  FileNameLength = static_cast<uint16_t>(FileName().size());
}

void TAbZipFileHeader::AssignExtra(const std::string& text) {
  setVariableParts(FileName(), bytesUpToZero(text), comment());
  ExtraFieldLength = static_cast<uint16_t>(ExtraField().size());
}

void TAbZipFileHeader::readVariableParts(runtime::TStream& stream, uint16_t commentLength) {
  FVariable = newBlock(FileNameLength, ExtraFieldLength, commentLength);
  if (!FVariable) return;
  const size_t total = size_t{FileNameLength} + ExtraFieldLength + commentLength;
  uint8_t* bytes = FVariable.get() + kPartSizes;
  // What the stream does not deliver reads as zeros, as a field cut off does.
  const int32_t got = readFully(stream, bytes, static_cast<int32_t>(total));
  std::memset(bytes + got, 0, total - static_cast<size_t>(got));
}

void TAbZipFileHeader::writeNameAndExtra(runtime::TStream& stream) const {
  writeBytes(stream, FileName(), FileNameLength);
  if (HasExtraField()) writeBytes(stream, ExtraField(), ExtraFieldLength);
}

void TAbZipLocalFileHeader::ReadFrom(runtime::TStream& stream) {
  TFixedPart<30> fixed(stream);
  FSignature = fixed.U32();
  VersionNeededToExtract = fixed.U16();
  GeneralPurposeBitFlag = fixed.U16();
  CompressionMethod = fixed.U16();
  LastModFileTime = fixed.U16();
  LastModFileDate = fixed.U16();
  CRC32 = fixed.U32();
  CompressedSize = fixed.U32();
  UncompressedSize = fixed.U32();
  FileNameLength = fixed.U16();
  ExtraFieldLength = fixed.U16();
  readVariableParts(stream, 0);
  if (!HasValidSignature()) throw EAbZipInvalid();
}

void TAbZipLocalFileHeader::WriteTo(runtime::TStream& stream) const {
  writeLE(stream, ExpectedSignature());
  writeLE(stream, VersionNeededToExtract);
  writeLE(stream, GeneralPurposeBitFlag);
  writeLE(stream, CompressionMethod);
  writeLE(stream, LastModFileTime);
  writeLE(stream, LastModFileDate);
  writeLE(stream, CRC32);
  writeLE(stream, CompressedSize);
  writeLE(stream, UncompressedSize);
  writeLE(stream, FileNameLength);
  writeLE(stream, ExtraFieldLength);
  writeNameAndExtra(stream);
}

void TAbZipDirectoryFileHeader::ReadFrom(runtime::TStream& stream) {
  TFixedPart<46> fixed(stream);
  FSignature = fixed.U32();
  VersionMadeBy = fixed.U16();
  VersionNeededToExtract = fixed.U16();
  GeneralPurposeBitFlag = fixed.U16();
  CompressionMethod = fixed.U16();
  LastModFileTime = fixed.U16();
  LastModFileDate = fixed.U16();
  CRC32 = fixed.U32();
  CompressedSize = fixed.U32();
  UncompressedSize = fixed.U32();
  FileNameLength = fixed.U16();
  ExtraFieldLength = fixed.U16();
  FileCommentLength = fixed.U16();
  DiskNumberStart = fixed.U16();
  InternalFileAttributes = fixed.U16();
  ExternalFileAttributes = fixed.U32();
  RelativeOffset = fixed.U32();
  readVariableParts(stream, FileCommentLength);
  if (!HasValidSignature()) throw EAbZipInvalid();
}

void TAbZipDirectoryFileHeader::WriteTo(runtime::TStream& stream) const {
  writeLE(stream, ExpectedSignature());
  writeLE(stream, VersionMadeBy);
  writeLE(stream, VersionNeededToExtract);
  writeLE(stream, GeneralPurposeBitFlag);
  writeLE(stream, CompressionMethod);
  writeLE(stream, LastModFileTime);
  writeLE(stream, LastModFileDate);
  writeLE(stream, CRC32);
  writeLE(stream, CompressedSize);
  writeLE(stream, UncompressedSize);
  writeLE(stream, FileNameLength);
  writeLE(stream, ExtraFieldLength);
  writeLE(stream, FileCommentLength);
  writeLE(stream, DiskNumberStart);
  writeLE(stream, InternalFileAttributes);
  writeLE(stream, ExternalFileAttributes);
  writeLE(stream, RelativeOffset);
  writeNameAndExtra(stream);
  writeBytes(stream, FileComment(), FileCommentLength);
}

void TAbZipDirectoryFileFooter::ReadFrom(runtime::TStream& stream) {
  FSignature = readLE<uint32_t>(stream);
  DiskNumber = readLE<uint16_t>(stream);
  StartDiskNumber = readLE<uint16_t>(stream);
  EntriesOnDisk = readLE<uint16_t>(stream);
  TotalEntries = readLE<uint16_t>(stream);
  DirectorySize = readLE<uint32_t>(stream);
  DirectoryOffset = readLE<uint32_t>(stream);
  ZipfileCommentLength = readLE<uint16_t>(stream);
  FZipfileComment = readBytes(stream, ZipfileCommentLength);
  if (!HasValidSignature()) throw EAbZipInvalid();
}

void TAbZipDirectoryFileFooter::WriteTo(runtime::TStream& stream) const {
  writeLE(stream, kAbZipEndCentralDirectorySignature);
  writeLE(stream, DiskNumber);
  writeLE(stream, StartDiskNumber);
  writeLE(stream, EntriesOnDisk);
  writeLE(stream, TotalEntries);
  writeLE(stream, DirectorySize);
  writeLE(stream, DirectoryOffset);
  writeLE(stream, ZipfileCommentLength);
  writeBytes(stream, FZipfileComment, ZipfileCommentLength);
}

void TAbZipDirectoryFileFooter::AssignComment(const std::string& text) {
  const TAbByteView comment = bytesUpToZero(text);
  FZipfileComment.assign(comment.begin(), comment.end());
  ZipfileCommentLength = static_cast<uint16_t>(FZipfileComment.size());
}

void TAbZipDataDescriptor::WriteTo(runtime::TStream& stream) const {
  writeLE(stream, CRC32);
  writeLE(stream, CompressedSize);
  writeLE(stream, UncompressedSize);
}

// ---- TAbZipItem ----------------------------------------------------------------------

std::string TAbZipItem::StoredName() const {
  // Names of any length are converted whole; nothing is cut. The OEM and ANSI code
  // pages agree on the ASCII range, so a name without a byte above it (asked for
  // several times per entry) needs no conversion and no second copy.
  std::string name = textUpToZero(FCentralRecord.FileName());
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80) return runtime::fs::OemToAnsi(name);
  return name;
}

// The name lives in the central record only (StoredName reads it from there); a
// second copy in the base item would cost every long name another allocation.
void TAbZipItem::SetStoredName(const std::string& value) {
  KeepLocalPath();
  FCentralRecord.AssignName(value);
}

void TAbZipItem::SetUnpackedSize(int32_t value) {
  TAbArchiveItem::SetUnpackedSize(value);
  FCentralRecord.UncompressedSize = static_cast<uint32_t>(value);
}

std::string TAbZipItem::ExtraData() const {
  return FCentralRecord.HasExtraField() ? textUpToZero(FCentralRecord.ExtraField()) : std::string();
}

void TAbZipItem::ReadCentral(runtime::TStream& stream) {
  FCentralRecord.ReadFrom(stream);
  // Time and date are not copied into the base item's values: every accessor of a ZIP
  // item answers from the record, and the copies would cost each item their block.
  DeriveLocalPathFromName();
  PendingChange = pcNone;
  Selected = false;
}

// ---- TAbZipArchive: construction -------------------------------------------------------

TAbZipArchive::TAbZipArchive(const std::string& fileName, uint16_t openMode) : TAbArchive(fileName, openMode) {
  initialiseZip();
}

TAbZipArchive::TAbZipArchive(runtime::TStream* stream, const std::string& archiveName)
    : TAbArchive(stream, archiveName) {
  initialiseZip();
}

void TAbZipArchive::initialiseZip() {
  FCompressionMethodToUse = 2;
  FDeflationOption = 1;
  SetStoreFlags(StoreFlags() | soStripDrive);
  FPasswordRetries = 3;
  SetTempDirectory(std::string());
  SetSpanLimit(0);
}

TAbZipArchive::~TAbZipArchive() = default;

// ---- Item routines ---------------------------------------------------------------------

void TAbZipArchive::ExtractEntry(int32_t index, const std::string& newName) {
  if (!ExtractHandler) throw EAbZipNoExtraction();
  ExtractHandler(*this, *Item(index), newName);
}

void TAbZipArchive::ExtractEntryToStream(int32_t index, runtime::TStream& stream) {
  if (!ExtractToStreamHandler) throw EAbZipNoExtraction();
  ExtractToStreamHandler(*this, *Item(index), stream);
}

void TAbZipArchive::TestEntry(int32_t index) {
  if (!TestHandler) throw EAbZipNoExtraction();
  TestHandler(*this, *Item(index));
}

// ---- Writing side (names only; archives are not written yet) ----------------------------

std::string TAbZipArchive::NormalizeName(const std::string& fileName) {
  SetStoreFlags(StoreFlags() | soStripDrive);
  std::string name = TAbArchive::NormalizeName(fileName);
  ToForwardSlashes(name);
  return name;
}

TAbArchiveItem* TAbZipArchive::NewItem(const std::string& fileName) {
  auto item = std::make_unique<TAbZipItem>();
  item->SetMethodCode(8);
  item->SetBitFlags(0);
  item->SetPackedSize(0);
  item->SetCrc(0);
  item->SetExtraData(std::string());
  item->SetHeaderOffset(0);
  item->SetLocalPath(runtime::fs::AnsiToOem(runtime::fs::ExpandFileName(fileName)));
  item->SetStoredName(runtime::fs::AnsiToOem(NormalizeName(fileName)));
  return item.release();
}

void TAbZipArchive::WriteArchive() {
  throw EAbException("Cannot write archive - writing ZIP archives is not supported");
}

// ---- Finding the end record --------------------------------------------------------------

int32_t TAbZipArchive::FindEndRecord(runtime::TStream& stream) {
  int32_t maxWindow = 65536;
  auto* span = dynamic_cast<TAbSpanStream*>(&stream);
  bool savedIgnore = false;
  if (span != nullptr) {
    const int32_t size = span->Size();
    if (size > 0 && size < maxWindow) maxWindow = size;
    savedIgnore = span->IgnoreSpanning();
    span->SetIgnoreSpanning(true);
  }
  const int32_t start = stream.Position();
  const int64_t size = stream.Size();

  // Quick check: an archive without a comment ends with its end record.
  if (size >= kEndRecordSize) {
    uint8_t last[kEndRecordSize];
    const int32_t at = stream.Seek(-kEndRecordSize, runtime::soEnd);
    if (readFully(stream, last, kEndRecordSize) == kEndRecordSize &&
        peekSignature(last) == kAbZipEndCentralDirectorySignature && last[20] == 0 && last[21] == 0) {
      return stream.Seek(at, runtime::soBeginning);
    }
  }

  // Windows grow from 512 bytes up to the maximum and walk back to the start of the
  // stream. Consecutive windows overlap by 21 bytes so that every position is a
  // complete candidate in some window, and a candidate whose comment would run past
  // the end of the stream is passed over for the ones below it.
  std::vector<uint8_t> window;
  int32_t w = 512;
  int64_t end = size;  // exclusive end of the next window
  for (;;) {
    int64_t p = end - w;
    bool lastWindow = false;
    if (p <= 0) {
      p = 0;
      lastWindow = true;
    }
    stream.Seek(static_cast<int32_t>(p), runtime::soBeginning);
    window.resize(static_cast<size_t>(w));
    const int32_t n = readFully(stream, window.data(), static_cast<int32_t>(std::min<int64_t>(w, end - p)));
    for (int32_t k = n - kEndRecordSize; k >= 0; --k) {
      if (peekSignature(&window[static_cast<size_t>(k)]) != kAbZipEndCentralDirectorySignature) continue;
      const int64_t commentLength = window[static_cast<size_t>(k) + 20] | window[static_cast<size_t>(k) + 21] << 8;
      if (commentLength <= size - (p + k + kEndRecordSize))
        return stream.Seek(static_cast<int32_t>(p + k), runtime::soBeginning);
    }
    if (lastWindow) break;
    end = p + kEndRecordSize - 1;
    if (w < maxWindow) w = std::min(w * 2, maxWindow);
  }
  stream.Seek(start, runtime::soBeginning);
  if (span != nullptr) span->SetIgnoreSpanning(savedIgnore);
  return -1;
}

int TAbZipArchive::ProbeZip(runtime::TStream& stream) {
  const int32_t saved = stream.Position();
  int result = kAbProbeUnknown;
  if (stream.Size() >= kEndRecordSize) {
    stream.Seek(0, runtime::soBeginning);
    uint8_t head[4] = {};
    readFully(stream, head, 4);
    const uint32_t signature = peekSignature(head);
    if (signature == kAbZipSpannedSetSignature || signature == kAbZipPossiblySpannedSignature) {
      result = kAbProbeSpannedZip;
    } else if (FindEndRecord(stream) != -1) {
      TAbZipDirectoryFileFooter footer;
      try {
        footer.ReadFrom(stream);
        result = kAbProbeZip;
      } catch (const EAbZipInvalid&) {
        result = kAbProbeUnknown;
      }
    }
  }
  stream.Seek(saved, runtime::soBeginning);
  return result;
}

int TAbZipArchive::ProbeSelfExtracting(runtime::TStream& stream) {
  const int32_t saved = stream.Position();
  stream.Seek(0, runtime::soBeginning);
  uint8_t head[4] = {};
  const int32_t n = readFully(stream, head, 4);
  stream.Seek(saved, runtime::soBeginning);
  const bool stub = n >= 2 && (head[0] | head[1] << 8) == kAbZipStubSignature;
  return stub && ProbeZip(stream) == kAbProbeZip ? kAbProbeSelfExtractingZip : kAbProbeUnknown;
}

// ---- Volumes ---------------------------------------------------------------------------

std::string TAbZipArchive::volumeName(int32_t diskIndex) const {
  std::string name = ArchivePath();
  if (FNumberedImages) {
    // The set was found by numbered names from the archive's own: NAME.ZIP is disk
    // 0 and NAME.Z01 ... hold the disks after it.
    if (diskIndex > 0) SpanNumberExtension(name, diskIndex);
  } else if (diskIndex != FLastDisk) {
    // The archive's own name holds the end record (the last disk), the disks before
    // it are NAME.Z01, NAME.Z02 ... (Info-ZIP and PKZIP split sets).
    SpanNumberExtension(name, diskIndex + 1);
  }
  return name;
}

void TAbZipArchive::openFixedImage(const std::string& name, int32_t diskIndex) {
  ReplaceStream(nullptr);
  auto stream = std::make_unique<TAbSpanStream>(name, SpanLimit(), mkFixed, runtime::fmOpenRead);
  RouteSpanStream(*stream);
  stream->SetImageIndex(std::max(diskIndex, 0));
  ReplaceStream(std::move(stream));
}

void TAbZipArchive::OpenVolume(int32_t diskIndex) {
  bool abort = false;
  std::string name = ArchivePath();
  if (FRemovableMedia) {
    if (diskIndex != -1) NeedDisk(static_cast<uint8_t>(diskIndex + 1), abort);
    if (abort) throw EAbUserAbort();
    ReplaceStream(nullptr);
    auto stream = std::make_unique<TAbSpanStream>(name, SpanLimit(), mkRemovable, runtime::fmOpenRead);
    TAbSpanStream& span = *stream;
    ReplaceStream(std::move(stream));
    if (FindEndRecord(span) == -1) {
      NeedLastDisk(abort);
      if (abort) throw EAbUserAbort();
    }
    RouteSpanStream(span);
    if (diskIndex >= 0) {
      span.SetImageIndex(diskIndex);
      FDiskIndex = static_cast<uint16_t>(diskIndex);
    }
    return;
  }

  if (diskIndex == -1) {
    if (Stream() != nullptr && FindEndRecord(*Stream()) != -1) return;
    if (OnRequestImage) {
      OnRequestImage(this, diskIndex, name, abort);
      if (abort) throw EAbUserAbort();
      openFixedImage(name, 0);
      return;
    }
    ReplaceStream(nullptr);
    FNumberedImages = true;
    for (int k = 1; k <= 99; ++k) {
      std::string candidate = ArchivePath();
      SpanNumberExtension(candidate, k);
      if (!runtime::fs::FileExists(candidate)) throw EAbFileNotFound();
      openFixedImage(candidate, k);
      if (FindEndRecord(*Stream()) != -1) return;
      ReplaceStream(nullptr);
    }
    throw EAbFileNotFound();
  }

  if (OnRequestImage) {
    OnRequestImage(this, diskIndex, name, abort);
    if (abort) throw EAbUserAbort();
  } else {
    name = volumeName(diskIndex);
    if (!runtime::fs::FileExists(name)) throw EAbFileNotFound();
  }
  openFixedImage(name, diskIndex);
  FDiskIndex = static_cast<uint16_t>(diskIndex);
}

void TAbZipArchive::NeedImage(TAbSpanStream& stream, int32_t imageNumber, std::string& imageName, bool& abort) {
  abort = false;
  if (stream.Direction() == sdReading) {
    if (stream.MediaKind() == mkRemovable) {
      NeedDisk(static_cast<uint8_t>(imageNumber), abort);
    } else if (OnRequestImage) {
      OnRequestImage(this, imageNumber, imageName, abort);
    } else if (FNumberedImages || IsSpanSet()) {
      // Past the last disk there is nothing left to read.
      if (FLastDisk >= 0 && imageNumber > FLastDisk) throw EAbFileNotFound();
      imageName = volumeName(imageNumber);
    } else {
      abort = !runtime::AskOkCancel(withNumber(MessageForCode(AbImageNumRequest), imageNumber),
                                    MessageForCode(AbImageFileName));
    }
    return;
  }
  if (stream.MediaKind() == mkRemovable) {
    NeedBlankDisk(abort);
    if (abort) return;
    char text[16];
    std::snprintf(text, sizeof text, "PKBACK# %03d", static_cast<int>(imageNumber - 1) % 1000);
    WriteVolumeLabel(text, DriveLetterOf(ArchivePath()));
  } else if (OnRequestImage) {
    OnRequestImage(this, imageNumber, imageName, abort);
  } else if (FNumberedImages) {
    SpanNumberExtension(imageName, imageNumber);
  }
}

void TAbZipArchive::NeedLastDisk(bool& abort) {
  abort = false;
  if (OnRequestLastDisk)
    OnRequestLastDisk(this, abort);
  else
    abort = !runtime::AskOkCancel(MessageForCode(AbLastDiskRequest), MessageForCode(AbDiskRequest));
}

void TAbZipArchive::NeedDisk(uint8_t diskNumber, bool& abort) {
  abort = false;
  if (OnRequestNthDisk)
    OnRequestNthDisk(this, diskNumber, abort);
  else
    abort = !runtime::AskOkCancel(withNumber(MessageForCode(AbDiskNumRequest), diskNumber),
                                  MessageForCode(AbDiskRequest));
}

void TAbZipArchive::NeedBlankDisk(bool& abort) {
  abort = false;
  SetIsSpanSet(true);
  if (OnBlankDiskNeeded)
    OnBlankDiskNeeded(this, abort);
  else
    abort = !runtime::AskOkCancel(MessageForCode(AbBlankDisk), MessageForCode(AbDiskRequest));
}

// ---- Reading the directory -----------------------------------------------------------------

void TAbZipArchive::ReadDirectory() {
  FNumberedImages = false;
  int32_t lowest = INT32_MAX;
  runtime::TStream* stream = Stream();
  if (stream == nullptr) throw EAbBadStream();
  if (stream->Size() == 0) return;

  stream->Seek(0, runtime::soBeginning);
  uint8_t head[4] = {};
  readFully(*stream, head, 4);
  const uint32_t signature = peekSignature(head);
  const bool startsWithPk = (signature & 0xFFFF) == kAbZipPkSignature;
  FHasStub = (signature & 0xFFFF) == kAbZipStubSignature;
  if (dynamic_cast<TAbSpanStream*>(stream) != nullptr) FRemovableMedia = IsRemovableDrive(ArchivePath());

  int32_t tail = -1;
  if (signature != kAbZipSpannedSetSignature && signature != kAbZipPossiblySpannedSignature)
    tail = FindEndRecord(*stream);
  if (tail == -1) {
    if (!startsWithPk) {
      SetState(stInvalid);
      throw EAbZipInvalid();
    }
    while (tail == -1) {
      OpenVolume(-1);
      tail = FindEndRecord(*Stream());
    }
    SetIsSpanSet(true);
  }

  stream = Stream();
  stream->Seek(tail, runtime::soBeginning);
  FEndRecord.ReadFrom(*stream);
  FDiskIndex = FEndRecord.DiskNumber;
  FLastDisk = FEndRecord.DiskNumber;
  if (FDiskIndex > 0) SetIsSpanSet(true);
  if (auto* span = dynamic_cast<TAbSpanStream*>(stream)) span->SetImageIndex(FDiskIndex);

  // The directory may begin on an earlier disk than the end record's.
  if (FEndRecord.StartDiskNumber > FEndRecord.DiskNumber) throw EAbZipInvalid();
  if (FEndRecord.StartDiskNumber != FEndRecord.DiskNumber) OpenVolume(FEndRecord.StartDiskNumber);

  stream = Stream();
  const int64_t offset = static_cast<int32_t>(FEndRecord.DirectoryOffset);
  const int64_t streamSize = stream->Size();
  if (IsSpanSet() && (offset < 0 || offset > streamSize)) throw EAbZipInvalid();
  stream->Seek(static_cast<int32_t>(std::clamp<int64_t>(offset, 0, streamSize)), runtime::soBeginning);

  // The bytes between the directory offset and the end record decide how many
  // entries there are, not the end record's counts.
  int64_t read = 0;
  const auto addItem = [&](runtime::TStream& source) {
    auto item = std::make_unique<TAbZipItem>();
    item->ReadCentral(source);
    if (FHasStub) lowest = std::min(lowest, item->HeaderOffset());
    item->PendingChange = pcNone;
    ItemList().Append(item.release());
    ++read;
    const int64_t percent = FEndRecord.TotalEntries == 0 ? 0 : read * 100 / FEndRecord.TotalEntries;
    bool abort = false;
    FireArchiveProgress(static_cast<uint8_t>(std::min<int64_t>(percent, 255)), abort);
    if (abort) {
      SetState(stInvalid);
      throw EAbUserAbort();
    }
  };

  // A directory on one disk is read through a read-ahead buffer: read field by
  // field from a file it costs a system call per field. Afterwards the stream stands
  // where reading it directly would have left it.
  if (!IsSpanSet() && stream->Position() < tail) {
    // The end record's count only sizes the list ahead (a central header takes at
    // least 46 bytes, which bounds what a damaged count can reserve).
    ItemList().Reserve(std::min<int64_t>(FEndRecord.TotalEntries, (tail - stream->Position()) / 46));
    TReadAhead reader(*stream);
    while (reader.Position() < tail) addItem(reader);
    stream->Seek(reader.Position(), runtime::soBeginning);
  }

  for (;;) {
    stream = Stream();
    if (auto* span = dynamic_cast<TAbSpanStream*>(stream); span != nullptr && IsSpanSet())
      FDiskIndex = static_cast<uint16_t>(span->ImageIndex());
    const bool onLastDisk = FDiskIndex == FLastDisk;
    const int32_t position = stream->Position();
    if (onLastDisk && position >= tail) break;
    if (!onLastDisk && position >= stream->Size()) {
      if (!IsSpanSet() || FDiskIndex > FLastDisk) throw EAbZipInvalid();
      OpenVolume(FDiskIndex + 1);
      continue;
    }
    addItem(*stream);
  }
  bool ignored = false;
  FireArchiveProgress(100, ignored);
  if (FHasStub) FStubLength = lowest;
  SetModified(false);
}
