// CRC-32 throughput on one fixed 4 MiB buffer: the archive's fast update (carry-less
// multiply where the processor has it), its portable path, the per-byte table step,
// and zlib's crc32 as the peer. Each run reports bytes per second; the
// summary at the end gives the best of the repetitions and the ratios to zlib.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AbUtils.h"

namespace {

constexpr size_t kBufferSize = size_t{4} << 20;

const std::vector<uint8_t>& buffer() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 gen(20240229);  // fixed seed: the same input on every run
    std::vector<uint8_t> b(kBufferSize);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
  }();
  return bytes;
}

std::map<std::string, double>& bestRates() {
  static std::map<std::string, double> rates;
  return rates;
}

template <typename Crc>
void runCrc(benchmark::State& state, const char* name, Crc crc) {
  const auto& b = buffer();
  uint32_t expected = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    expected = crc(b.data(), b.size());
    benchmark::DoNotOptimize(expected);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    double& best = bestRates()[name];
    best = std::max(best, static_cast<double>(b.size()) / took.count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.size()));
  state.counters["crc"] = static_cast<double>(expected);
}

void BM_Crc32UpdateFast(benchmark::State& state) {
  runCrc(state, "Crc32UpdateFast", [](const uint8_t* p, size_t n) { return ~Crc32UpdateFast(0xFFFFFFFFu, p, n); });
}

void BM_Crc32UpdatePortable(benchmark::State& state) {
  runCrc(state, "portable path", [](const uint8_t* p, size_t n) {
    return ~abdetail::Crc32UpdatePortable(0xFFFFFFFFu, p, n);
  });
}

void BM_Crc32UpdateByte(benchmark::State& state) {
  runCrc(state, "Crc32UpdateByte", [](const uint8_t* p, size_t n) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) reg = Crc32UpdateByte(p[i], reg);
    return ~reg;
  });
}

void BM_ZlibCrc32(benchmark::State& state) {
  runCrc(state, "zlib crc32", [](const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
  });
}

}  // namespace

BENCHMARK(BM_ZlibCrc32)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crc32UpdateFast)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crc32UpdatePortable)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crc32UpdateByte)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const auto& rates = bestRates();
  const auto zlib = rates.find("zlib crc32");
  if (zlib == rates.end()) return 0;
  std::printf("\nBest of all runs on a %zu-byte buffer (MB/s = 10^6 bytes per second):\n", kBufferSize);
  for (const auto& [name, rate] : rates)
    std::printf("  %-16s %9.1f MB/s   %5.2f x zlib\n", name.c_str(), rate / 1e6, rate / zlib->second);
  return 0;
}
