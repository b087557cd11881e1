// Saving rasters in each output format, read back with GDAL: values, grid,
// spatial reference and statistics; and the formats' refusals.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/analysis/NeighborhoodOperator.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;
namespace fs = std::filesystem;

// Each test writes small source TIFFs into its own temporary folder, opens them through the host's
// folder workspace, and then saves them or takes their statistics. GridOf and HasStatistics look
// at a file through GDAL alone, so the host's writer is not judged only by the host's reader,
// while Open goes through the host and shows what its users would see. EntriesOf shows what a save
// left in a folder. Refusals share one pattern: the ADD_FAILURE after a call is reached only when
// the call did not throw, and the catch checks the error number.
struct Grid {
  double gt[6];
  int cols, rows;
  std::string wkt;
};

// A file that does not open records a failure without stopping the test and returns a zeroed Grid,
// so the caller's comparisons can still run. A file without a spatial reference gives an empty
// wkt.
Grid GridOf(const std::string& path) {
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  EXPECT_TRUE(ds) << path;
  Grid g{};
  if (!ds) return g;
  ds->GetGeoTransform(g.gt);
  g.cols = ds->GetRasterXSize();
  g.rows = ds->GetRasterYSize();
  if (auto* srs = ds->GetSpatialRef()) {
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    g.wkt = wkt;
    // GDAL allocates the exported text, so it must be released with CPLFree; the assignment above
    // has already copied it into the string.
    CPLFree(wkt);
  }
  return g;
}

bool HasStatistics(const std::string& path) {
  // A fresh open sees only what was stored (PAM or native), never a recomputation.
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  double mn, mx, mean, sd;
  // The two FALSE arguments refuse approximate statistics and forbid a forced scan, so CE_None
  // comes back only when band 1 already has statistics. A file that does not open counts as having
  // none.
  return ds && ds->GetRasterBand(1)->GetStatistics(FALSE, FALSE, &mn, &mx, &mean, &sd) == CE_None;
}

std::shared_ptr<RasterDataset> Open(const std::string& folder, const std::string& name) {
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(folder));
  return ws->OpenRasterDataset(name);
}

TEST(RasterSaveAs, EveryFormatKeepsValuesGridAndSpatialReference) {
  fixtures::TempDir dir;
  // 5 columns by 4 rows, 30-unit cells with the top left corner at (500000, 4200000), and 255 as
  // NoData. Only the last cell holds 255, at index 3 * 5 + 4 = 19.
  fixtures::RasterSpec spec{5, 4, {500000, 30, 0, 4200000, 0, -30}, 255.0};
  std::vector<int32_t> cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 255};
  fixtures::WriteIntTiff(dir / "src.tif", spec, cells);
  fs::create_directory(dir / "out");
  auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir / "out");
  auto source = Open(dir.path(), "src.tif");
  // Byte cells fit every format; JPEG is lossy even at quality 100.
  auto raster = source->CreateDefaultRaster();
  Query<RasterSaveAs>(raster);
  struct Case {
    const char* key;
    const char* name;
    double tolerance;
  } cases[] = {{"TIFF", "a.tif", 0},
               {"IMAGINE Image", "a.img", 0},
               {"GRID", "agrid", 0},
               {"JP2", "a.jp2", 0},
               {"JPG", "a.jpg", 3}};
  Grid expected = GridOf(dir / "src.tif");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto props = raster->Properties();
    // All cases share one raster, so the type is set anew before each save; otherwise the type of
    // the previous case could carry over. The source cells run from 1 to 255 and fit both types.
    props->SetPixelType(c.key == std::string("JPG") || c.key == std::string("JP2") ? pixel_type::U8 : pixel_type::S32);
    auto saved = raster->SaveAs(c.name, ws, c.key);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Name(), c.name);
    std::string path = dir / ("out/" + std::string(c.name));
    Grid g = GridOf(path);
    EXPECT_EQ(g.cols, expected.cols);
    EXPECT_EQ(g.rows, expected.rows);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(g.gt[i], expected.gt[i]);
    // The references are compared after parsing, not as WKT text, so a format may word the same
    // reference differently.
    auto a = SpatialReferenceFromWkt(g.wkt), b = SpatialReferenceFromWkt(expected.wkt);
    EXPECT_TRUE(SameSpatialReference(a, b));
    auto values = fixtures::ReadBand(path);
    ASSERT_EQ(values.size(), cells.size());
    // The loop stops before the last cell, which is NoData and is checked through the mask below.
    // A tolerance of 0 demands exact equality; JPG may be off by up to 3.
    for (size_t i = 0; i + 1 < cells.size(); ++i) EXPECT_NEAR(values[i], cells[i], c.tolerance) << i;
    // The NoData cell reads as NoData through the host.
    auto reread = Open(dir / "out", c.name)->CreateDefaultRaster();
    auto block = reread->CreatePixelBlock(PixelPair(5, 4));
    reread->Read(PixelPair(0, 0), *block);
    EXPECT_EQ(block->ValidMask(0)[19], 0);
    EXPECT_EQ(block->ValidMask(0)[0], 1);
    EXPECT_TRUE(HasStatistics(path));
  }
  // Nothing is overwritten.
  try {
    // The first case of the loop already wrote a.tif into this workspace, so the same name must
    // now be refused.
    raster->SaveAs("a.tif", ws, "TIFF");
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::AlreadyExists);
  }
}

