// Small tools for the legacy decoder tests: a bit writer for hand-made compressed
// streams (least significant bit first, as the legacy methods pack them), a reader of
// a ZIP's central directory that finds each entry's compressed bytes without the
// archive model, the traditional PKWARE encryption for making encrypted inputs, and
// streams that record or refuse what is done to them.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "AbUtils.h"
#include "runtime/streams.h"

namespace legacytest {

class BitWriter {
public:
  // value's low n bits, least significant first.
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) PutBit((value >> i) & 1u);
  }
  // A prefix code: its most significant bit goes first.
  void PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1u);
  }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
  void PutBit(uint32_t bit) {
    if (FBit == 0) FBytes.push_back(0);
    FBytes.back() = static_cast<uint8_t>(FBytes.back() | (bit << FBit));
    FBit = (FBit + 1) & 7;
  }
  std::vector<uint8_t> FBytes;
  int FBit = 0;
};

struct ZipEntry {
  std::string Name;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint16_t ModTime = 0;
  uint32_t Crc = 0;
  int32_t CompressedSize = 0;
  int32_t UncompressedSize = 0;
  int32_t DataOffset = 0;  // first byte after the local header, name and extra field
};

inline uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  if (at + static_cast<size_t>(bytes) > b.size()) throw std::runtime_error("zip record runs past the end");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// The entries of a single-disk archive in central directory order.
inline std::vector<ZipEntry> ReadZipEntries(const std::vector<uint8_t>& zip) {
  size_t end = zip.size() >= 22 ? zip.size() - 22 : 0;
  while (end > 0 && le(zip, end, 4) != 0x06054b50) --end;
  if (le(zip, end, 4) != 0x06054b50) throw std::runtime_error("no end record");
  const uint32_t count = le(zip, end + 10, 2);
  size_t at = le(zip, end + 16, 4);
  std::vector<ZipEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    if (le(zip, at, 4) != 0x02014b50) throw std::runtime_error("bad central record");
    ZipEntry e;
    e.Flags = static_cast<uint16_t>(le(zip, at + 8, 2));
    e.Method = static_cast<uint16_t>(le(zip, at + 10, 2));
    e.ModTime = static_cast<uint16_t>(le(zip, at + 12, 2));
    e.Crc = le(zip, at + 16, 4);
    e.CompressedSize = static_cast<int32_t>(le(zip, at + 20, 4));
    e.UncompressedSize = static_cast<int32_t>(le(zip, at + 24, 4));
    const uint32_t nameLen = le(zip, at + 28, 2);
    const uint32_t extraLen = le(zip, at + 30, 2);
    const uint32_t commentLen = le(zip, at + 32, 2);
    const uint32_t local = le(zip, at + 42, 4);
    e.Name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), nameLen);
    if (le(zip, local, 4) != 0x04034b50) throw std::runtime_error("bad local header");
    e.DataOffset = static_cast<int32_t>(local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2));
    entries.push_back(e);
    at += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}

// Traditional PKWARE encryption: the 12-byte header (random bytes, then the check
// bytes) followed by the data.
class ZipCrypto {
public:
  explicit ZipCrypto(const std::string& password) {
    for (char c : password) Update(static_cast<uint8_t>(c));
  }
  std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out;
    out.reserve(plain.size());
    for (uint8_t p : plain) {
      const uint32_t t = (FKeys[2] & 0xFFFF) | 2;
      out.push_back(static_cast<uint8_t>(p ^ ((t * (t ^ 1)) >> 8)));
      Update(p);
    }
    return out;
  }

private:
  void Update(uint8_t p) {
    FKeys[0] = Crc32UpdateByte(p, FKeys[0]);
    FKeys[1] = (FKeys[1] + (FKeys[0] & 0xFF)) * 134775813u + 1;
    FKeys[2] = Crc32UpdateByte(static_cast<uint8_t>(FKeys[1] >> 24), FKeys[2]);
  }
  std::array<uint32_t, 3> FKeys{0x12345678, 0x23456789, 0x34567890};
};

// A header whose last two bytes are the check bytes of checkValue.
inline std::vector<uint8_t> MakeCryptHeader(uint32_t checkValue) {
  std::vector<uint8_t> h = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};
  h.push_back(static_cast<uint8_t>(checkValue >> 16));
  h.push_back(static_cast<uint8_t>(checkValue >> 24));
  return h;
}

// Records every call that changes it, as text, in the order made.
class RecordingStream : public runtime::TMemoryStream {
public:
  explicit RecordingStream(std::vector<std::string>& log) : FLog(log) {}
  int32_t Write(const void* buffer, int32_t count) override {
    FLog.push_back("write " + std::to_string(Position()) + " " + std::to_string(count));
    return TMemoryStream::Write(buffer, count);
  }
private:
  std::vector<std::string>& FLog;
};

// Takes at most limit bytes in all, then refuses.
class LimitedStream : public runtime::TMemoryStream {
public:
  explicit LimitedStream(int32_t limit) : FLimit(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int32_t n = count < FLimit ? count : FLimit;
    FLimit -= n;
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }
private:
  int32_t FLimit;
};

// Counts reads, so a test can tell that nothing was read.
class CountingStream : public runtime::TReadOnlyMemoryStream {
public:
  using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
  int32_t Read(void* buffer, int32_t count) override {
    ++Reads;
    return TReadOnlyMemoryStream::Read(buffer, count);
  }
  int Reads = 0;
};

}  // namespace legacytest
