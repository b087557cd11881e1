// Raster values at points, as the statistics and distance tools read them:
// the cell under each of 3000 scattered points on 20000 x 2000 cells against
// the same cells as 2000 x 20000 (the wide raster should cost no more than
// the tall one), 5000 scattered points on 65536 x 256, and the cells of a
// raster region in row order (one category of 8 in 64-cell patches, about
// 500,000 points on 2000 x 2000). Float32 GeoTIFFs in strips, as GDAL writes
// them by default, made once in $TMPDIR/quarnel_point_sampling_bench.
#include <benchmark/benchmark.h>
#include <gdal.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "stats/GridFunctions.h"

namespace {

namespace fs = std::filesystem;

constexpr double kCell = 30;

fs::path Folder() {
  static const fs::path dir = fs::temp_directory_path() / "quarnel_point_sampling_bench";
  return dir;
}

// width x height cells of 30 m, value = row * 7 + column % 1000 (so every
// read lands somewhere different), written once.
std::string MakeRaster(int width, int height) {
  GDALAllRegister();
  fs::create_directories(Folder());
  const std::string name = "r_" + std::to_string(width) + "x" + std::to_string(height) + ".tif";
  const fs::path path = Folder() / name;
  if (fs::exists(path)) return name;
  const fs::path partial = Folder() / (name + ".part.tif");
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), partial.c_str(), width, height, 1, GDT_Float32, nullptr);
  double gt[6] = {400000, kCell, 0, 3900000, 0, -kCell};
  GDALSetGeoTransform(ds, gt);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  GDALSetRasterNoDataValue(band, -9999);
  std::vector<float> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = static_cast<float>(y * 7 + x % 1000);
    if (GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Float32, 0, 0) != CE_None) std::abort();
  }
  GDALClose(ds);
  fs::rename(partial, path);
  return name;
}

std::shared_ptr<host::Raster> Open(const std::string& name) {
  auto ws = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(Folder()));
  return ws->OpenRasterDataset(name)->CreateDefaultRaster();
}

std::shared_ptr<host::PointCollection> ScatteredPoints(int width, int height, int count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(400000, 400000 + width * kCell), y(3900000 - height * kCell, 3900000);
  auto points = std::make_shared<host::PointCollection>();
  for (int i = 0; i < count; ++i) points->AddPoint(host::Point(x(random), y(random)));
  return points;
}

// The centres of the cells of category 3 of 8 in 64 x 64 patches, in row
// order, as a region's cells reach the sampler.
std::shared_ptr<host::PointCollection> RegionPoints(int width, int height) {
  auto points = std::make_shared<host::PointCollection>();
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      if (((r / 64) * 5 + (c / 64) * 3) % 8 == 3)
        points->AddPoint(host::Point(400000 + (c + 0.5) * kCell, 3900000 - (r + 0.5) * kCell));
  return points;
}

void Sample(benchmark::State& state, int width, int height, const std::shared_ptr<host::PointCollection>& points) {
  const auto raster = Open(MakeRaster(width, height));
  for (auto _ : state) {
    const auto values = quarnel::CellValues2(points, raster, 0);
    if (!values || values->Count() != points->PointCount()) {
      state.SkipWithError("the sampler gave no values");
      return;
    }
    benchmark::DoNotOptimize(values->Element(0));
  }
  state.SetItemsProcessed(state.iterations() * points->PointCount());
}

void BM_ScatteredWide(benchmark::State& state) { Sample(state, 20000, 2000, ScatteredPoints(20000, 2000, 3000)); }
void BM_ScatteredTall(benchmark::State& state) { Sample(state, 2000, 20000, ScatteredPoints(2000, 20000, 3000)); }
void BM_ScatteredVeryWide(benchmark::State& state) { Sample(state, 65536, 256, ScatteredPoints(65536, 256, 5000)); }
void BM_RegionInRowOrder(benchmark::State& state) { Sample(state, 2000, 2000, RegionPoints(2000, 2000)); }

}  // namespace

BENCHMARK(BM_ScatteredWide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScatteredTall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScatteredVeryWide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegionInRowOrder)->Unit(benchmark::kMillisecond)->UseRealTime();
