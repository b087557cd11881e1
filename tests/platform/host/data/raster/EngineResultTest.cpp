// Engine results as host rasters: reads evaluate the node, statistics
// materialise it, saves stream it, and any raster input gives back a node.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Three columns by two rows of cells 10 wide, row-major from the top left. The 0 at index 4
// (column 1, row 1) is marked invalid, so the tests can tell a masked cell from a real value.
engine::NodePtr SmallNode() {
  engine::GridSpec grid;
  grid.XMin = 100;
  grid.YMax = 200;
  grid.cx = grid.cy = 10;
  grid.cols = 3;
  grid.rows = 2;
  return engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, {1, 2, 3, 4, 0, 6},
                                  {1, 1, 1, 1, 0, 1});
}

TEST(EngineResults, ReadStatisticsAndSaveThroughTheHost) {
  // Declared first so that it is destroyed last, after the dataset opened below on a file inside
  // it.
  fixtures::TempDir dir;
  auto result = MakeEngineResult(SmallNode());
  auto ds = result->RasterDataset();
  EXPECT_EQ(ds->Format(), "MEM");
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(ds->Name().rfind("tmp_", 0), 0u);
  // Two rows of 10 below the top at 200: 200 - 2 * 10 = 180.
  EXPECT_DOUBLE_EQ(result->Extent().YMin(), 180);
  auto block = result->CreatePixelBlock(PixelPair(3, 2));
  result->Read(PixelPair(0, 0), *block);
  EXPECT_EQ(block->ValidMask(0), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
  // Column 2 of row 1 is index 1 * 3 + 2 = 5, the last cell.
  EXPECT_EQ(block->GetVal(0, 2, 1).ToDouble(), 6);

  auto band = result->Item(0);
  band->ComputeStatsAndHist();
  // The invalid cell counts in neither sum nor divisor: 1 + 2 + 3 + 4 + 6 = 16 over 5 cells.
  EXPECT_DOUBLE_EQ(band->Statistics()->Mean(), 16.0 / 5);

  auto ws = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
  auto saved = result->SaveAs("result.tif", ws, "TIFF");
  auto values = fixtures::ReadBand(dir / "result.tif");
  EXPECT_EQ(values[3], 4);
  std::unique_ptr<GDALDataset> gd(GDALDataset::Open((dir / "result.tif").c_str(), GDAL_OF_RASTER));
  // GDAL returns a number even for a band without NoData; only this flag tells that one is set.
  int has = 0;
  EXPECT_EQ(gd->GetRasterBand(1)->GetNoDataValue(&has), engine::kFloatNoData);
  EXPECT_TRUE(has);

  // Every accepted input gives a node on the same cells.
  for (const std::shared_ptr<os::Object>& input :
       {std::shared_ptr<os::Object>(saved), std::shared_ptr<os::Object>(saved->Item(0)),
        std::shared_ptr<os::Object>(saved->CreateDefaultRaster()), std::shared_ptr<os::Object>(result)}) {
    auto tile = engine::EvaluateTile(EngineNodeOf(input), 0, 2);
    // Index 5 lies in the second row, so the tile must hold both rows.
    EXPECT_EQ(tile.values[5], 6);
    EXPECT_EQ(tile.valid[4], 0);
  }
  try {
    // A pixel block is a host object but no raster input, so asking for its node must throw.
    EngineNodeOf(std::make_shared<PixelBlock>(1, 1, std::vector<int32_t>{9}));
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::InterfaceNotSupported);
  }
}

}  // namespace
