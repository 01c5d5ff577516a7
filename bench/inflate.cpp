// Inflate throughput (output MB/s) against zlib's inflate and libdeflate on the same
// data in the same run: a deterministic mixed corpus (text, executable-like code,
// random bytes, long runs; fixed seed) compressed by zlib at levels 1, 6 and 9, plus
// the same corpus as Deflate64 made by 7-Zip at set-up when 7z is installed.
//
// Every decoder produces the CRC-32 of its output as well, as an extraction must;
// the peers are also timed without it. The table printed at the end gives each
// peer's time relative to Inflate (above 1.0: Inflate is faster).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "AbDfDec.h"
#include "runtime/streams.h"

namespace {

// Builds four rounds of text, code-like, random and repetitive sections from one fixed-seeded
// generator, so every run compresses the same bytes and sizes stay comparable between runs.
std::vector<uint8_t> makeCorpus() {
  std::mt19937 rng(20240611);
  std::vector<uint8_t> out;
  const char* words[] = {"the ",     "inflate ", "window ", "Tallymar ", "price ", "list ",   "of ",
                         "archive ", "and ",     "to ",     "index ",    "file ",  "setup ",  "\r\n"};
  for (int part = 0; part < 4; ++part) {
    // Text: words with a skewed distribution.
    for (size_t n = 0; n < 400000; ++n) {
      // rng() % 20 gives 0 to 19, and std::min folds 13 to 19 onto index 13, so the line break is
      // picked 7 times in 20 and each other word once in 20.
      const char* w = words[std::min<uint32_t>(rng() % 20, 13)];
      out.insert(out.end(), w, w + std::strlen(w));
    }
    // Executable-like: opcodes from a small set, little-endian addresses that drift.
    uint32_t address = 0x401000;
    for (size_t n = 0; n < 120000; ++n) {
      const uint8_t ops[] = {0x8B, 0x89, 0xE8, 0xFF, 0x55, 0x5D, 0xC3, 0x83, 0x0F, 0x74};
      out.push_back(ops[rng() % 10]);
      // One opcode in three is followed by a 4-byte little-endian address that grows by 0 to 63;
      // the rest get a single byte (rng() % 8) * 8, that is 0, 8, up to 56.
      if (rng() % 3 == 0) {
        address += rng() % 64;
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(address >> (8 * k)));
      } else {
        out.push_back(static_cast<uint8_t>(rng() % 8 * 8));
      }
    }
    // Random.
    for (size_t n = 0; n < 150000; ++n) out.push_back(static_cast<uint8_t>(rng()));
    // Repetitive: runs and a repeated record.
    for (size_t n = 0; n < 2000; ++n) out.insert(out.end(), 20 + rng() % 100, static_cast<uint8_t>(rng() % 4));
    const char* record = "ITEM;0000;Corvane;Tallymar;6.0;price=000.00;";
    for (size_t n = 0; n < 3000; ++n) out.insert(out.end(), record, record + std::strlen(record));
  }
  return out;
}

