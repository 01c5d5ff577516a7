// The item extraction driver. Every object made for one item (file, decrypting
// stream, decoder, inflate settings, local header, bit bucket) belongs to the call
// and is released before it returns, on failure too; nothing is kept between items.
#include "AbUnzDrv.h"

#include <algorithm>
#include <cstring>

#include "AbDfBase.h"
#include "AbDfCryS.h"
#include "AbDfDec.h"
#include "AbSpanSt.h"
#include "AbUnzPrc.h"
#include "AbUtils.h"
#include "AbZipCry.h"
#include "runtime/file_system.h"

namespace {

// The ring of the bit bucket: the buffer asked for plus 1 KiB of slack.
constexpr int32_t kBitBucketDefault = 32 * 1024;
constexpr int32_t kBitBucketSlack = 1024;
// Stored data is copied in pieces of this size, the CRC updated over each.
constexpr int32_t kStoredChunk = 1024;
// Bit 3 of the general purpose flag: CRC and sizes follow the data.
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint8_t kMethodStored = 0;
constexpr uint8_t kMethodDeflated = 8;
constexpr uint8_t kMethodDeflate64 = 9;

// done * 100 / total, rounded to the nearest integer, ties to even.
uint8_t storedPercent(int64_t done, int64_t total) {
  if (total <= 0) return 100;
  const int64_t scaled = done * 100;
  int64_t q = scaled / total;
  const int64_t twiceRest = (scaled % total) * 2;
  if (twiceRest > total || (twiceRest == total && (q & 1) != 0)) ++q;
  return static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 255));
}

// The check byte of the encryption header comes from the local modification time
// when CRC and sizes follow the data (the writer did not know the CRC yet).
uint32_t checkValueOf(const TAbZipLocalFileHeader& local, const TAbZipItem& item) {
  if (local.GeneralPurposeBitFlag & kFlagDataDescriptor) return static_cast<uint32_t>(local.LastModFileTime) << 16;
  return item.Crc();
}

// The archive's UnpackProgress: the item's percentage to its events, and an abort
// answer turned into the exception that stops Inflate early.
TAbPercentStepEvent unpackProgressOf(TAbZipArchive& archive) {
  return [&archive](int32_t percent) {
    bool abort = false;
    archive.FireProgress(static_cast<uint8_t>(std::clamp(percent, 0, 255)), abort);
    if (abort) throw EAbAbortProgress(MessageForCode(AbUserAbort));
  };
}

// Puts the archive on the disk that holds the item. A set's stream may have moved
// on to a later image by itself while reading the previous item, so the image it
// stands on is compared as well as the archive's disk number.
void changeDisk(TAbZipArchive& archive, const TAbZipItem& item) {
  if (!archive.IsSpanSet()) return;
  auto* span = dynamic_cast<TAbSpanStream*>(archive.Stream());
  if (item.StartDisk() == archive.DiskIndex() && (span == nullptr || span->ImageIndex() == item.StartDisk()))
    return;
  if (span == nullptr) throw EAbZipBadSpanStream();
  archive.OpenVolume(item.StartDisk());
}