TEST(RasterSaveAs, JpegFormatsRefuseCellsTheyWouldDamage) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{3, 2};
  fixtures::WriteFloatTiff(dir / "f.tif", spec, {0.5f, 1, 2, 3, 4, 5});
  fixtures::WriteIntTiff(dir / "i.tif", spec, {1, 2, 3, 4, 5, 70000});
  auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
  struct Case {
    const char* source;
    const char* key;
    const char* name;
    const char* message;
  } cases[] = {
      {"f.tif", "JPG", "f.jpg",
       "JPEG File cannot store 32-bit floating point cells without damaging them; choose ESRI GRID, Imagine Image or "
       "TIFF File"},
      {"f.tif", "JP2", "f.jp2", "JPEG 2000 File cannot store 32-bit floating point cells"},
      {"i.tif", "JPG", "i.jpg", "JPEG File cannot store signed 32-bit integer cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Open(dir.path(), c.source)->SaveAs(c.name, ws, c.key);
      ADD_FAILURE() << "saved";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::FormatCannotStore);
      // rfind with position 0 can match only at the start, so this is a prefix test: the
      // description may go on after the expected text.
      EXPECT_EQ(e.description.rfind(c.message, 0), 0u) << e.description;
    }
    // A refused save must not leave a file under the requested name, not even an empty one.
    EXPECT_FALSE(fs::exists(dir / c.name));
  }
  EXPECT_FALSE(RasterFormat::CanStore("JPG", pixel_type::S16));
  EXPECT_TRUE(RasterFormat::CanStore("JP2", pixel_type::U16));
  // A geodatabase takes no rasters.
  auto gdb = FileGeodatabaseWorkspaceFactory().Create(dir.path(), "g", nullptr)->Open();
  try {
    // The key and the cells would suit a folder, so the refusal comes from the kind of workspace.
    Open(dir.path(), "f.tif")->SaveAs("r", gdb, "TIFF");
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::RasterInGeodatabase);
  }
}

// The id of a process that has ended: a child that exits at once, reaped.
int64_t DeadProcessId() {
  const pid_t child = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the stream buffers
  // it inherited from the test process.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child stays in the process table and its id still looks
  // taken; reaping it makes the id that of no process.
  waitpid(child, &status, 0);
  return child;
}

