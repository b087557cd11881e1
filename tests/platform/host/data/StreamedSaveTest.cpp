// Saving an engine result streams the evaluation into the file, and the
// statistics the save computed serve the saved band: both must give exactly
// what materialising the result and reading the file back gives.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/data/Raster.h"
#include "platform/host/data/RasterBand.h"
#include "platform/host/data/RasterFile.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/RasterProperties.h"
#include "platform/host/data/RasterStatistics.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/WorkspaceFactory.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/SameStatistics.h"

namespace {

using namespace host;

// Taller than one evaluation band and one 256-row write step, not a multiple
// of either, with NoData cells scattered through it; `inType`: values already
// rounded to the pixel type, as an engine operation gives them.
engine::NodePtr TallNode(int32_t pixelType, double scale, bool inType = false) {
  engine::GridSpec grid;
  grid.XMin = 500000;
  grid.YMax = 4100000;
  grid.cx = grid.cy = 30;
  grid.cols = 37;
  grid.rows = 611;
  std::vector<double> values(static_cast<size_t>(grid.cols) * grid.rows);
  std::vector<uint8_t> valid(values.size(), 1);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = std::round(scale * std::sin(0.013 * static_cast<double>(i)) * 1000) / 1000 + 0.1;
    if (i % 97 == 5) valid[i] = 0;
    if (inType) engine::RoundToType(pixelType, values[i]);
  }
  const double noData = engine::IsIntegerType(pixelType) ? engine::kIntNoData : engine::kFloatNoData;
  return engine::MakeMemorySource(grid, pixelType, noData, values, valid);
}

std::shared_ptr<RasterWorkspace> Folder(const std::string& path) {
  return Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(path));
}

using fixtures::ExpectSameStatistics;

// What the tools do after a save: statistics and histogram of the saved band
// (stored through GDAL) and the exact values the band keeps.
StatsResult StatisticsAfterSave(const std::shared_ptr<RasterWorkspace>& folder, const std::string& name) {
  auto band = folder->OpenRasterDataset(name)->Item(0);
  band->ComputeStatsAndHist();
  auto stats = band->Statistics();
  StatsResult s = ComputeBandStatistics(*band, true);
  if (stats->IsValid()) {
    EXPECT_EQ(stats->Mean(), s.mean) << name;
    EXPECT_EQ(stats->StandardDeviation(), s.stdDev) << name;
  }
  return s;
}

TEST(StreamedSave, AnEngineResultSavedWithoutMaterialisingKeepsCellsAndStatistics) {
  struct Case {
    const char* format;
    const char* extension;
    int32_t pixelType;
    double scale;
  };
  const Case cases[] = {
      {"TIFF", ".tif", engine::pixel::Float32, 50},
      {"TIFF", ".tif", engine::pixel::Int32, 40},       // few values: counted one by one
      {"TIFF", ".tif", engine::pixel::Int32, 1000000},  // too wide a range: equal bins
      {"IMAGINE Image", ".img", engine::pixel::Float32, 7},
      {"GRID", "", engine::pixel::Float32, 3},
  };
  fixtures::TempDir dir;
  auto folder = Folder(dir.path());
  int serial = 0;
  for (const auto& c : cases) {
    const std::string label = std::string(c.format) + " " + std::to_string(c.pixelType) + " " + std::to_string(c.scale);
    const std::string streamedName = "s" + std::to_string(++serial) + c.extension;
    const std::string materialisedName = "m" + std::to_string(serial) + c.extension;

    auto streamed = MakeEngineResult(TallNode(c.pixelType, c.scale));
    streamed->SaveAs(streamedName, folder, c.format);
    auto* engineResult = dynamic_cast<EngineRasterDataset*>(streamed->RasterDataset().get());
    ASSERT_NE(engineResult, nullptr);
    EXPECT_FALSE(engineResult->IsMaterialised()) << label;

    // The reference: materialised first, saved from the scratch file.
    auto materialised = MakeEngineResult(TallNode(c.pixelType, c.scale));
    Query<EngineRasterDataset>(materialised->RasterDataset())->Materialise();
    materialised->SaveAs(materialisedName, folder, c.format);

    EXPECT_EQ(fixtures::ReadBand(dir / streamedName), fixtures::ReadBand(dir / materialisedName)) << label;
    ExpectSameStatistics(StatisticsAfterSave(folder, streamedName), StatisticsAfterSave(folder, materialisedName),
                         label);
  }
}

