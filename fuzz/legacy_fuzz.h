// Shared by the three legacy decoder fuzz targets. An input is a few parameter bytes
// (method details, the entry's uncompressed size) followed by the compressed bytes.
// Every input is decoded twice, the fast way (words from the input, table look-ups,
// copies served from memory) and the reference way (a byte and a bit at a time, copied
// bytes read back through the window stream); both runs must make the same bytes,
// report the same progress and end the same way. Output is only counted, up to
// a cap that keeps a run short.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AbExcept.h"
#include "AbUnzPrc.h"
#include "AbUtils.h"

namespace legacyfuzz {

// Remembers nothing but the CRC of what was written, in order, and the size.
class TCountingStream : public runtime::TStream {
public:
  static constexpr int32_t kCap = 16 << 20;
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0 || FPosition > kCap - count) return 0;
    if (FPosition != FSize) std::abort();  // the decoders only ever append
    Crc = Crc32UpdateFast(Crc, buffer, static_cast<size_t>(count));
    FPosition += count;
    FSize = FPosition;
    return count;
  }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    int64_t target = offset;
    if (origin == runtime::soCurrent) target += FPosition;
    if (origin == runtime::soEnd) target += FSize;
    if (target < 0 || target > FSize) return -1;
    FPosition = static_cast<int32_t>(target);
    return FPosition;
  }
  uint32_t Crc = 0xFFFFFFFF;

private:
  int32_t FPosition = 0;
  int32_t FSize = 0;
};

struct TOutcome {
  uint32_t Crc = 0;
  uint32_t WrittenCrc = 0;
  int32_t Size = 0;
  std::string Failure;
  std::string Progress;
};

inline TOutcome Decode(const uint8_t* data, size_t size, uint8_t method, uint8_t dictionary, uint8_t trees,
                       int32_t uncompressedSize, bool reference) {
  TOutcome outcome;
  runtime::TReadOnlyMemoryStream in(data, static_cast<int32_t>(size));
  TCountingStream out;
  TAbUnzipHelper helper(in, nullptr, out);
  helper.SetCompressedSize(static_cast<int32_t>(size));
  helper.SetUncompressedSize(uncompressedSize);
  helper.SetCompressionMethod(method);
  helper.SetDictionarySize(dictionary);
  helper.SetShannonFanoTreeCount(trees);
  helper.SetReferenceDecoding(reference);
  helper.SetOnProgress([&](uint8_t percent, bool&) { outcome.Progress += std::to_string(percent) + ","; });
  try {
    outcome.Crc = helper.DecodeAll();
  } catch (const runtime::Exception& e) {
    outcome.Failure = e.Message();
  }
  outcome.WrittenCrc = ~out.Crc;
  outcome.Size = out.Size();
  return outcome;
}

// Runs both ways and stops the fuzzer on any difference.
inline void DecodeBothWays(const uint8_t* data, size_t size, uint8_t method, uint8_t dictionary, uint8_t trees,
                           int32_t uncompressedSize) {
  const TOutcome fast = Decode(data, size, method, dictionary, trees, uncompressedSize, false);
  const TOutcome reference = Decode(data, size, method, dictionary, trees, uncompressedSize, true);
  if (fast.Crc != reference.Crc || fast.WrittenCrc != reference.WrittenCrc || fast.Size != reference.Size ||
      fast.Failure != reference.Failure || fast.Progress != reference.Progress)
    std::abort();
  // Whatever ends a decode normally, its CRC is that of the bytes the output got.
  if (fast.Failure.empty() && fast.Crc != fast.WrittenCrc) std::abort();
}

// Three bytes, little-endian, kept below 128 KiB: enough for the window to slide and
// the output buffer to fill several times, small enough for many runs a second.
inline int32_t SizeFrom(const uint8_t* p) { return (p[0] | (p[1] << 8) | (p[2] << 16)) & 0x1FFFF; }

}  // namespace legacyfuzz
