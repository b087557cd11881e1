// Focal mean and standard deviation of the engine on the benchmark DEM
// (QUARNEL_BENCH_DEM, made by bench/make_bench_dem.sh): circle radius in
// cells as the argument, all workers, whole raster evaluated into a sink that
// only folds the cells into a checksum. "File" reads through GDAL sources;
// "Memory" starts from the cells already in memory (the kernel alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Focal.h"
#include "platform/host/engine/Source.h"
#include "platform/os/ParallelFor.h"

namespace {

using namespace host::engine;

const char* DemPath() { return std::getenv("QUARNEL_BENCH_DEM"); }

NodePtr MemoryDem() {
  static NodePtr dem = [] {
    NodePtr file = MakeFileSource(DemPath(), 0);
    Tile t = EvaluateTile(file, 0, file->Grid().rows);
    return MakeMemorySource(file->Grid(), file->PixelType(), file->NoData(),
                            std::vector<double>(t.values.begin(), t.values.end()),
                            std::vector<uint8_t>(t.valid.begin(), t.valid.end()));
  }();
  return dem;
}

void RunFocal(benchmark::State& state, FocalStatistic stat, bool fromFile) {
  if (!DemPath()) {
    state.SkipWithError("QUARNEL_BENCH_DEM is not set");
    return;
  }
  const NodePtr input = fromFile ? MakeFileSource(DemPath(), 0) : MemoryDem();
  const GridSpec& g = input->Grid();
  const double radius = static_cast<double>(state.range(0)) * g.cx;
  const NodePtr focal = MakeFocal(input, stat, Runs({ShapeKind::Circle, radius}, g.cx, g.cy), true);
  double checksum = 0;
  for (auto _ : state) {
    Evaluate(focal, 0, g.rows, [&](const Tile& strip) {
      for (size_t k = 0; k < strip.values.size(); k += 4093) checksum += strip.valid[k] ? strip.values[k] : 0.0;
    });
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["workers"] = os::DefaultWorkerCount();
  state.SetItemsProcessed(state.iterations() * g.CellCount());
}

void BM_FocalMeanFile(benchmark::State& s) { RunFocal(s, FocalStatistic::Mean, true); }
void BM_FocalStdFile(benchmark::State& s) { RunFocal(s, FocalStatistic::StandardDeviation, true); }
void BM_FocalMeanMemory(benchmark::State& s) { RunFocal(s, FocalStatistic::Mean, false); }
void BM_FocalStdMemory(benchmark::State& s) { RunFocal(s, FocalStatistic::StandardDeviation, false); }

}  // namespace

BENCHMARK(BM_FocalMeanFile)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocalStdFile)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocalMeanMemory)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocalStdMemory)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// Reading the DEM alone through the file source, for the share of I/O above.
void BM_SourceRead(benchmark::State& state) {
  if (!DemPath()) {
    state.SkipWithError("QUARNEL_BENCH_DEM is not set");
    return;
  }
  const NodePtr input = MakeFileSource(DemPath(), 0);
  EvalOptions o;
  o.workers = static_cast<int32_t>(state.range(0));
  o.stripRows = static_cast<int32_t>(state.range(1));
  for (auto _ : state)
    Evaluate(
        input, 0, input->Grid().rows, [](const Tile&) {}, o);
  state.SetItemsProcessed(state.iterations() * input->Grid().CellCount());
}
}  // namespace
BENCHMARK(BM_SourceRead)
    ->Args({1, 64})
    ->Args({0, 64})
    ->Args({1, 256})
    ->Args({0, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
