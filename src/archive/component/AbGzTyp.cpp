// Gzip member header reading (RFC 1952, section 2.3): the optional extra field, name,
// comment and header CRC are skipped, each bounded by the bytes present.
#include "AbGzTyp.h"

#include <cstdint>

namespace {

// Flag bits of the FLG byte, the fourth byte of the member header.
constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;

bool readByte(runtime::TStream& stream, uint8_t& value) { return stream.Read(&value, 1) == 1; }

// Reads up to and including the terminating zero byte, which is never appended to text; a null
// text discards the bytes, and false means the stream ended before the terminator.
bool skipZeroTerminated(runtime::TStream& stream, std::string* text) {
  uint8_t c = 0;
  for (;;) {
    if (!readByte(stream, c)) return false;
    if (c == 0) return true;
    if (text) text->push_back(static_cast<char>(c));
  }
}

[[noreturn]] void throwUnsupported() { throw EAbException(MessageForCode(AbNoExtractionMethod)); }

}  // namespace

bool SkipGzipHeader(runtime::TStream& stream, std::string* storedName) {
  uint8_t fixed[10];
  // The fixed part is ten bytes: ID1, ID2, method, flags, four bytes of modification time, extra
  // flags and operating system.
  if (stream.Read(fixed, 10) != 10) return false;
  if (fixed[0] != kAbGzipId1 || fixed[1] != kAbGzipId2 || fixed[2] != kAbGzipDeflate) return false;
  const uint8_t flags = fixed[3];
  if (flags & kFlagExtra) {
    uint8_t length[2];
    if (stream.Read(length, 2) != 2) return false;
    // XLEN is little-endian, so bytes 05 01 give 261 extra bytes to skip.
    const int32_t extra = length[0] | (length[1] << 8);
    const int32_t here = stream.Position();
    // The skip must land exactly and stay inside the file: at position 12 with XLEN 5 in a 15-byte
    // file the target 17 lies past the end and the header is rejected.
    if (stream.Seek(here + extra, runtime::soBeginning) != here + extra || here + extra > stream.Size()) return false;
  }
  if ((flags & kFlagName) && !skipZeroTerminated(stream, storedName)) return false;
  if ((flags & kFlagComment) && !skipZeroTerminated(stream, nullptr)) return false;
  // The two CRC16 bytes are only consumed, not checked.
  if (flags & kFlagHeaderCrc) {
    uint8_t crc[2];
    if (stream.Read(crc, 2) != 2) return false;
  }
  return true;
}

TAbArchiveItem* TAbGzipArchive::NewItem(const std::string& fileName) {
  auto* item = new TAbArchiveItem;
  item->SetStoredName(fileName);
  return item;
}

void TAbGzipArchive::ExtractEntry(int32_t, const std::string&) { throwUnsupported(); }
void TAbGzipArchive::ExtractEntryToStream(int32_t, runtime::TStream&) { throwUnsupported(); }
void TAbGzipArchive::TestEntry(int32_t) { throwUnsupported(); }
void TAbGzipArchive::WriteArchive() { throwUnsupported(); }

void TAbGzipArchive::ReadDirectory() {
  runtime::TStream& stream = *Stream();
  // The header is always read from the start of the file, so only the first member is listed.
  stream.Seek(0, runtime::soBeginning);
  std::string name;
  if (!SkipGzipHeader(stream, &name)) throw EAbGzipInvalid();
  TAbArchiveItem* item = NewItem(name);
  // The packed size is every byte after the header, so it includes the 8-byte CRC32 and ISIZE
  // trailer.
  item->SetPackedSize(stream.Size() - stream.Position());
  item->PendingChange = pcNone;
  ItemList().Append(item);
}
