// Loading an Eval Points file as step 2 of the import wizard does: reading
// its lines, testing every field and building the record and its texts.
// QUARNEL_BENCH_EVALPOINTS names the file (bench/peer_read_evalpoints.sh has
// R write one of 200,000 lines); the benchmark skips itself without it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "tools/import_r/RResultFile.h"

static void BM_LoadEvalPointsFile(benchmark::State& state) {
  const char* path = std::getenv("QUARNEL_BENCH_EVALPOINTS");
  if (!path) {
    state.SkipWithError("QUARNEL_BENCH_EVALPOINTS is not set");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    const auto load = quarnel::ReadRResultFile(quarnel::RFileKind::EvalPoints, path, "EvalPoints.csv");
    if (!load.record) {
      state.SkipWithError(load.failure.c_str());
      return;
    }
    rows = load.record->Numbers.Rows;
    benchmark::DoNotOptimize(load.record->Numbers.Values.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LoadEvalPointsFile)->Unit(benchmark::kMillisecond)->UseRealTime();
