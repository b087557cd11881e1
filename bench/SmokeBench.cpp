// Keeps the harness honest until real benchmarks exist: a row-sum over a
// DEM-sized buffer, the unit the engine's kernels are measured against.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

static void BM_BufferSum(benchmark::State& state) {
  std::vector<float> cells(static_cast<size_t>(state.range(0)) * state.range(0), 1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(std::accumulate(cells.begin(), cells.end(), 0.0));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells.size()));
}
BENCHMARK(BM_BufferSum)->Arg(1024);