// The tools' road: statistics of the engine result first (it is written out
// and summed in that pass), then the save, then the saved band's statistics
// and histogram (carried over from the result when its cells are unchanged).
TEST(StreamedSave, StatisticsOfAMaterialisedResultEqualAFreshPassBeforeAndAfterTheSave) {
  fixtures::TempDir dir;
  auto folder = Folder(dir.path());
  const struct {
    const char* format;
    const char* name;
    int32_t pixelType;
    int32_t savedType;
  } cases[] = {
      {"TIFF", "f.tif", engine::pixel::Float32, pixel_type::Float},
      {"TIFF", "i.tif", engine::pixel::Int32, pixel_type::S32},
      {"IMAGINE Image", "f.img", engine::pixel::Float32, pixel_type::Float},
      {"TIFF", "narrowed.tif", engine::pixel::Float64, pixel_type::Float},  // cells change: nothing carried
  };
  for (const auto& c : cases) {
    auto result = MakeEngineResult(TallNode(c.pixelType, 30, true));
    auto band = result->RasterDataset()->Item(0);
    band->ComputeStatsAndHist();
    const auto* engineResult = dynamic_cast<EngineRasterDataset*>(result->RasterDataset().get());
    ASSERT_TRUE(engineResult && engineResult->KnownStatistics()) << c.name;
    ExpectSameStatistics(*engineResult->KnownStatistics(), ComputeBandStatistics(*band, true), c.name);
    EXPECT_EQ(band->Statistics()->Mean(), engineResult->KnownStatistics()->mean) << c.name;

    result->Properties()->SetPixelType(c.savedType);
    result->SaveAs(c.name, folder, c.format);
    auto saved = folder->OpenRasterDataset(c.name)->Item(0);
    saved->ComputeStatsAndHist();
    const StatsResult fresh = ComputeBandStatistics(*folder->OpenRasterDataset(c.name)->Item(0), true);
    EXPECT_EQ(saved->Statistics()->Mean(), fresh.mean) << c.name;
    EXPECT_EQ(saved->Statistics()->StandardDeviation(), fresh.stdDev) << c.name;
    EXPECT_EQ(saved->Statistics()->Maximum(), fresh.maximum) << c.name;
    EXPECT_EQ(saved->Histogram(), std::vector<double>(fresh.histogram.begin(), fresh.histogram.end())) << c.name;
  }
}

TEST(StreamedSave, StatisticsKeptFromTheSaveEqualAFreshPassUntilTheFileChanges) {
  fixtures::TempDir dir;
  auto folder = Folder(dir.path());
  for (int32_t type : {engine::pixel::Float32, engine::pixel::Int32}) {
    const std::string name = "k" + std::to_string(type) + ".tif";
    MakeEngineResult(TallNode(type, 30))->SaveAs(name, folder, "TIFF");
    auto band = folder->OpenRasterDataset(name)->Item(0);
    band->ComputeStatsAndHist();
    ExpectSameStatistics(ComputeBandStatistics(*band, true),
                         ComputeBandStatistics(*folder->OpenRasterDataset(name)->Item(0), true), name);
    const double mean = band->Statistics()->Mean();

    // Cells written behind the host's back: the kept statistics no longer hold.
    {
      std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / name).c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
      ASSERT_TRUE(ds);
      std::vector<double> row(37, 900.0);
      ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 3, 37, 1, row.data(), 37, 1, GDT_Float64, 0, 0, nullptr),
                CE_None);
    }
    std::filesystem::last_write_time(dir / name,
                                     std::filesystem::last_write_time(dir / name) + std::chrono::seconds(2));
    auto changed = folder->OpenRasterDataset(name)->Item(0);
    changed->ComputeStatsAndHist();
    EXPECT_GT(changed->Statistics()->Mean(), mean) << name;
    EXPECT_EQ(changed->Statistics()->Maximum(), 900) << name;
  }
}

}  // namespace
