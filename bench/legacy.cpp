// The legacy decoders on the committed test archives: each entry decoded the shipped
// way (words from the input, table look-ups, copies served from memory) and the slow
// reference way (a bit at a time, every copied byte read back through the sliding
// window stream), output to a discarding stream.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AbUnzPrc.h"
#include "runtime/streams.h"

namespace {

// Method, Flags and Size come from the central directory record: compression method,
// general-purpose flags and uncompressed size.
struct Entry {
  std::vector<uint8_t> Data;  // compressed bytes
  int Method;
  uint16_t Flags;
  int32_t Size;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  // Walks from the highest byte down, so bytes 34 12 with n = 2 give 0x1234.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

Entry LoadEntry(const std::string& archive, const std::string& name) {
  // Resolved from this source file's own path, so the test archives must sit beside the sources at
  // run time.
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../tests/data/legacy" / archive;
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> zip{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  // The end-of-central-directory record is at least 22 bytes; scanning back from there for its
  // signature steps over any archive comment.
  size_t end = zip.size() - 22;
  while (le(zip, end, 4) != 0x06054b50) --end;
  // Offset 16 gives the start of the central directory and offset 10 the entry count.
  size_t at = le(zip, end + 16, 4);
  for (uint32_t i = 0, n = le(zip, end + 10, 2); i < n; ++i) {
    const uint32_t nameLen = le(zip, at + 28, 2);
    const std::string entryName(reinterpret_cast<const char*>(zip.data() + at + 46), nameLen);
    if (entryName == name) {
      const uint32_t local = le(zip, at + 42, 4);
      // The local header's own name and extra lengths are used, since they can differ from the
      // central record's.
      const size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
      const uint32_t packed = le(zip, at + 20, 4);
      return {std::vector<uint8_t>(zip.begin() + static_cast<ptrdiff_t>(data),
                                   zip.begin() + static_cast<ptrdiff_t>(data + packed)),
              static_cast<int>(le(zip, at + 10, 2)), static_cast<uint16_t>(le(zip, at + 8, 2)),
              static_cast<int32_t>(le(zip, at + 24, 4))};
    }
    // Each central record is 46 fixed bytes plus name, extra field and comment.
    at += 46 + nameLen + le(zip, at + 30, 2) + le(zip, at + 32, 2);
  }
  // An entry that is not found stops the program rather than timing empty data.
  std::abort();
}

// Keeps only position and high-water size, so the decoders' seeks behave while written bytes cost
// nothing.
class TDiscard : public runtime::TStream {
public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t count) override {
    FPosition += count;
    FSize = std::max(FSize, FPosition);
    return count;
  }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    FPosition = offset + (origin == runtime::soCurrent ? FPosition : origin == runtime::soEnd ? FSize : 0);
    return FPosition;
  }
private:
  int32_t FPosition = 0;
  int32_t FSize = 0;
};

void Decode(benchmark::State& state, const std::string& archive, const std::string& name) {
  const Entry entry = LoadEntry(archive, name);
  // Arg(1) selects the reference decoder, Arg(0) the shipped one.
  const bool reference = state.range(0) != 0;
  for (auto _ : state) {
    runtime::TReadOnlyMemoryStream in(entry.Data.data(), static_cast<int32_t>(entry.Data.size()));
    TDiscard out;
    TAbUnzipHelper helper(in, nullptr, out);
    helper.SetCompressedSize(static_cast<int32_t>(entry.Data.size()));
    helper.SetUncompressedSize(entry.Size);
    helper.SetCompressionMethod(static_cast<uint8_t>(entry.Method));
    // Flag bit value 2 picks dictionary setting 2 and bit value 4 three Shannon-Fano trees;
    // otherwise 1 and 2.
    helper.SetDictionarySize(entry.Flags & 2 ? 2 : 1);
    helper.SetShannonFanoTreeCount(entry.Flags & 4 ? 3 : 2);
    helper.SetReferenceDecoding(reference);
    benchmark::DoNotOptimize(helper.DecodeAll());
  }
  // Counted in uncompressed bytes, so rates are output bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * entry.Size);
  state.SetLabel(reference ? "reference" : "shipped");
}

}  // namespace

// Shrink is run only the shipped way.
BENCHMARK_CAPTURE(Decode, shrink_text, std::string("hw_shrink_text.zip"), std::string("text_varied.txt"))->Arg(0);
BENCHMARK_CAPTURE(Decode, reduce2_text, std::string("za_reduce2.zip"), std::string("text_varied.txt"))->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Decode, reduce4_log, std::string("hw_reduce_factors_text.zip"), std::string("log_repeats.r4.txt"))
    ->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Decode, implode8k3t_text, std::string("hw_implode_combos_text.zip"),
                  std::string("text_varied.i8k3t.txt"))->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Decode, implode4k2t_text, std::string("hw_implode_combos_text.zip"),
                  std::string("text_varied.i4k2t.txt"))->Arg(0)->Arg(1);
BENCHMARK_MAIN();