// Reads count bytes unless the stream ends first (a set's stream moves on to the next
// image between two reads); returns the number read.
int32_t readUpTo(runtime::TStream& stream, uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    const int32_t n = stream.Read(buffer + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// Reads the local header at the stream's position and leaves the stream after its
// extra field. The record is fetched in two reads (the fixed part, then name and
// extra field) and parsed from memory: one read per field costs a system call each
// on an archive file, which dominates archives of many small entries.
void readLocalHeader(runtime::TStream& source, TAbZipLocalFileHeader& local) {
  constexpr int32_t kFixedPart = 30;
  std::vector<uint8_t> record(kFixedPart);
  int32_t size = readUpTo(source, record.data(), kFixedPart);
  if (size == kFixedPart) {
    const int32_t variable = (record[26] | record[27] << 8) + (record[28] | record[29] << 8);
    record.resize(static_cast<size_t>(kFixedPart + variable));
    size += readUpTo(source, record.data() + kFixedPart, variable);
  }
  runtime::TReadOnlyMemoryStream memory(record.data(), size);
  local.ReadFrom(memory);
}

void checkVersion(const TAbZipItem& item) {
  if ((item.NeededVersion() & 0xFF) > kAbHighestNeededVersion) throw EAbZipVersion();
}

// Text up to the first zero byte, as the item compares its stored strings.
std::string textOf(const std::vector<uint8_t>& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

void compareLocalHeader(const TAbZipLocalFileHeader& local, const TAbZipItem& item) {
  const TAbZipDirectoryFileHeader& central = item.CentralRecord();
  if (local.VersionNeededToExtract != item.NeededVersion()) throw EAbZipInvalidLFH();
  if (local.GeneralPurposeBitFlag != item.BitFlags()) throw EAbZipInvalidLFH();
  if (local.LastModFileTime != item.ModTime()) throw EAbZipInvalidLFH();
  if (local.LastModFileDate != item.ModDate()) throw EAbZipInvalidLFH();
  if ((local.GeneralPurposeBitFlag & kFlagDataDescriptor) == 0) {
    if (local.CRC32 != central.CRC32) throw EAbZipInvalidLFH();
    if (local.CompressedSize != central.CompressedSize) throw EAbZipInvalidLFH();
    if (local.UncompressedSize != central.UncompressedSize) throw EAbZipInvalidLFH();
  }
  if (textOf(local.FileName()) != textOf(central.FileName())) throw EAbZipInvalidLFH();
  // The extra fields are not compared: the format lets a writer put different extra
  // data in the two headers, and Info-ZIP always does (its time stamps), so the
  // comparison would reject every entry such a writer made.
}

}  // namespace

// ---- TAbBitBucketStream -------------------------------------------------------------

TAbBitBucketStream::TAbBitBucketStream(int32_t bufferSize)
    : FBuffer(static_cast<size_t>((bufferSize > 0 ? bufferSize : kBitBucketDefault) + kBitBucketSlack)) {}

int32_t TAbBitBucketStream::Write(const void* buffer, int32_t count) {
  const int32_t ring = BufferSize();
  if (count > ring) throw EAbBBSWriteTooManyBytes(count);
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const int32_t at = FPosition % ring;
  const int32_t first = std::min(count, ring - at);
  std::memcpy(FBuffer.data() + at, bytes, static_cast<size_t>(first));
  std::memcpy(FBuffer.data(), bytes + first, static_cast<size_t>(count - first));
  FPosition += count;
  FSize = std::max(FSize, FPosition);
  return count;
}

int32_t TAbBitBucketStream::Read(void* buffer, int32_t count) {
  const int32_t ring = BufferSize();
  if (count > ring) throw EAbBBSReadTooManyBytes(count);
  const int32_t available = std::min(count, FSize - FPosition);
  if (available <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int32_t at = FPosition % ring;
  const int32_t first = std::min(available, ring - at);
  std::memcpy(bytes, FBuffer.data() + at, static_cast<size_t>(first));
  std::memcpy(bytes + first, FBuffer.data(), static_cast<size_t>(available - first));
  FPosition += available;
  return available;
}

int32_t TAbBitBucketStream::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  int64_t target = 0;
  switch (origin) {
    case runtime::soBeginning:
      target = offset;
      break;
    case runtime::soCurrent:
      target = static_cast<int64_t>(FPosition) + offset;
      break;
    case runtime::soEnd:
      target = static_cast<int64_t>(FSize) + offset;
      break;
    default:
      throw EAbBBSInvalidOrigin();
  }
  // Only what the ring still holds can be stood on again; the position of a seek
  // that does not move is always valid.
  if (target != FPosition && (target <= static_cast<int64_t>(FSize) - BufferSize() || target > FSize))
    throw EAbBBSSeekOutsideBuffer();
  FPosition = static_cast<int32_t>(target);
  return FPosition;
}

// ---- Passwords ----------------------------------------------------------------------

void RequestNewPassword(TAbZipArchive& archive, bool& abort) {
  abort = false;
  if (!archive.OnNeedPassword) return;
  std::string answer;
  archive.OnNeedPassword(&archive, answer);
  if (answer.empty())
    abort = true;
  else
    archive.SetPassword(answer);
}

void EnsurePassword(TAbZipArchive& archive, int32_t& counter, bool& abort) {
  if (archive.Password().empty()) {
    RequestNewPassword(archive, abort);
    ++counter;
  }
  if (archive.Password().empty()) throw EAbZipInvalidPassword();
}

// ---- Decoders -----------------------------------------------------------------------

uint32_t CopyStoredData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  const int32_t total = item.UnpackedSize();
  int32_t remaining = total;
  int32_t done = 0;
  uint8_t lastPercent = 0;
  uint8_t percent = 0;
  bool abort = false;
  uint32_t crc = 0xFFFFFFFF;
  const TAbProgressCallback& progress = archive.ProgressRoute();
  std::unique_ptr<TAbDfDecryptStream> decrypt;
  try {
    runtime::TStream* source = archive.Stream();
    if (item.Encrypted()) {
      int32_t counter = 0;
      EnsurePassword(archive, counter, abort);
      decrypt = std::make_unique<TAbDfDecryptStream>(archive.Stream(), archive.Password(), checkValue);
      bool verified = false;
      while (!abort && !(verified = decrypt->CheckHeader()) && counter < archive.PasswordRetries()) {
        RequestNewPassword(archive, abort);
        if (abort) throw EAbUserAbort();
        decrypt = std::make_unique<TAbDfDecryptStream>(archive.Stream(), archive.Password(), checkValue);
        ++counter;
      }
      if (!verified) throw EAbZipInvalidPassword();
      source = decrypt.get();
    }
    uint8_t buffer[kStoredChunk];
    int32_t lastRead = 1;
    while (lastRead > 0 && done < total && !abort) {
      lastRead = source->Read(buffer, std::min(kStoredChunk, remaining));
      if (lastRead <= 0) break;
      done += lastRead;
      remaining -= lastRead;
      if (progress) {
        percent = storedPercent(done, total);
        if (percent != lastPercent) {
          progress(percent, abort);
          lastPercent = percent;
        }
      }
      crc = Crc32Update(crc, buffer, lastRead);
      out.WriteBuffer(buffer, lastRead);
    }
    if (percent < 100 && progress) progress(100, abort);
  } catch (const EAbUserAbort&) {
    abort = true;
  }
  if (abort) throw EAbUserAbort();
  return ~crc;
}

uint32_t InflateItemData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  TAbDeflateHelper helper;
  uint32_t options = helper.Options();
  if (dynamic_cast<TAbBitBucketStream*>(&out) != nullptr) options |= dfoTestOnly;
  if (item.MethodCode() == kMethodDeflate64) options |= dfoDeflate64;
  helper.SetOptions(options);
  helper.SetSourceSize(item.PackedSize());
  helper.SetOnPercentStep(unpackProgressOf(archive));

  if (!item.Encrypted()) return Inflate(archive.Stream(), &out, &helper);

  int32_t counter = 0;
  bool abort = false;
  EnsurePassword(archive, counter, abort);
  helper.SetPassphrase(archive.Password());
  helper.SetHeaderCheckValue(static_cast<int32_t>(checkValue));
  do {
    try {
      return Inflate(archive.Stream(), &out, &helper);
    } catch (const EAbInflatePasswordError&) {
      RequestNewPassword(archive, abort);
      if (abort) throw EAbUserAbort();
      ++counter;
      helper.SetPassphrase(archive.Password());
      if (counter > archive.PasswordRetries()) throw EAbZipInvalidPassword();
    }
  } while (counter < archive.PasswordRetries());
  throw EAbZipInvalidPassword();
}

