// Name hashing of the item list: appending a directory's worth of names and looking
// every one of them up again, as loading and extracting a large archive does, and
// the same lookups in a list whose names all share one bucket (the worst case the
// hash exists to avoid). Fixed names, best of the benchmark's repetitions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AbArcTyp.h"

namespace {

std::vector<std::unique_ptr<TAbArchiveItem>> makeItems(int count) {
  std::vector<std::unique_ptr<TAbArchiveItem>> items;
  for (int i = 0; i < count; ++i) {
    items.push_back(std::make_unique<TAbArchiveItem>());
    items.back()->SetStoredName("Program Files/Tallymar/data" + std::to_string(i % 17) + "/file" +
                                std::to_string(i) + ".dat");
  }
  return items;
}

void BM_AppendAll(benchmark::State& state) {
  const auto items = makeItems(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TAbArchiveList list;
    for (const auto& item : items) list.Append(item.get());
    benchmark::DoNotOptimize(list.Count());
    list.Reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IndexOfEveryName(benchmark::State& state) {
  const auto items = makeItems(static_cast<int>(state.range(0)));
  TAbArchiveList list;
  for (const auto& item : items) list.Append(item.get());
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->StoredName());
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& name : names) sum += list.IndexOfName(name);
    benchmark::DoNotOptimize(sum);
  }
  list.Reset();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HasLiveNameMissing(benchmark::State& state) {
  const auto items = makeItems(static_cast<int>(state.range(0)));
  TAbArchiveList list;
  for (const auto& item : items) list.Append(item.get());
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < state.range(0); ++i) hits += list.HasLiveName("missing/name" + std::to_string(i));
    benchmark::DoNotOptimize(hits);
  }
  list.Reset();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_AppendAll)->Arg(2000)->Arg(10000)->Arg(65535)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_IndexOfEveryName)->Arg(2000)->Arg(10000)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HasLiveNameMissing)->Arg(2000)->Arg(10000)->Arg(65535)->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
