// Turning one ZIP entry into bytes. This unit holds the decoders for the methods
// that predate Deflate (TAbUnzipHelper: 1 shrunk, 2 to 5 reduced, 6 imploded); the
// extraction driver that picks a decoder per entry builds on it.
//
// The legacy decoders pull input in 4 KiB blocks (decrypted block by block when the
// entry is encrypted) and push output through a 32 KiB buffer, with one CRC update and
// one progress check per block handed on. Reduce and implode copy from their own
// earlier output; they keep it in memory and pass everything on through a
// TabSlidingWindowStream, so the output stream sees the same chunked writes as a
// decoder that reads each copied byte back through the window.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AbDfBase.h"
#include "AbZipCry.h"
#include "AbZipTyp.h"
#include "runtime/streams.h"

class TabSlidingWindowStream;

// ---- Legacy decoders ---------------------------------------------------------------

// Progress of the entry being decoded: (percent 0 to 100, var abort).
using TAbUnzipProgressEvent = std::function<void(uint8_t Percent, bool& Abort)>;
// Spanned entries: puts the stream of disk diskIndex in place of stream (the
// archive's OpenVolume); abort true refuses the disk.
using TAbUnzipVolumeRequest = std::function<void(int32_t DiskIndex, runtime::TStream*& Stream, bool& Abort)>;

class TAbUnzipHelper {
public:
  // Compressed bytes are read from archiveStream's current position; decoder, when
  // given, decrypts them (the helper checks its header first). Neither stream nor the
  // decoder is owned.
  TAbUnzipHelper(runtime::TStream& archiveStream, TAbZDecoder* decoder, runtime::TStream& outStream);
  virtual ~TAbUnzipHelper();
  TAbUnzipHelper(const TAbUnzipHelper&) = delete;
  TAbUnzipHelper& operator=(const TAbUnzipHelper&) = delete;

  // Decodes the whole entry into the output stream and returns the CRC-32 of every
  // byte produced. Runs once per helper.
  uint32_t DecodeAll();

  // The entry's parameters, set by the driver before DecodeAll.
  void SetUncompressedSize(int32_t value) { FUncompressedSize = value; }
  void SetCompressedSize(int32_t value) { FCompressedSize = value; }  // encryption header included
  void SetCompressionMethod(uint8_t value) { FCompressionMethod = value; }
  void SetDictionarySize(uint8_t value) { FDictionarySize = value; }  // 1: 4 KiB, 2: 8 KiB
  void SetShannonFanoTreeCount(uint8_t value) { FShannonFanoTreeCount = value; }  // 2 or 3
  void SetOnProgress(TAbUnzipProgressEvent handler) { FOnProgress = std::move(handler); }
  // Spanned sets: where the entry continues when a disk's stream ends.
  void SetSpanned(bool value) { FSpanned = value; }
  void SetArchiveName(std::string value) { FArchiveName = std::move(value); }
  void SetCurrentDisk(uint16_t value) { FCurrentDisk = value; }
  void SetOpenMode(int16_t value) { FOpenMode = value; }
  void SetOnRequestVolume(TAbUnzipVolumeRequest handler) { FOnRequestVolume = std::move(handler); }
  // The slow reference behaviour: take the input one byte and one bit at a time,
  // find each Shannon-Fano symbol by walking the sorted code list, flush at every
  // flush point and read each copied byte back through the window stream. Output,
  // progress and errors are the same either way; tests, fuzzers and benchmarks
  // compare the two.
  void SetReferenceDecoding(bool value) { FReferenceDecoding = value; }

  int32_t UncompressedSize() const { return FUncompressedSize; }
  int32_t CompressedSize() const { return FCompressedSize; }
  uint16_t CurrentDisk() const { return FCurrentDisk; }
  // The stream the entry ended on (another disk's after a disk change).
  runtime::TStream& ArchiveStream() const { return *FArchiveStream; }

protected:
  // Calls the progress handler when there is one and the percentage changed.
  virtual void ReportProgress(uint8_t percent, bool& abort);

private:
  static constexpr int32_t kOutBufferSize = 32768;
  static constexpr int32_t kInBufferSize = 4096;

  void FillInput();
  void LoadNextByte();
  uint32_t GetBits(int n);
  uint32_t GetBitsSlow(int n);
  uint32_t GetBitsByByte(int n);
  uint64_t PeekBits() const;
  void ToByteState();
  void FromByteState();
  void PutByte(uint8_t value);
  void PutBytes(const uint8_t* bytes, int32_t count);
  void FlushOutput();
  void UpdatePercent();
  void SendProgress();
  void WritePending();
  void FinishOutput(TabSlidingWindowStream* window);
  void CopyFromOutput(int64_t source, int32_t length);
  void CopyMatch(int64_t source, int32_t length);
  void CopyInRing(int64_t at, int64_t source, int64_t length);
  int32_t CopyQuietRun(int64_t& source, int32_t left);

  void Unshrink();
  void Unreduce();
  void Explode();

