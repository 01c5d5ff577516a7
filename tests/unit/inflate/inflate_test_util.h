// Test helpers for the inflate engine: a bit writer that builds Deflate streams by
// hand (fixed-code symbols included), streams that deliver short reads or count
// calls, a minimal ZIP reader that finds an entry's raw data in a fixture, and a
// one-call Inflate over memory.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AbDfBase.h"
#include "AbDfDec.h"
#include "runtime/streams.h"

namespace inflatetest {

// Writes bits least significant first, as RFC 1951 packs everything but Huffman codes.
class BitWriter {
public:
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (FBit == 0) FBytes.push_back(0);
      if ((value >> i) & 1) FBytes.back() |= static_cast<uint8_t>(1 << FBit);
      FBit = (FBit + 1) % 8;
    }
  }
  // Huffman codes go most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  void AlignToByte() { FBit = 0; }
  void Byte(uint8_t b) {
    AlignToByte();
    FBytes.push_back(b);
  }
  // A symbol of the fixed literal/length code (RFC 1951, 3.2.6).
  void FixedLiteral(int symbol) {
    if (symbol < 144) Code(0x30 + symbol, 8);
    else if (symbol < 256) Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) Code(symbol - 256, 7);
    else Code(0xC0 + symbol - 280, 8);
  }
  void FixedDistance(int symbol) { Code(symbol, 5); }
  // Block header: final flag then the 2-bit type.
  void Header(bool final, int type) {
    Bits(final ? 1 : 0, 1);
    Bits(type, 2);
  }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
  std::vector<uint8_t> FBytes;
  int FBit = 0;
};

// Delivers at most chunk bytes per Read, to prove nothing relies on full reads.
class ShortReadStream : public runtime::TStream {
public:
  ShortReadStream(std::vector<uint8_t> data, int32_t chunk) : FInner(std::move(data)), FChunk(chunk) {}
  int32_t Read(void* buffer, int32_t count) override {
    ++ReadCalls;
    return FInner.Read(buffer, count < FChunk ? count : FChunk);
  }
  int32_t Write(const void* buffer, int32_t count) override { return FInner.Write(buffer, count); }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override { return FInner.Seek(offset, origin); }
  int ReadCalls = 0;

private:
  runtime::TMemoryStream FInner;
  int32_t FChunk;
};

// Records the size of every Write.
class RecordingStream : public runtime::TMemoryStream {
public:
  int32_t Write(const void* buffer, int32_t count) override {
    WriteSizes.push_back(count);
    return runtime::TMemoryStream::Write(buffer, count);
  }
  std::vector<int32_t> WriteSizes;
};

struct InflateResult {
  uint32_t Checksum = 0;
  std::vector<uint8_t> Output;
  int32_t InputSize = 0;
  int32_t OutputSize = 0;
};

inline InflateResult InflateBytes(const std::vector<uint8_t>& compressed, uint32_t options = 15) {
  runtime::TMemoryStream source(compressed);
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetOptions(options);
  InflateResult result;
  result.Checksum = Inflate(&source, &destination, &helper);
  result.Output = destination.Bytes();
  result.InputSize = helper.InputSize();
  result.OutputSize = helper.OutputSize();
  return result;
}

// One entry of a ZIP fixture, located through the central directory.
struct ZipEntry {
  std::string Name;
  uint16_t Method = 0;
  uint16_t LocalFlags = 0;
  uint16_t LocalTime = 0;
  uint32_t Crc = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint32_t DataOffset = 0;
  // The value the decrypted header's last byte is compared with.
  uint32_t CheckValue() const { return (LocalFlags & 8) ? static_cast<uint32_t>(LocalTime) << 16 : Crc; }
};

inline uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

inline std::vector<ZipEntry> ReadZipEntries(const std::vector<uint8_t>& zip) {
  size_t end = zip.size() - 22;
  while (le32(zip, end) != 0x06054b50) --end;
  const uint32_t count = le16(zip, end + 10);
  size_t at = le32(zip, end + 16);
  std::vector<ZipEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    ZipEntry e;
    e.Method = static_cast<uint16_t>(le16(zip, at + 10));
    e.Crc = le32(zip, at + 16);
    e.CompressedSize = le32(zip, at + 20);
    e.UncompressedSize = le32(zip, at + 24);
    const uint32_t nameLength = le16(zip, at + 28);
    const uint32_t extraLength = le16(zip, at + 30);
    const uint32_t commentLength = le16(zip, at + 32);
    const uint32_t local = le32(zip, at + 42);
    e.Name.assign(reinterpret_cast<const char*>(&zip[at + 46]), nameLength);
    e.LocalFlags = static_cast<uint16_t>(le16(zip, local + 6));
    e.LocalTime = static_cast<uint16_t>(le16(zip, local + 10));
    e.DataOffset = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
    entries.push_back(e);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

inline std::vector<uint8_t> EntryData(const std::vector<uint8_t>& zip, const ZipEntry& e) {
  return {zip.begin() + e.DataOffset, zip.begin() + e.DataOffset + e.CompressedSize};
}

}  // namespace inflatetest
