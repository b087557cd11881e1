// Saving an engine result streams the evaluation into the file, and the
// statistics the save computed serve the saved band: both must give exactly
// what materialising the result and reading the file back gives.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/SameStatistics.h"

namespace {

using namespace host;

engine::GridSpec GridOfCells(int32_t cols, int32_t rows) {
  engine::GridSpec grid;
  grid.XMin = 500000;
  grid.YMax = 4100000;
  grid.cx = grid.cy = 30;
  grid.cols = cols;
  grid.rows = rows;
  return grid;
}

// Taller than one evaluation strip and one 256-row write step, not a multiple
// of either, with NoData cells scattered through it; `inType`: values already
// rounded to the pixel type, as an engine operation gives them.
engine::NodePtr TallNode(int32_t pixelType, double scale, bool inType = false) {
  const engine::GridSpec grid = GridOfCells(37, 611);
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

// The tools' road: statistics of the engine result first (not written out
// for them: summed by whatever reads them, or by the save), then the save,
// then the saved band's statistics and histogram. Every figure equals a
// fresh pass, and no scratch copy of the result is made on the way.
TEST(StreamedSave, StatisticsAskedOfAResultEqualAFreshPassBeforeAndAfterTheSave) {
  fixtures::TempDir dir;
  auto folder = Folder(dir.path());
  const struct {
    const char* format;
    const char* name;
    int32_t pixelType;
    int32_t savedType;
    bool inType;  // the cells already in the pixel type, as operations give them
  } cases[] = {
      {"TIFF", "f.tif", engine::pixel::Float32, pixel_type::Float, true},
      {"TIFF", "i.tif", engine::pixel::Int32, pixel_type::S32, true},
      {"IMAGINE Image", "f.img", engine::pixel::Float32, pixel_type::Float, true},
      {"TIFF", "narrowed.tif", engine::pixel::Float64, pixel_type::Float, true},  // cells change in the save
      {"TIFF", "rounded.tif", engine::pixel::Float32, pixel_type::Float, false},  // written out to be known
  };
  for (const auto& c : cases) {
    auto result = MakeEngineResult(TallNode(c.pixelType, 30, c.inType));
    auto band = result->RasterDataset()->Item(0);
    band->ComputeStatsAndHist();
    auto* engineResult = dynamic_cast<EngineRasterDataset*>(result->RasterDataset().get());
    ASSERT_NE(engineResult, nullptr) << c.name;
    EXPECT_FALSE(engineResult->IsMaterialised()) << c.name;
    const auto stats = band->Statistics();
    EXPECT_EQ(engineResult->IsMaterialised(), !c.inType) << c.name;
    // (A pass over the cells as a read gives them now.)
    const StatsResult fresh = ComputeBandStatistics(*band, true);
    EXPECT_EQ(stats->Mean(), fresh.mean) << c.name;
    EXPECT_EQ(stats->StandardDeviation(), fresh.stdDev) << c.name;
    EXPECT_EQ(stats->Minimum(), fresh.minimum) << c.name;

    result->Properties()->SetPixelType(c.savedType);
    result->SaveAs(c.name, folder, c.format);
    auto saved = folder->OpenRasterDataset(c.name)->Item(0);
    saved->ComputeStatsAndHist();
    const StatsResult again = ComputeBandStatistics(*folder->OpenRasterDataset(c.name)->Item(0), true);
    EXPECT_EQ(saved->Statistics()->Mean(), again.mean) << c.name;
    EXPECT_EQ(saved->Statistics()->StandardDeviation(), again.stdDev) << c.name;
    EXPECT_EQ(saved->Statistics()->Maximum(), again.maximum) << c.name;
    EXPECT_EQ(saved->Histogram(), std::vector<double>(again.histogram.begin(), again.histogram.end())) << c.name;
  }
}

// A result whose statistics were asked for still reads its sources; when the
// host is about to delete, rename or write one of them, the result takes its
// cells off them first: its cells and statistics stay those of the moment
// they were asked for.
TEST(StreamedSave, AResultWithStatisticsAskedKeepsItsCellsWhenItsSourceChanges) {
  for (const char* change : {"delete", "rename", "write"}) {
    fixtures::TempDir dir;
    fixtures::RasterSpec spec;
    spec.width = 40;
    spec.height = 300;
    spec.geotransform = {500000, 30, 0, 4100000, 0, -30};
    std::vector<float> cells(static_cast<size_t>(spec.width) * spec.height);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i % 113) * 0.5f;
    fixtures::WriteFloatTiff(dir / "dem.tif", spec, cells);
    auto folder = Folder(dir.path());
    auto dem = folder->OpenRasterDataset("dem.tif");
    auto result =
        MakeEngineResult(engine::MakeBinary(engine::BinaryOp::Plus, dem->EngineNode(0), engine::MakeScalar(1, false)));
    auto band = result->RasterDataset()->Item(0);
    band->ComputeStatsAndHist();
    auto* engineResult = dynamic_cast<EngineRasterDataset*>(result->RasterDataset().get());
    ASSERT_NE(engineResult, nullptr);
    EXPECT_FALSE(engineResult->IsMaterialised()) << change;
    const std::vector<double> before = fixtures::ReadBand(dir / "dem.tif");

    if (std::string(change) == "delete") {
      dem.reset();
      folder->OpenRasterDataset("dem.tif")->Delete();
    } else if (std::string(change) == "rename") {
      dem.reset();
      folder->OpenRasterDataset("dem.tif")->Rename("moved.tif");
    } else {
      dem.reset();
      auto update = OpenRasterFile(folder, "dem.tif", dir / "dem.tif", true);
      std::vector<double> zeros(static_cast<size_t>(spec.width) * spec.height, 0.0);
      update->WriteBlock(0, 0, 0, spec.width, spec.height, zeros.data(), nullptr);
      update->Flush();
    }
    EXPECT_TRUE(engineResult->IsMaterialised()) << change;
    result->SaveAs("kept.tif", folder, "TIFF");
    const std::vector<double> kept = fixtures::ReadBand(dir / "kept.tif");
    ASSERT_EQ(kept.size(), before.size()) << change;
    double sum = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i], before[i] + 1) << change << " cell " << i;
      sum += before[i] + 1;
    }
    EXPECT_DOUBLE_EQ(band->Statistics()->Mean(), sum / static_cast<double>(kept.size())) << change;
  }
}

