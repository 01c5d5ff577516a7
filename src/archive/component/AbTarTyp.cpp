// Tar listing: walks the headers of the archive stream and stops at the first block
// that is not a header (the end blocks, or damage), so any input ends the walk.
#include "AbTarTyp.h"

#include <algorithm>
#include <cstring>

#include "AbBrowse.h"

namespace {

// Header fields sit at fixed offsets in each 512-byte block: the name at bytes 0 to 99, the size
// in octal at bytes 124 to 135.
constexpr int32_t kTarBlock = 512;
constexpr int kNameOffset = 0;
constexpr int kNameLength = 100;
constexpr int kSizeOffset = 124;
constexpr int kSizeLength = 12;

[[noreturn]] void throwUnsupported() { throw EAbException(MessageForCode(AbNoExtractionMethod)); }

}  // namespace

int64_t ParseTarOctal(const uint8_t* field, int32_t length) {
  int32_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  int64_t value = 0;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    value = value * 8 + (field[i] - '0');
    // The cap keeps value * 8 from overflowing int64 on long fields; a 12-byte size field never
    // reaches it.
    if (value > INT64_C(0x7FFFFFFFFFFF)) break;  // far beyond any 32-bit archive
  }
  return value;
}

TAbArchiveItem* TAbTarArchive::NewItem(const std::string& fileName) {
  auto* item = new TAbArchiveItem;
  item->SetStoredName(fileName);
  return item;
}

void TAbTarArchive::ExtractEntry(int32_t, const std::string&) { throwUnsupported(); }
void TAbTarArchive::ExtractEntryToStream(int32_t, runtime::TStream&) { throwUnsupported(); }
void TAbTarArchive::TestEntry(int32_t) { throwUnsupported(); }
void TAbTarArchive::WriteArchive() { throwUnsupported(); }

void TAbTarArchive::ReadDirectory() {
  runtime::TStream& stream = *Stream();
  const int64_t size = stream.Size();
  int64_t position = 0;
  uint8_t block[kTarBlock];
  // Only whole blocks are read, so a partial block at the end stops the walk.
  while (position + kTarBlock <= size) {
    stream.Seek(static_cast<int32_t>(position), runtime::soBeginning);
    if (stream.Read(block, kTarBlock) != kTarBlock || !IsTarHeaderBlock(block, kTarBlock)) break;
    // The name ends at the first zero byte within its 100 bytes, or takes all 100 when there is
    // none; nameEnd - block equals the length only because the name starts at offset 0.
    const auto* nameEnd = static_cast<const uint8_t*>(std::memchr(block + kNameOffset, 0, kNameLength));
    const std::string name(reinterpret_cast<const char*>(block + kNameOffset),
                           nameEnd ? static_cast<size_t>(nameEnd - block) : kNameLength);
    const int64_t entrySize = ParseTarOctal(block + kSizeOffset, kSizeLength);
    TAbArchiveItem* item = NewItem(name);
    // Sizes above INT32_MAX are clamped, because the item stores 32-bit sizes.
    item->SetUnpackedSize(static_cast<int32_t>(std::min<int64_t>(entrySize, INT32_MAX)));
    item->SetPackedSize(item->UnpackedSize());
    item->PendingChange = pcNone;
    ItemList().Append(item);
    // Skips the header and the data rounded up to whole blocks: a 1000-byte entry advances 512 +
    // 1024 = 1536 bytes, and an empty one 512.
    position += kTarBlock + (entrySize + kTarBlock - 1) / kTarBlock * kTarBlock;
  }
}