uint32_t DecodeLegacyData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  std::unique_ptr<TAbZDecoder> decoder;
  if (item.Encrypted()) {
    decoder = std::make_unique<TAbZDecoder>(archive.Password(), true, checkValue, *archive.Stream());
    if (archive.OnNeedPassword) {
      decoder->SetOnNeedPassword([&archive](TAbZDecoder& sender, std::string& newPassword) {
        archive.OnNeedPassword(&sender, newPassword);
      });
    }
    decoder->SetPassword(archive.Password());
    decoder->SetAttempts(archive.PasswordRetries());
  }
  TAbUnzipHelper helper(*archive.Stream(), decoder.get(), out);
  helper.SetDictionarySize(item.ImplodeDictionary());
  helper.SetCompressedSize(item.PackedSize());
  helper.SetUncompressedSize(item.UnpackedSize());
  helper.SetCompressionMethod(item.MethodCode());
  helper.SetShannonFanoTreeCount(item.ImplodeTrees());
  const TAbProgressCallback progress = archive.ProgressRoute();
  if (progress) helper.SetOnProgress([progress](uint8_t percent, bool& abort) { progress(percent, abort); });
  if (archive.IsSpanSet()) {
    helper.SetArchiveName(archive.ArchivePath());
    helper.SetCurrentDisk(archive.DiskIndex());
    helper.SetSpanned(true);
    helper.SetOpenMode(static_cast<int16_t>(archive.OpenMode()));
    helper.SetOnRequestVolume([&archive](int32_t diskIndex, runtime::TStream*& stream, bool& abort) {
      abort = false;
      archive.OpenVolume(diskIndex);
      stream = archive.Stream();
    });
  }
  return helper.DecodeAll();
}

