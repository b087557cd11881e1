// The Mahalanobis raster tool's surface on n = 10 Float32 variables of
// 2048 x 2048 with NoData patches: the tool's road (n subtractions, n + n^2
// constants, n + 1 map-algebra expressions through the host's operators,
// statistics recomputed, saved by the GRID writer) against a fused per-cell
// loop over the same files with the same number of threads, written by the
// same GRID writer. Both write "dist" into a folder of their own, which is
// emptied between iterations. Peak resident memory is "peak_MB". The
// variables are written into $QUARNEL_MAHAL_BENCH_DIR when it is set and
// holds none (bench/peer_mahalanobis.sh times the whole command there).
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
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/os/ParallelFor.h"
#include "shell/clsExtension.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "tools/mahalanobis/surface/MahalDistanceSurface.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVars = 10;
constexpr int kSize = 2048;
constexpr float kNoData = bench_support::kVariableNoData;

struct Inputs {
  std::string dir;
  std::vector<std::string> names;
  std::vector<double> means;
  std::vector<double> covariance;  // kVars x kVars
};

// The variables, each with a square NoData patch of its own, made once.
const Inputs& MakeInputs() {
  static Inputs in = [] {
    Inputs r;
    // peer_mahalanobis.sh hands over the variables it wrote for the command.
    const char* given = std::getenv("QUARNEL_MAHAL_BENCH_DIR");
    r.dir = given ? fs::path(given) : fs::temp_directory_path() / "quarnel_mahal_raster_bench";
    r.names = bench_support::WriteVariableRasters(r.dir, kVars, kSize, 5, true);
    for (int v = 0; v < kVars; ++v) r.means.push_back(100.0 + v);
    r.covariance.resize(kVars * kVars);
    for (int i = 0; i < kVars; ++i)
      for (int j = 0; j < kVars; ++j) r.covariance[i * kVars + j] = i == j ? 2.0 : 0.5 / (1 + std::abs(i - j));
    return r;
  }();
  return in;
}

std::shared_ptr<host::FolderRasterWorkspace> EmptyFolder(const std::string& name) {
  const std::string dir = MakeInputs().dir + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir));
}

quarnel::MatrixPtr InverseCovariance(const Inputs& in) {
  quarnel::DoubleGrid c(kVars, kVars);
  for (int i = 0; i < kVars; ++i)
    for (int j = 0; j < kVars; ++j) c(i, j) = in.covariance[i * kVars + j];
  quarnel::Matrix_kel covariance;
  covariance.SetMatrixArray(c);
  uint8_t status = 0;
  return covariance.Invert(status);
}