// Names are sorted because directory iteration has no defined order. Hidden entries and folders
// are included, but not the contents of folders, so dot-named leftovers show up in comparisons.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RasterSaveAs, JpegTwoThousandKeepsIntegerCellsInTheSmallestTypeGdalReadsBack) {
  // The sources are all written as 32-bit integers, so the stored type has to follow from the
  // values. For example, 65534 needs an unsigned 16-bit type, and -5 together with 5 a signed one,
  // although small values alone give a byte.
  fixtures::TempDir dir;
  struct Case {
    std::vector<int32_t> cells;  // the last cell is NoData
    GDALDataType stored;
  } cases[] = {
      {{1, 2, 3, 1, 2, 3, 1, -9999}, GDT_Byte},        // slope classes
      {{0, 255, 7, 8, 9, 10, 11, -9999}, GDT_UInt16},  // no byte value left for NoData
      {{1, 300, 2, 65534, 5, 6, 7, -9999}, GDT_UInt16},
      {{-5, 5, 0, 1, 2, 3, 4, -9999}, GDT_Int16},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string source = dir / ("s" + std::to_string(n) + ".tif");
    // The number is incremented only here, after the source name used it, so each pair shares one
    // number: s0.tif is saved as c0.jp2.
    const std::string name = "c" + std::to_string(n++) + ".jp2";
    fixtures::WriteIntTiff(source, fixtures::RasterSpec{4, 2}, c.cells);
    auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
    Open(dir.path(), FileNameOf(source))->SaveAs(name, ws, "JP2");
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / name).c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetRasterBand(1)->GetRasterDataType(), c.stored);
    const auto values = fixtures::ReadBand(dir / name);
    for (size_t i = 0; i + 1 < c.cells.size(); ++i) EXPECT_EQ(values[i], c.cells[i]) << i;
    auto block = Open(dir.path(), name)->CreateDefaultRaster()->CreatePixelBlock(PixelPair(4, 2));
    Open(dir.path(), name)->CreateDefaultRaster()->Read(PixelPair(0, 0), *block);
    // Index 7 is the last cell of the 4 by 2 raster, the one written as -9999. It must read as
    // NoData whatever value the stored type uses for it.
    EXPECT_EQ(block->ValidMask(0)[7], 0);
    EXPECT_EQ(block->ValidMask(0)[0], 1);
  }
  // Values no 16-bit type holds cannot be written losslessly.
  fixtures::WriteIntTiff(dir / "wide.tif", fixtures::RasterSpec{2, 1}, {0, 70000});
  try {
    Open(dir.path(), "wide.tif")->SaveAs("wide.jp2", RasterFolderWorkspaceFactory().OpenFromFile(dir.path()), "JP2");
    ADD_FAILURE() << "saved";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::FormatCannotStore);
  }
  EXPECT_FALSE(fs::exists(dir / "wide.jp2"));
}

TEST(RasterSaveAs, SavesLeaveOnlyTheirDatasetAndClearWhatDeadProcessesLeft) {
  fixtures::TempDir dir;
  fixtures::WriteIntTiff(dir / "src.tif", fixtures::RasterSpec{3, 2}, {1, 2, 3, 4, 5, 6});
  fs::create_directory(dir / "out");
  const std::string dead = std::to_string(DeadProcessId());
  // The test's own id is certain to belong to a running process, so a leftover bearing it must
  // survive the saves.
  const std::string live = std::to_string(getpid());
  // Leftovers of a killed run (a partial file, a grid's staging folder, a
  // grid set aside for deletion) and the partial output of a running one.
  std::ofstream(dir / ("out/.a.quarnel-partial-" + dead + "-0.tif")) << "x";
  // The nested folder makes this leftover non-empty, so clearing it takes a recursive removal.
  fs::create_directories(dir / ("out/.g.quarnel-partial-" + dead + "-3/sub"));
  fs::create_directories(dir / ("out/.h.quarnel-deleted-" + dead));
  std::ofstream(dir / ("out/.b.quarnel-partial-" + live + "-9.tif")) << "x";
  auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir / "out");
  auto raster = Open(dir.path(), "src.tif")->CreateDefaultRaster();
  // Set once for all five saves, since JPG and JP2 as well as the other formats store byte cells.
  raster->Properties()->SetPixelType(pixel_type::U8);
  for (const auto& [name, key] : {std::pair{"a.tif", "TIFF"}, std::pair{"a.img", "IMAGINE Image"},
                                  std::pair{"a.jp2", "JP2"}, std::pair{"a.jpg", "JPG"}, std::pair{"agrid", "GRID"}})
    raster->SaveAs(name, ws, key);
  // Of the four planted entries only the one with the live id remains. Each dataset has its
  // .aux.xml beside it, and the grid's lies next to its folder, not inside it.
  EXPECT_EQ(EntriesOf(dir / "out"),
            (std::vector<std::string>{".b.quarnel-partial-" + live + "-9.tif", "a.img", "a.img.aux.xml", "a.jp2",
                                      "a.jp2.aux.xml", "a.jpg", "a.jpg.aux.xml", "a.tif", "a.tif.aux.xml", "agrid",
                                      "agrid.aux.xml"}));
  // A running process's partial output is no dataset of the folder.
  std::vector<std::string> listed;
  // The listing must leave out both the live partial file, which is still on disk, and the
  // .aux.xml companions.
  for (const auto& entry : ws->ListDatasets()) listed.push_back(entry.first);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.img", "a.jp2", "a.jpg", "a.tif", "agrid"}));
}