// ---- Entry points -------------------------------------------------------------------

void ExtractZipItemToStream(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream* stream) {
  if (stream == nullptr) throw EAbBadStream();
  checkVersion(item);
  changeDisk(archive, item);

  runtime::TStream& source = *archive.Stream();
  source.Seek(item.HeaderOffset(), runtime::soBeginning);
  TAbZipLocalFileHeader local;
  readLocalHeader(source, local);
  const uint32_t checkValue = checkValueOf(local, item);

  uint32_t crc = 0;
  switch (local.MethodCode()) {
    case kMethodStored:
      crc = CopyStoredData(archive, item, *stream, checkValue);
      break;
    case kMethodDeflated:
    case kMethodDeflate64:
      crc = InflateItemData(archive, item, *stream, checkValue);
      break;
    default:
      crc = DecodeLegacyData(archive, item, *stream, checkValue);
      break;
  }

  if (crc != item.Crc()) {
    if (!archive.OnProcessItemFailure) throw EAbZipBadCRC();
    archive.OnProcessItemFailure(&archive, &item, ptExtract, ecArchive, AbZipBadCRC);
  }
}

void ExtractZipItemToFile(TAbZipArchive& archive, TAbZipItem& item, const std::string& name) {
  std::string target = name;
  if (!ResolveExtractTarget(archive.BaseDirectory(), target, archive.ExtractOptions(), archive.OnConfirmOverwrite))
    return;
  auto file = std::make_unique<runtime::TFileStream>(target, runtime::fmCreate);
  try {
    ExtractZipItemToStream(archive, item, file.get());
    ApplyDosDateTime(*file, MakeDosDateTime(item.ModDate(), item.ModTime()));
    WriteFileAttributes(target, item.HostAttributes());
    file.reset();
  } catch (...) {
    file.reset();
    try {
      throw;
    } catch (const EAbUserAbort&) {
      archive.MarkInvalid();
    } catch (...) {
    }
    if (runtime::fs::FileExists(target)) runtime::fs::DeleteFile(target);
    throw;
  }
}

void CheckZipItem(TAbZipArchive& archive, TAbZipItem& item) {
  checkVersion(item);
  changeDisk(archive, item);
  TAbBitBucketStream bitBucket(0);
  TAbZipLocalFileHeader local;
  runtime::TStream& source = *archive.Stream();
  source.Seek(item.HeaderOffset(), runtime::soBeginning);
  readLocalHeader(source, local);
  source.Seek(item.HeaderOffset(), runtime::soBeginning);
  compareLocalHeader(local, item);
  ExtractZipItemToStream(archive, item, &bitBucket);
}
