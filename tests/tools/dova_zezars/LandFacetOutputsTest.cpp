// What a land-facet run writes into its output folder goes on the way out:
// the temporary grid also when a Stop ended its delete.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/dova_zezars/LandFacetCellPass.h"

namespace quarnel {
namespace {

// Before a grid is deleted, the results still reading it take their cells
// off it. A Stop heard meanwhile ends the delete; the grid stays named, and
// goes with its claim when the run's outputs do.
TEST(LandFacetOutputs, ATemporaryGridWhoseDeleteWasStoppedGoesWithTheOutputs) {
  struct Stopped {};
  struct StoppedReader final : host::PendingWork {
    void CommitPending() override { throw Stopped{}; }
  };
  fixtures::TempDir dir;
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0);
  auto reader = std::make_shared<StoppedReader>();
  {
    LandFacetOutputs outputs(workspace, dir.path());
    const std::string name = outputs.NewTemporaryName();
    auto grid = host::Query<host::FolderRasterWorkspace>(workspace)->CreateRasterDataset(
        name, "GRID", host::Point(0, 0), 2, 1, 1, 1, 1, host::pixel_type::Float, nullptr, true);
    auto raster = grid->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(host::PixelPair(2, 1));
    for (int x = 0; x < 2; ++x) block->SetVal(0, x, 0, host::Variant(x + 1.0));
    raster->Write(host::PixelPair(0, 0), *block);
    grid->Flush();  // written out, so that its readers are the ones of its folder
    outputs.WroteTemporary(name, grid);
    grid.reset();

    host::DatasetRegistry::Instance().RegisterReader(dir / name, reader);
    EXPECT_THROW(outputs.DropTemporary(), Stopped);
    EXPECT_TRUE(std::filesystem::is_directory(dir / name));
    reader.reset();  // the stopped run's results go as it unwinds
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename() != "info") left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
}  // namespace quarnel
