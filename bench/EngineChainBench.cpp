// The Mahalanobis-distance chain on n = 10 variables, 2048 x 2048 Float32:
// n deviations from the means, then D2 = sum_i d_i * (sum_j c_ij * d_j)
// built from about 2n^2 binary operations with constants, evaluated in one
// pass, against a direct per-cell kernel over the same files with the same
// number of threads. Peak resident memory is reported as "peak_MB".
#include <benchmark/benchmark.h>
#include <gdal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/FusedMahalanobis.h"
#include "bench/support/PeakMemory.h"
#include "bench/support/VariableRasters.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"
#include "platform/os/ParallelFor.h"

namespace {

using namespace host::engine;

constexpr int kVars = 10;
constexpr int kSize = 2048;

struct Inputs {
  std::vector<std::string> paths;
  std::vector<double> means;
  std::vector<double> inverse;  // kVars x kVars, symmetric
};

// Uncompressed tiled GeoTIFFs in a temporary folder, made once.
const Inputs& MakeInputs() {
  static Inputs in = [] {
    Inputs r;
    const std::string dir = std::filesystem::temp_directory_path() / "quarnel_engine_chain_bench";
    for (const auto& name : bench_support::WriteVariableRasters(dir, kVars, kSize, 3, false)) {
      r.paths.push_back(dir + "/" + name);
      r.means.push_back(100.0 + r.means.size());
    }
    r.inverse.resize(kVars * kVars);
    for (int i = 0; i < kVars; ++i)
      for (int j = 0; j < kVars; ++j) r.inverse[i * kVars + j] = i == j ? 1.0 : 0.1 / (1 + std::abs(i - j));
    return r;
  }();
  return in;
}

NodePtr BuildChain(const Inputs& in) {
  std::vector<NodePtr> d;
  for (int v = 0; v < kVars; ++v)
    d.push_back(MakeBinary(BinaryOp::Minus, MakeFileSource(in.paths[v], 0), MakeScalar(in.means[v], false)));
  NodePtr total;
  for (int i = 0; i < kVars; ++i) {
    NodePtr row;
    for (int j = 0; j < kVars; ++j) {
      NodePtr term = MakeBinary(BinaryOp::Times, d[j], MakeScalar(in.inverse[i * kVars + j], false));
      row = row ? MakeBinary(BinaryOp::Plus, row, term) : term;
    }
    NodePtr part = MakeBinary(BinaryOp::Times, d[i], row);
    total = total ? MakeBinary(BinaryOp::Plus, total, part) : part;
  }
  return total;
}

void BM_MahalanobisChain(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  const NodePtr chain = BuildChain(in);
  double checksum = 0;
  for (auto _ : state) {
    Evaluate(chain, 0, kSize, [&](const Tile& strip) {
      for (size_t k = 0; k < strip.values.size(); k += 997) checksum += strip.valid[k] ? strip.values[k] : 0.0;
    });
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["peak_MB"] = bench_support::PeakMegabytes();
  state.counters["workers"] = os::DefaultWorkerCount();
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// The same distance computed per cell in one loop, threads over row strips,
// each thread with its own GDAL handles, the same strip height and NoData rule.
void BM_MahalanobisDirect(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  const int workers = os::DefaultWorkerCount();
  constexpr int kStripRows = 64;
  double checksum = 0;
  for (auto _ : state) {
    std::vector<double> partial(workers, 0.0);
    bench_support::FusedMahalanobis<kVars>(in.paths, in.means, in.inverse, kSize, workers, kStripRows,
                                           [&](int w, int, int h, const float* d2, const uint8_t* valid) {
                                             for (size_t k = 0; k < static_cast<size_t>(h) * kSize; k += 997)
                                               partial[w] += valid[k] ? d2[k] : -3.4028234663852886e+38f;
                                           });
    for (double p : partial) checksum += p;
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

}  // namespace

BENCHMARK(BM_MahalanobisDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MahalanobisChain)->Unit(benchmark::kMillisecond)->UseRealTime();
