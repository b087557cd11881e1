// The Shannon kernel alone, on one thread: output rows of a 4096-wide strip
// of 8 classes in smooth blobs with 15 % of the cells raised by one class
// and NoData patches (the cells bench/make_bench_classes.py writes), over a
// range of radii. Reports the time per output cell ("ns_per_cell") and how
// many circle rows change per step on average ("changes_per_cell"), so that
// the radius scaling of the kernel reads apart from reading and writing;
// and the time per cell of taking in the rows' class numbers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/raster_tools/CircularWindowScan.h"
#include "tools/raster_tools/ShannonKernel.h"

namespace {

constexpr int32_t kWidth = 4096;
constexpr int32_t kOutputRows = 64;

struct Strip {
  int32_t rows = 0;
  std::vector<double> values;  // row by row
  std::vector<uint8_t> valid;
};

Strip MakeStrip(int32_t rows) {
  Strip s;
  s.rows = rows;
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> u(0, 1);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const double sx = x, sy = y + 1000;
      const double f =
          std::sin(sx * 0.013 + sy * 0.004) + std::cos(sy * 0.011 - sx * 0.003) + 0.4 * std::sin(sx * sy * 1e-5);
      const int cls = (static_cast<int>(std::floor((f + 2.4) * 1.66)) + (u(rng) < 0.15 ? 1 : 0)) % 8;
      s.values.push_back(cls);
      s.valid.push_back(1);
    }
  // NoData patches of 30 x 25 cells.
  for (int k = 0; k < 12; ++k) {
    const int32_t y0 = static_cast<int32_t>(u(rng) * (rows - 30)), x0 = static_cast<int32_t>(u(rng) * (kWidth - 25));
    for (int32_t y = y0; y < y0 + 30; ++y)
      for (int32_t x = x0; x < x0 + 25; ++x) s.valid[static_cast<size_t>(y) * kWidth + x] = 0;
  }
  return s;
}

void BM_ShannonRows(benchmark::State& state) {
  const auto radius = static_cast<int32_t>(state.range(0));
  const auto runs = quarnel::CircleRuns(radius);
  const Strip strip = MakeStrip(kOutputRows + 2 * radius);
  quarnel::ShannonKernel kernel(runs);
  kernel.Reserve(strip.rows, kWidth, 1);
  for (int32_t y = 0; y < strip.rows; ++y)
    kernel.TakeRow(y, &strip.values[static_cast<size_t>(y) * kWidth], &strip.valid[static_cast<size_t>(y) * kWidth]);
  kernel.Prepare();
  std::vector<float> out(kWidth);
  std::vector<uint8_t> blocked(kWidth, 0);
  std::vector<int32_t> slotOfRun(runs.size());
  // How many circle rows have a leaving cell unlike the entering one.
  int64_t changes = 0;
  for (int32_t i = 0; i < kOutputRows; ++i)
    for (const auto& run : runs) {
      const int32_t y = i + radius + run.j;
      for (int32_t x = radius + 1; x < kWidth - radius; ++x) {
        const size_t at = static_cast<size_t>(y) * kWidth;
        const auto cls = [&](int32_t c) { return strip.valid[at + c] ? strip.values[at + c] : -1.0; };
        changes += cls(x - 1 + run.i0) != cls(x + run.i1);
      }
    }
  for (auto _ : state) {
    for (int32_t i = 0; i < kOutputRows; ++i) {
      for (size_t k = 0; k < runs.size(); ++k) slotOfRun[k] = i + radius + runs[k].j;
      kernel.ComputeRow(0, slotOfRun, blocked.data(), out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  const double cells = static_cast<double>(kOutputRows) * kWidth;
  state.counters["ns_per_cell"] = benchmark::Counter(cells * static_cast<double>(state.iterations()) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["changes_per_cell"] = static_cast<double>(changes) / (kOutputRows * (kWidth - 2.0 * radius - 1));
}
BENCHMARK(BM_ShannonRows)->Arg(5)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// The class numbers of the strip's rows, as the scan's reading thread takes
// them in.
void BM_ShannonTakeRows(benchmark::State& state) {
  const Strip strip = MakeStrip(kOutputRows);
  quarnel::ShannonKernel kernel(quarnel::CircleRuns(1));
  kernel.Reserve(strip.rows, kWidth, 1);
  for (auto _ : state)
    for (int32_t y = 0; y < strip.rows; ++y)
      kernel.TakeRow(y, &strip.values[static_cast<size_t>(y) * kWidth], &strip.valid[static_cast<size_t>(y) * kWidth]);
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(strip.rows) * kWidth * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShannonTakeRows)->Unit(benchmark::kMillisecond);

}  // namespace