TEST(RasterSaveAs, AnInputGdalCannotReadFailsTheSaveAndLeavesNoOutput) {
  fixtures::TempDir dir;
  std::vector<float> cells(40 * 30);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i);
  fixtures::WriteFloatTiff(dir / "damaged.tif", fixtures::RasterSpec{40, 30}, cells);
  fixtures::DamageTiffStripOffsets(dir / "damaged.tif");
  fs::create_directory(dir / "out");
  auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir / "out");
  // Opening the damaged file and building the focal result both happen outside the try, so they
  // must succeed; the error may appear only once SaveAs reads cells.
  auto damaged = Open(dir.path(), "damaged.tif");
  // Read directly, and through an engine result that reads it tile by tile.
  auto focal = std::make_shared<NeighborhoodOperator>();
  Neighborhood circle;
  circle.SetCircle(45, neighborhood_units::MapUnits);
  std::shared_ptr<Raster> sources[] = {damaged->CreateDefaultRaster(),
                                       focal->FocalStatistics(damaged, focal_statistic::Mean, circle, true)};
  for (const auto& source : sources) {
    try {
      source->SaveAs("out.tif", ws, "TIFF");
      ADD_FAILURE() << "saved";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::CannotOpen);
      // The message must name the input that could not be read, not the output being written.
      EXPECT_NE(e.description.find("damaged.tif"), std::string::npos) << e.description;
    }
    // EntriesOf also sees hidden names, so this rules out an abandoned partial file as well as
    // out.tif.
    EXPECT_TRUE(EntriesOf(dir / "out").empty());
  }
}

TEST(RasterStatistics, ComputedStatisticsAreGdalsAndPopulation) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{2, 2};
  fixtures::WriteFloatTiff(dir / "s.tif", spec, {1, 2, 4, -9999});
  {
    auto band = Open(dir.path(), "s.tif")->Item(0);
    band->ComputeStatsAndHist();
    auto stats = band->Statistics();
    EXPECT_DOUBLE_EQ(stats->Minimum(), 1);
    EXPECT_DOUBLE_EQ(stats->Maximum(), 4);
    EXPECT_DOUBLE_EQ(stats->Mean(), 7.0 / 3);
    // Population deviation divides by the 3 valid cells: 21/3 - 49/9 = 14/9, whose root is about
    // 1.247. Dividing by 2 would give about 1.528, and counting -9999 would ruin every figure.
    EXPECT_NEAR(stats->StandardDeviation(), std::sqrt((1 + 4 + 16) / 3.0 - 49.0 / 9), 1e-12);
  }
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / "s.tif").c_str(), GDAL_OF_RASTER));
  double mn, mx, mean, sd;
  // With approximation and forced scanning both off, this succeeds only if ComputeStatsAndHist
  // left its results where a separate GDAL open finds them.
  ASSERT_EQ(ds->GetRasterBand(1)->GetStatistics(FALSE, FALSE, &mn, &mx, &mean, &sd), CE_None);
  EXPECT_NEAR(mean, 7.0 / 3, 1e-12);
  // A band without a valid cell.
  fixtures::WriteFloatTiff(dir / "empty.tif", spec, {-9999, -9999, -9999, -9999});
  // Asking for statistics does not throw when all cells are NoData: the object comes back with
  // IsValid false, and the error is raised only when a value such as the mean is requested.
  auto stats = Open(dir.path(), "empty.tif")->Item(0)->Statistics();
  EXPECT_FALSE(stats->IsValid());
  try {
    stats->Mean();
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::NoValidCells);
  }
}

}  // namespace