  struct TShannonFanoTree;
  void ReadShannonFanoTree(TShannonFanoTree& tree, int32_t count);
  uint32_t DecodeSymbol(const TShannonFanoTree& tree);
  uint32_t DecodeSymbolByBit(const TShannonFanoTree& tree);
  uint32_t DecodeSymbolByEntries(const TShannonFanoTree& tree);

  runtime::TStream* FOutWriter = nullptr;
  runtime::TStream& FOutStream;
  int32_t FUncompressedSize = 0;
  uint32_t FCrc = 0xFFFFFFFF;
  int32_t FCompressedSize;
  uint8_t FCompressionMethod = 8;
  TAbZDecoder* FDecoder;
  uint8_t FDictionarySize = 0;
  uint8_t FShannonFanoTreeCount = 0;
  TAbUnzipProgressEvent FOnProgress;
  uint8_t FCurrentProgress = 0;
  bool FSpanned = false;
  std::string FArchiveName;
  TAbUnzipVolumeRequest FOnRequestVolume;
  uint16_t FCurrentDisk = 0;
  int16_t FOpenMode = 0;

  // Output. FProduced counts every byte made; FBytesSent is what a decoder flushing
  // at each flush point would have handed on so far (progress follows it); FWritten
  // is what really went to the writer. The ring keeps the bytes between FWritten and
  // FProduced plus enough history for the longest copy distance.
  TAbDfScratch FRing;  // kept between entries: see TAbDfScratch
  int64_t FProduced = 0;
  int64_t FBytesSent = 0;
  int64_t FWritten = 0;
  bool FWindowed = false;
  bool FReferenceDecoding = false;
  int64_t FPercentLimit = 0;  // the bytes handed on at which FPercent must be worked out again
  uint8_t FPercent = 0;
  bool FReportsMatter = true;

  // Input. Two views of the same reader: the byte view (the next byte's 1-based
  // index, the current byte and its bits left) that takes one byte at a time and
  // knows how to go on past the end of the input, and the bit view (bits taken from
  // the current block) that serves whole words while the block lasts. The bit view
  // is the live one except after the end of the input and in reference decoding,
  // where FInBits stays 0 so that every read goes the byte way.
  static constexpr int32_t kInPadding = 8;  // a word may be loaded from the last byte
  uint8_t FInBuffer[kInBufferSize + kInPadding] = {};
  int32_t FInPos = kInBufferSize + 1;
  int32_t FInCount = 0;
  int32_t FInLeft = 0;
  bool FInEof = false;
  uint8_t FCurByte = 0;
  int FBitsLeft = 0;
  int32_t FBitPos = 0;  // bits of the current block already taken
  int32_t FInBits = 0;  // bits in the current block; 0 while the byte view is live
  bool FByteView = false;
  runtime::TStream* FArchiveStream;
};

// ---- Item extraction driver ---------------------------------------------------------
// Turns one entry of an open ZIP archive into bytes: to a file under the archive's
// base directory, into a caller's stream, or into a discard stream that keeps only
// the last 33 KiB so that every check (password, CRC-32) runs without writing. The
// core reads the local header, picks the decoder by method (stored copy, Inflate for
// 8 and 9, the legacy decoders for the rest), runs the traditional-encryption
// password retries and compares the CRC-32 of what came out with the entry's.

// The highest "version needed to extract" an entry may ask for: 2.1, the version of
// Deflate64 (7-Zip marks every Deflate64 entry with it).
constexpr uint8_t kAbHighestNeededVersion = 21;

// A stream that remembers only the last bytes written, in a ring of 33,792 bytes
// (32 KiB plus 1 KiB), while its size and position count every byte. Reads and seeks
// are served from the ring and fail outside it.
class TAbBitBucketStream : public runtime::TStream {
public:
  // bufferSize 0 selects 32 KiB.
  explicit TAbBitBucketStream(int32_t bufferSize = 0);

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override;
  int32_t Size() override { return FSize; }

  int32_t BufferSize() const { return FBufferSize; }

private:
  // Left uninitialised: only bytes written are ever read back, and a test of many
  // small items would otherwise clear 33 KiB for each.
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FBufferSize;
  int32_t FSize = 0;
  int32_t FPosition = 0;
};

// The three item routines the unzipper component installs into a ZIP archive.
void ExtractZipItemToStream(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream* stream);
void ExtractZipItemToFile(TAbZipArchive& archive, TAbZipItem& item, const std::string& name);
void CheckZipItem(TAbZipArchive& archive, TAbZipItem& item);

// The parts of the core, each returning the (complemented) CRC-32 of what it wrote.
uint32_t CopyStoredData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue);
uint32_t InflateItemData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue);
uint32_t DecodeLegacyData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue);

// Asks the archive's OnNeedPassword handler for a password; an empty answer sets
// abort. Without a handler nothing changes.
void RequestNewPassword(TAbZipArchive& archive, bool& abort);
// Asks once when the archive has no password (counting the request); still none
// afterwards is EAbZipInvalidPassword.
void EnsurePassword(TAbZipArchive& archive, int32_t& counter, bool& abort);
