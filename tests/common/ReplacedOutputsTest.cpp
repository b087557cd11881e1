// Outputs set aside for replacement: deleted once the replacement exists, put
// back otherwise, and recovered from a process that died before deciding.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ReplacedOutputs.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// Hidden names are listed too, which is how the tests see what is set aside. The sort is needed
// because a directory iterator gives no fixed order.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the folder afresh at each call, so no test relies on a workspace opened before files were
// moved.
std::shared_ptr<host::RasterWorkspace> Folder(const std::string& path) {
  return host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(path, 0));
}

// Gives each test a folder with two small rasters whose cell values differ, so reading "old.tif"
// back tells whether the original or its replacement holds the name. Only "old.tif" gets
// statistics, and with them the sidecar "old.tif.aux.xml".
class ReplacedOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WriteIntTiff(dir / "old.tif", fixtures::RasterSpec{2, 2}, {1, 2, 3, 4});
    fixtures::WriteIntTiff(dir / "new.tif", fixtures::RasterSpec{2, 2}, {5, 6, 7, 8});
    // A sidecar travels with its dataset.
    Folder(dir.path())->OpenRasterDataset("old.tif")->Item(0)->ComputeStatsAndHist();
  }
  fixtures::TempDir dir;
};

TEST_F(ReplacedOutputs, AnOutputNotReplacedComesBackWithItsSidecar) {
  ASSERT_TRUE(SetAsideForReplacement(Folder(dir.path())->OpenRasterDataset("old.tif")));
  EXPECT_FALSE(fs::exists(dir / "old.tif"));
  const auto hidden = Entries(dir.path());
  // Two hidden entries: the raster and its sidecar, both moved out of the way.
  EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(), [](const std::string& n) { return n[0] == '.'; }), 2);
  // Nothing has taken the name "old.tif" meanwhile, so settling moves both back.
  SettleReplacedOutputs();
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"new.tif", "old.tif", "old.tif.aux.xml"}));
  EXPECT_EQ(fixtures::ReadBand(dir / "old.tif"), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(ReplacedOutputs, AReplacedOutputGoesOnceItsReplacementExists) {
  ASSERT_TRUE(SetAsideForReplacement(Folder(dir.path())->OpenRasterDataset("old.tif")));
  // The move frees "new.tif" as well, so "old.tif" alone is expected afterwards. The old sidecar
  // has to go with its raster, or its statistics would describe the replacement.
  fs::rename(dir / "new.tif", dir / "old.tif");  // the run wrote its output
  SettleReplacedOutputs();
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"old.tif"}));
  EXPECT_EQ(fixtures::ReadBand(dir / "old.tif"), (std::vector<double>{5, 6, 7, 8}));
  SettleReplacedOutputs();  // nothing is left to settle
}

// A grid is a folder, and the name it is set aside under is no grid name.
TEST_F(ReplacedOutputs, AGridIsPutBackOrDeletedLikeAFile) {
  // Writes a grid of one row and two cells that hold the same value, so {1, 1} or {2, 2} read back
  // tells which of the two grids is in place.
  auto writeGrid = [&](double value) {
    auto ds = host::Query<host::FolderRasterWorkspace>(Folder(dir.path()))
                  ->CreateRasterDataset("agrid", "GRID", host::Point(0, 0), 2, 1, 1, 1, 1, host::pixel_type::Float,
                                        nullptr, true);
    auto raster = ds->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(host::PixelPair(2, 1));
    for (int x = 0; x < 2; ++x) block->SetVal(0, x, 0, host::Variant(value));
    raster->Write(host::PixelPair(0, 0), *block);
    ds->Flush();
  };
  writeGrid(1);
  // The whole listing is kept for comparison, so whatever creating a grid puts beside it need not
  // be named here, and a hidden folder left behind would show up.
  const auto before = Entries(dir.path());
  ASSERT_TRUE(SetAsideForReplacement(Folder(dir.path())->OpenRasterDataset("agrid")));
  EXPECT_FALSE(fs::exists(dir / "agrid"));
  SettleReplacedOutputs();
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_EQ(fixtures::ReadBand(dir / "agrid"), (std::vector<double>{1, 1}));

  // The second round starts from the grid just put back. This time the name is taken again before
  // settling, so the grid set aside is deleted.
  ASSERT_TRUE(SetAsideForReplacement(Folder(dir.path())->OpenRasterDataset("agrid")));
  writeGrid(2);
  SettleReplacedOutputs();
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_EQ(fixtures::ReadBand(dir / "agrid"), (std::vector<double>{2, 2}));
}

// Builds by hand the names a run leaves behind: a ".", the stem, the marker, the process id, a
// number and the extension. Recovery has to read from such a name both the owner and the name to
// give back.
TEST_F(ReplacedOutputs, WhatADeadProcessSetAsideIsRecovered) {
  const pid_t child = fork();
  // Leaves without the exit handlers and stream flushing that the child inherited from the test
  // program.
  if (child == 0) _exit(0);
  int status = 0;
  // The wait is what frees the id; until then the ended child stays in the process table and could
  // still pass for a live process.
  waitpid(child, &status, 0);
  const std::string dead = std::to_string(child);
  // A file whose name is free again, one that was replaced, and one of a
  // process that still runs (this one), which stays as it is.
  fs::rename(dir / "old.tif", dir / (".old.quarnel-replaced-" + dead + "-0.tif"));
  // The sidecar carries the same hidden stem as its raster, so the pair can return together as
  // "old.tif" and "old.tif.aux.xml".
  fs::rename(dir / "old.tif.aux.xml", dir / (".old.quarnel-replaced-" + dead + "-0.tif.aux.xml"));
  // "new.tif" still exists, so this copy counts as replaced and is deleted instead of being moved
  // over it.
  fs::copy_file(dir / "new.tif", dir / (".new.quarnel-replaced-" + dead + "-1.tif"));
  const std::string live = ".mine.quarnel-replaced-" + std::to_string(getpid()) + "-2.tif";
  fs::copy_file(dir / "new.tif", dir / live);
  RecoverSetAsideOutputs(dir.path());
  // The live process's file sorts first because "." comes before the letters.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{live, "new.tif", "old.tif", "old.tif.aux.xml"}));
  EXPECT_EQ(fixtures::ReadBand(dir / "old.tif"), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(fixtures::ReadBand(dir / "new.tif"), (std::vector<double>{5, 6, 7, 8}));
}

}  // namespace
}  // namespace quarnel