// What the command does once the statistics are known: the road through the
// host's operators, the statistics and the GRID save.
void BM_ToolSurfaceToGrid(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  auto source = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(in.dir));
  quarnel::MahalVariableList variables;
  for (const auto& name : in.names) {
    auto record = std::make_shared<quarnel::MahalVariableRecord>();
    record->Kind = quarnel::kRasterVariable;
    record->PreparedRaster = source->OpenRasterDataset(name);
    record->Prepared = true;
    variables.push_back(record);
  }
  quarnel::Matrix_kel means;
  quarnel::DoubleGrid m(kVars, 1);
  for (int v = 0; v < kVars; ++v) m(v, 0) = in.means[v];
  means.SetMatrixArray(m);
  const auto inverse = InverseCovariance(in);
  quarnel::clsExtension extension;  // no meter: the status bar alone would show the steps
  for (auto _ : state) {
    state.PauseTiming();
    auto out = EmptyFolder("tool");
    state.ResumeTiming();
    quarnel::MahalProgress progress;
    bool failed = false;
    std::string failure;
    const auto deviations = quarnel::ReturnXMinusMeans(quarnel::MakeRasterMatrix(variables), means, failed, failure,
                                                       extension, nullptr, progress);
    const auto step1 =
        quarnel::MahalStep1(quarnel::TransposeRasterMatrix(*deviations), *inverse, extension, nullptr, progress);
    const auto surface = quarnel::MahalStep2(*step1, *deviations, extension, nullptr, progress);
    // As the tool does: the save evaluates the chain once and stores the
    // statistics of the cells it writes.
    benchmark::DoNotOptimize(surface->SaveAs("dist", out, "GRID"));
  }
  state.counters["peak_MB"] = bench_support::PeakMegabytes();
  state.counters["workers"] = os::DefaultWorkerCount();
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// The same distance per cell in one loop, threads over row strips, each with
// its own GDAL handles, then the cells written by the same GRID writer (which
// takes the statistics it stores from the cells it writes).
void BM_FusedLoopToGrid(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  const auto inverse = InverseCovariance(in);
  std::vector<double> inv(kVars * kVars);
  for (int i = 0; i < kVars; ++i)
    for (int j = 0; j < kVars; ++j) {
      int32_t reason = 0;
      inv[i * kVars + j] = inverse->ReturnCellValue(i + 1, j + 1, reason);
    }
  const int workers = os::DefaultWorkerCount();
  constexpr int kStripRows = 64;
  std::vector<float> surface(static_cast<size_t>(kSize) * kSize);
  std::vector<uint8_t> valid(surface.size());
  for (auto _ : state) {
    state.PauseTiming();
    auto out = EmptyFolder("fused");
    state.ResumeTiming();
    std::vector<std::string> paths;
    for (const auto& name : in.names) paths.push_back(in.dir + "/" + name);
    bench_support::FusedMahalanobis<kVars>(paths, in.means, inv, kSize, workers, kStripRows,
                                           [&](int, int y0, int h, const float* d2, const uint8_t* ok) {
                                             const size_t at = static_cast<size_t>(y0) * kSize;
                                             std::copy(d2, d2 + static_cast<size_t>(h) * kSize, &surface[at]);
                                             std::copy(ok, ok + static_cast<size_t>(h) * kSize, &valid[at]);
                                           });
    auto dataset = out->CreateRasterDataset("dist", "GRID", host::Point(400000, 3900000 - 30.0 * kSize), kSize, kSize,
                                            30, 30, 1, 9, nullptr, true);
    auto raster = dataset->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(host::PixelPair(kSize, kStripRows));
    // NoData cells carry the GRID's own float sentinel, which reads back as
    // NoData; the block's cells are marked valid so that they are written.
    for (int y0 = 0; y0 < kSize; y0 += kStripRows) {
      auto cells = block->SafeArray(0);
      std::vector<double>& data = cells->Data();
      for (size_t k = 0; k < data.size(); ++k) {
        const size_t at = static_cast<size_t>(y0) * kSize + k;
        data[k] = valid[at] ? surface[at] : -3.4028234663852886e+38;
      }
      block->PutSafeArray(0, *cells);
      for (int r = 0; r < kStripRows; ++r)
        for (int c = 0; c < kSize; ++c) block->SetValid(0, c, r, true);
      raster->Write(host::PixelPair(0, y0), *block);
    }
  }
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// The two surfaces the runs above left: the largest difference relative to
// max(1, D2) and the cells whose NoData state differs.
void BM_SurfacesAgree(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  double worst = 0;
  int64_t maskDiffers = 0;
  for (auto _ : state) {
    std::vector<float> a(static_cast<size_t>(kSize) * kSize), b(a.size());
    const std::string paths[] = {in.dir + "/tool/dist", in.dir + "/fused/dist"};
    std::vector<float>* cells[] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      GDALDatasetH ds = GDALOpen(paths[k].c_str(), GA_ReadOnly);
      if (!ds) std::abort();
      if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, kSize, kSize, cells[k]->data(), kSize, kSize,
                       GDT_Float32, 0, 0) != CE_None)
        std::abort();
      GDALClose(ds);
    }
    for (size_t k = 0; k < a.size(); ++k) {
      const bool na = a[k] < -1e38f, nb = b[k] < -1e38f;
      if (na != nb) ++maskDiffers;
      if (na || nb) continue;
      worst = std::max(worst, std::abs(double(a[k]) - b[k]) / std::max(1.0, std::abs(double(b[k]))));
    }
  }
  state.counters["max_rel_diff"] = worst;
  state.counters["nodata_mismatch"] = static_cast<double>(maskDiffers);
}

}  // namespace

BENCHMARK(BM_FusedLoopToGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ToolSurfaceToGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SurfacesAgree)->Iterations(1);
