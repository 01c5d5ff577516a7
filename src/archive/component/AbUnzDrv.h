// ---- Item extraction driver ---------------------------------------------------------
// Turns one entry of an open ZIP archive into bytes: to a file under the archive's
// base directory, into a caller's stream, or into a discard stream that keeps only
// the last 33 KiB so that every check (password, CRC-32) runs without writing. The
// core reads the local header, picks the decoder by method (stored copy, Inflate for
// 8 and 9, the legacy decoders for the rest), runs the traditional-encryption
// password retries and compares the CRC-32 of what came out with the entry's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AbZipTyp.h"
#include "runtime/streams.h"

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

  int32_t BufferSize() const { return static_cast<int32_t>(FBuffer.size()); }

private:
  std::vector<uint8_t> FBuffer;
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