// The histogram's workers open the saved file (which commits its path) while
// the calling thread makes and drops results whose statistics were asked
// for (each one a reader of its source, registered and expired): the host's
// record of pending work is shared by those threads.
TEST(StreamedSave, FilesOpenedByWorkersWhileReadersComeAndGo) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 8;
  spec.height = 8;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, std::vector<float>(64, 1.5f));
  auto folder = Folder(dir.path());
  const engine::NodePtr dem = folder->OpenRasterDataset("dem.tif")->EngineNode(0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> openers;
  for (int t = 0; t < 4; ++t)
    openers.emplace_back([&] {
      while (!stop) OpenRasterFile(nullptr, "dem.tif", dir / "dem.tif");
    });
  for (int round = 0; round < 30; ++round) {
    std::vector<std::shared_ptr<Raster>> results;
    for (int k = 0; k < 200; ++k) {
      results.push_back(
          MakeEngineResult(engine::MakeBinary(engine::BinaryOp::Plus, dem, engine::MakeScalar(k, false))));
      results.back()->RasterDataset()->Item(0)->ComputeStatsAndHist();
    }
  }  // (each round's readers expire together)
  stop = true;
  for (auto& t : openers) t.join();
  auto last = MakeEngineResult(engine::MakeBinary(engine::BinaryOp::Plus, dem, engine::MakeScalar(1, false)));
  last->RasterDataset()->Item(0)->ComputeStatsAndHist();
  EXPECT_EQ(last->RasterDataset()->Item(0)->Statistics()->Mean(), 2.5);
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

// An integer result's cells hold no -0 once written: the statistics known
// from the pass that writes them (writing the result out, or a save) are
// those a read of the file finds, to the sign of a zero.
TEST(StreamedSave, AnIntegerResultsZerosComeBackWithoutASign) {
  fixtures::TempDir dir;
  auto folder = Folder(dir.path());
  const struct {
    const char* label;
    std::vector<double> values;
  } cases[] = {{"zeros and fours", {-0.0, 0.0, 4, -0.0, 0.0, 4}}, {"zeros only", {-0.0, 0.0, -0.0, 0.0, 0.0, 0.0}}};
  int serial = 0;
  for (const auto& c : cases) {
    auto node = [&] {
      return engine::MakeMemorySource(GridOfCells(3, 2), engine::pixel::Int32, engine::kIntNoData, c.values,
                                      std::vector<uint8_t>(c.values.size(), 1));
    };
    auto written = MakeEngineResult(node());
    auto* engineResult = Query<EngineRasterDataset>(written->RasterDataset()).get();
    engineResult->Materialise();
    ASSERT_TRUE(engineResult->KnownStatistics(0)) << c.label;
    const StatsResult read = ComputeBandStatistics(*written->RasterDataset()->Item(0), false);
    EXPECT_FALSE(std::signbit(engineResult->KnownStatistics(0)->minimum)) << c.label;
    EXPECT_FALSE(std::signbit(engineResult->KnownStatistics(0)->mean)) << c.label;
    EXPECT_FALSE(std::signbit(read.minimum)) << c.label;

    const std::string name = "z" + std::to_string(++serial) + ".tif";
    MakeEngineResult(node())->SaveAs(name, folder, "TIFF");
    auto saved = folder->OpenRasterDataset(name)->Item(0);
    saved->ComputeStatsAndHist();
    EXPECT_FALSE(std::signbit(saved->Statistics()->Minimum())) << c.label;
    EXPECT_FALSE(std::signbit(saved->Statistics()->Mean())) << c.label;
  }
}

// A save that fails part way fails as a whole and leaves nothing in the
// folder: a cell its type cannot hold (found by one of the engine's
// workers), a file that cannot grow past 64 KiB (found by the thread that
// writes the blocks) or cannot take its last byte (the last bytes go out as
// the file closes).
TEST(StreamedSave, ASaveThatFailsPartWayLeavesNothingBehind) {
  const engine::GridSpec grid = GridOfCells(1024, 1500);
  std::vector<double> values(static_cast<size_t>(grid.cols) * grid.rows);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(static_cast<uint32_t>(i * 2654435761u) >> 24);  // 0..255, noise
  values[values.size() - 5000] = 300;                                               // no byte holds it
  const std::vector<uint8_t> valid(values.size(), 1);
  auto result = [&] {
    return MakeEngineResult(
        engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, values, valid));
  };
  fixtures::TempDir dir;
  std::filesystem::create_directory(dir / "out");
  auto folder = Folder(dir / "out");
  result()->SaveAs("whole.tif", folder, "TIFF");
  const auto whole = std::filesystem::file_size(dir / "out/whole.tif");
  folder->OpenRasterDataset("whole.tif")->Delete();

  struct Case {
    const char* what;
    std::optional<rlim_t> fileLimit;
    int32_t error;
  };
  const Case cases[] = {{"a byte cell of 300", std::nullopt, err::FormatCannotStore},
                        {"no room for the blocks", 64 << 10, err::WriteFailed},
                        {"no room for the last byte", whole - 1, err::WriteFailed}};
  for (const auto& c : cases) {
    auto raster = result();
    if (!c.fileLimit) raster->Properties()->SetPixelType(pixel_type::U8);
    // (Writes past the limit fail with EFBIG instead of raising SIGXFSZ.)
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    if (c.fileLimit) limited.rlim_cur = *c.fileLimit;
    auto* const signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    try {
      raster->SaveAs("r.tif", folder, "TIFF");
      ADD_FAILURE() << c.what << ": saved";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, c.error) << c.what << ": " << e.description;
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << c.what;
  }
}

}  // namespace