std::vector<uint8_t> zlibDeflate(const std::vector<uint8_t>& input, int level) {
  z_stream z{};
  // A windowBits of -15 gives raw Deflate with no zlib header or trailer, the form stored in zip
  // entries and the form the three decoders here read.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // Sized by deflateBound so the single Z_FINISH call below can finish the stream; the vector is
  // trimmed to total_out afterwards.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The raw Deflate64 stream of the corpus, made with 7z; empty when that fails.
std::vector<uint8_t> sevenZipDeflate64(const std::vector<uint8_t>& input) {
  namespace fs = std::filesystem;
  // The process id in the directory name keeps concurrent runs from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("bench_inflate_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "corpus.bin", std::ios::binary);
    f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  // Only the exit status is used; 7z's output is discarded, and a missing 7z gives a non-zero
  // status, so raw stays empty.
  const std::string command = "cd '" + dir.string() + "' && 7z a -tzip -mm=Deflate64 -mx=5 c.zip corpus.bin >/dev/null 2>&1";
  std::vector<uint8_t> raw;
  if (std::system(command.c_str()) == 0) {
    std::ifstream z(dir / "c.zip", std::ios::binary);
    const std::vector<uint8_t> zip{std::istreambuf_iterator<char>(z), std::istreambuf_iterator<char>()};
    // The archive is accepted only if it starts with a local file header whose method field at
    // offset 8 is 9, Deflate64.
    if (zip.size() > 30 && le32(zip, 0) == 0x04034b50 && le16(zip, 8) == 9) {
      // The data follows the 30-byte fixed header, the name (length at offset 26) and the extra
      // field (length at offset 28); for the 10-byte name corpus.bin plus e extra bytes it starts
      // at 40 + e and spans the compressed size at offset 18.
      const size_t at = 30 + le16(zip, 26) + le16(zip, 28);
      raw.assign(zip.begin() + static_cast<std::ptrdiff_t>(at),
                 zip.begin() + static_cast<std::ptrdiff_t>(at + le32(zip, 18)));
    }
  }
  fs::remove_all(dir);
  return raw;
}

// A destination that writes into memory reserved up front, so growth is not timed.
class FixedBufferStream : public runtime::TStream {
public:
  explicit FixedBufferStream(size_t capacity) : FData(capacity) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
    return count;
  }
  // Only soBeginning and soCurrent move the position; any other origin just reports it.
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    if (origin == runtime::soBeginning) FPosition = offset;
    else if (origin == runtime::soCurrent) FPosition += offset;
    return FPosition;
  }
  void Rewind() { FPosition = 0; }
  const uint8_t* Data() const { return FData.data(); }

private:
  std::vector<uint8_t> FData;
  int32_t FPosition = 0;
};

// Built once by data(); crc is zlib's CRC-32 of plain, the value each decoder's check is compared
// against.
struct Data {
  std::vector<uint8_t> plain;
  std::map<std::string, std::vector<uint8_t>> compressed;  // "L1", "L6", "L9", "D64"
  uint32_t crc = 0;
};

Data& data() {
  // A function-local static: the corpus and its compressed forms are made on the first call, which
  // main makes before any benchmark runs, so set-up is not timed.
  static Data d = [] {
    Data x;
    x.plain = makeCorpus();
    x.crc = static_cast<uint32_t>(crc32(0, x.plain.data(), static_cast<uInt>(x.plain.size())));
    x.compressed["L1"] = zlibDeflate(x.plain, 1);
    x.compressed["L6"] = zlibDeflate(x.plain, 6);
    x.compressed["L9"] = zlibDeflate(x.plain, 9);
    x.compressed["D64"] = sevenZipDeflate64(x.plain);
    return x;
  }();
  return d;
}

void setCounters(benchmark::State& state) {
  // Bytes are counted as the uncompressed corpus size per iteration, so each decoder is rated in
  // output bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data().plain.size()));
}

void ours(benchmark::State& state, const std::string& which) {
  const auto& in = data().compressed[which];
  if (in.empty()) {
    state.SkipWithError("no data (7z missing?)");
    return;
  }
  // The output buffer and helper are made once; only the source is rebuilt per iteration, so
  // reading restarts at offset 0.
  FixedBufferStream out(data().plain.size());
  TAbDeflateHelper helper;
  if (which == "D64") helper.SetOptions(15 | dfoDeflate64);
  for (auto _ : state) {
    runtime::TReadOnlyMemoryStream source(in.data(), static_cast<int32_t>(in.size()));
    out.Rewind();
    // Inflate returns the CRC-32 of what it wrote, so the checksum is part of the timed work, and
    // each pass is verified.
    const uint32_t crc = Inflate(&source, &out, &helper);
    if (crc != data().crc) state.SkipWithError("wrong CRC");
    benchmark::DoNotOptimize(crc);
  }
  setCounters(state);
}

void zlibPeer(benchmark::State& state, const std::string& which, bool withCrc) {
  const auto& in = data().compressed[which];
  std::vector<uint8_t> out(data().plain.size());
  for (auto _ : state) {
    // A fresh z_stream per iteration, so inflateInit2 and inflateEnd are timed too; -15 matches
    // the raw streams from zlibDeflate.
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // out holds exactly the corpus size, so one Z_FINISH call must reach Z_STREAM_END.
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
    inflateEnd(&z);
    if (withCrc && crc32(0, out.data(), static_cast<uInt>(out.size())) != data().crc) state.SkipWithError("CRC");
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state);
}

