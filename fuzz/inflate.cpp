// Inflate on arbitrary bytes. The first byte picks the mode, so one corpus covers
// Deflate and Deflate64, plain and encrypted data (the rest is encrypted here under a
// fixed password behind a header that verifies, or checked with a wrong password),
// an output limit, test mode, Adler-32, a source that delivers short reads, and a
// progress callback that aborts. Data errors must come out as EAbInflateError or
// EAbInflatePasswordError; anything else, or a sanitizer report, is a bug. Unencrypted
// data is also inflated by the plain reference loop of the unit tests: the outcome and
// the log of reads, writes and progress events must be the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AbDfCryS.h"
#include "AbDfDec.h"
#include "AbUtils.h"
#include "runtime/streams.h"
#include "../tests/unit/inflate/inflate_reference.h"

namespace {

constexpr uint8_t kDeflate64 = 0x01;
constexpr uint8_t kEncrypted = 0x02;
constexpr uint8_t kWrongPassword = 0x04;
constexpr uint8_t kOutputLimit = 0x08;
constexpr uint8_t kTestOnly = 0x10;
constexpr uint8_t kAdler = 0x20;
constexpr uint8_t kShortReads = 0x40;
constexpr uint8_t kAbortingProgress = 0x80;

constexpr uint32_t kCheckValue = 0x5A000000;

class ChunkedStream : public runtime::TStream {
public:
  ChunkedStream(const std::vector<uint8_t>& data, int32_t chunk) : FData(data), FChunk(chunk) {}
  int32_t Read(void* buffer, int32_t count) override {
    const int32_t left = static_cast<int32_t>(FData.size()) - FPosition;
    const int32_t n = std::max(0, std::min({count, FChunk, left}));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    const int32_t base = origin == runtime::soBeginning ? 0 : origin == runtime::soCurrent ? FPosition
                                                                                            : static_cast<int32_t>(FData.size());
    FPosition = base + offset;
    return FPosition;
  }

private:
  const std::vector<uint8_t>& FData;
  int32_t FChunk;
  int32_t FPosition = 0;
};

std::vector<uint8_t> encrypt(const uint8_t* data, size_t size) {
  TAbZipKeys keys;
  keys.InitKeys("fuzz");
  std::vector<uint8_t> out;
  uint8_t header[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, static_cast<uint8_t>(kCheckValue >> 24)};
  auto put = [&](uint8_t plain) {
    out.push_back(plain ^ keys.StreamByte());
    keys.UpdateKeys(plain);
  };
  for (uint8_t b : header) put(b);
  for (size_t i = 0; i < size; ++i) put(data[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t mode = data[0];
  const int32_t limit = data[1] * 256 + 1;
  const int32_t chunk = 1 + data[2] % 61;
  data += 3;
  size -= 3;

  const std::vector<uint8_t> input = (mode & kEncrypted) ? encrypt(data, size) : std::vector<uint8_t>(data, data + size);
  ChunkedStream source(input, (mode & kShortReads) ? chunk : 1 << 30);
  runtime::TMemoryStream destination;

  TAbDeflateHelper helper;
  uint32_t options = 15;
  if (mode & kDeflate64) options |= dfoDeflate64;
  if (mode & kTestOnly) options |= dfoTestOnly;
  if (mode & kAdler) options |= dfoAdler32;
  helper.SetOptions(options);
  if (mode & kOutputLimit) helper.SetOutputLimit(limit);
  if (mode & kEncrypted) {
    helper.SetPassphrase((mode & kWrongPassword) ? "wrong" : "fuzz");
    helper.SetHeaderCheckValue(static_cast<int32_t>(kCheckValue));
  }
  int calls = 0;
  if (mode & kAbortingProgress) {
    helper.SetSourceSize(-1);
    helper.SetOnPercentStep([&calls, chunk](int32_t) {
      if (++calls == chunk % 3 + 1) throw EAbAbortProgress();
    });
  }

  if (!(mode & kEncrypted)) {
    inflatetest::RunSettings run;
    run.Deflate64 = (mode & kDeflate64) != 0;
    run.Chunk = (mode & kShortReads) ? chunk : 1 << 30;
    run.OutputLimit = (mode & kOutputLimit) ? limit : 0;
    run.TestOnly = (mode & kTestOnly) != 0;
    run.Adler32 = (mode & kAdler) != 0;
    run.AbortAtProgress = (mode & kAbortingProgress) ? chunk % 3 + 1 : 0;
    if (!(inflatetest::runInflate(input, run) == inflatetest::runReference(input, run))) std::abort();
  }

  try {
    const uint32_t result = Inflate(&source, &destination, &helper);
    const auto& out = destination.Bytes();
    const bool complete = result != 0 || !(mode & (kOutputLimit | kAbortingProgress));
    if (!(mode & kTestOnly) && complete && !(mode & kAdler) && !out.empty()) {
      // A finished inflation returns the CRC-32 of exactly what it wrote.
      if (result != ~Crc32UpdateFast(0xFFFFFFFF, out.data(), out.size())) std::abort();
      if (helper.OutputSize() != static_cast<int32_t>(out.size())) std::abort();
    }
    if (helper.InputSize() < 0 || helper.InputSize() > static_cast<int32_t>(input.size())) std::abort();
  } catch (const EAbInflateError&) {
  } catch (const EAbInflatePasswordError&) {
  } catch (const runtime::EReadError&) {
    // Fewer than 12 bytes for the encryption header: the stream's own read error.
    if (input.size() >= 12) std::abort();
  }
  return 0;
}