void libdeflatePeer(benchmark::State& state, const std::string& which, bool withCrc) {
  const auto& in = data().compressed[which];
  std::vector<uint8_t> out(data().plain.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t produced = 0;
    if (libdeflate_deflate_decompress(d, in.data(), in.size(), out.data(), out.size(), &produced) !=
        LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
    // produced is the byte count libdeflate reports, and libdeflate_crc32 starting from 0 yields
    // the same CRC-32 as zlib's crc32.
    if (withCrc && libdeflate_crc32(0, out.data(), produced) != data().crc) state.SkipWithError("CRC");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  setCounters(state);
}

// Keeps the best (lowest) CPU time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Errored runs and aggregate rows are skipped; only raw repetitions count.
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const double t = r.GetAdjustedCPUTime();  // robust on a shared machine
      // fresh is true on the first run of a name; later repetitions replace the stored time only
      // when lower, so the minimum survives.
      auto [it, fresh] = best.emplace(r.benchmark_name(), t);
      if (!fresh && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> sets = {"L1", "L6", "L9", "D64"};
  for (const std::string& s : sets) {
    benchmark::RegisterBenchmark(("Inflate/" + s).c_str(), [s](benchmark::State& st) { ours(st, s); });
    if (s == "D64") continue;  // neither peer reads Deflate64
    benchmark::RegisterBenchmark(("zlib+crc32/" + s).c_str(), [s](benchmark::State& st) { zlibPeer(st, s, true); });
    benchmark::RegisterBenchmark(("zlib/" + s).c_str(), [s](benchmark::State& st) { zlibPeer(st, s, false); });
    benchmark::RegisterBenchmark(("libdeflate+crc32/" + s).c_str(),
                                 [s](benchmark::State& st) { libdeflatePeer(st, s, true); });
    benchmark::RegisterBenchmark(("libdeflate/" + s).c_str(), [s](benchmark::State& st) { libdeflatePeer(st, s, false); });
  }
  benchmark::Initialize(&argc, argv);
  // Besides printing sizes, these calls build data() before RunSpecifiedBenchmarks; Deflate64
  // shows 0 when 7z was unavailable.
  std::printf("corpus: %zu bytes; compressed L1 %zu, L6 %zu, L9 %zu, Deflate64 %zu\n", data().plain.size(),
              data().compressed["L1"].size(), data().compressed["L6"].size(), data().compressed["L9"].size(),
              data().compressed["D64"].size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double mb = static_cast<double>(data().plain.size()) / 1e6;
  std::printf("\n%-5s %12s %28s %28s %28s %28s\n", "data", "Inflate MB/s", "zlib+crc32 MB/s (ratio)",
              "zlib MB/s (ratio)", "libdeflate+crc32 MB/s (ratio)", "libdeflate MB/s (ratio)");
  for (const std::string& s : sets) {
    auto find = [&](const std::string& name) {
      auto it = reporter.best.find(name + "/" + s);
      return it == reporter.best.end() ? 0.0 : it->second;
    };
    const double oursTime = find("Inflate");
    // Without an Inflate time there is nothing to compare against, so the row is left out, as for
    // D64 when that set was skipped.
    if (oursTime <= 0) continue;
    // The kept times are in nanoseconds, hence * 1e-9: a 30 MB corpus in 50,000,000 ns gives 30 /
    // 0.05 = 600 MB/s.
    std::printf("%-5s %12.1f", s.c_str(), mb / (oursTime * 1e-9));
    for (const char* peer : {"zlib+crc32", "zlib", "libdeflate+crc32", "libdeflate"}) {
      const double t = find(peer);
      // The ratio is peer time over Inflate time: 75 ms against 50 ms prints 1.50x; a peer with no
      // kept time prints a dash.
      if (t > 0) std::printf(" %18.1f (%5.2fx)", mb / (t * 1e-9), t / oursTime);
      else std::printf(" %28s", "-");
    }
    std::printf("\n");
  }
  return 0;
}
