// Reprojection of a raster onto another grid, checked cell for cell against
// gdalwarp.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/PixelBlock.h"
#include "platform/host/Raster.h"
#include "platform/host/RasterWarp.h"
#include "platform/host/SpatialReference.h"
#include "platform/host/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Each case warps the source through WarpToGrid and runs gdalwarp with the same reference, bounds
// and size, then compares the two band by cell index.
TEST(RasterWarp, NearestNeighbourOntoAnotherGridMatchesGdalwarp) {
  fixtures::TempDir dir;
  // The six numbers are a GDAL geotransform, so the source spans x 500000 to 500240 and y 4200000
  // down to 4199820.
  fixtures::RasterSpec spec{8, 6, {500000, 30, 0, 4200000, 0, -30}};
  std::vector<float> cells;
  // Cell 20 is row 2, column 4 and holds the no-data value. The others are multiples of 1.5, exact
  // in a float, so the results can be compared without a tolerance.
  for (int i = 0; i < 48; ++i) cells.push_back(i == 20 ? -9999.0f : static_cast<float>(i * 1.5));
  fixtures::WriteFloatTiff(dir / "src.tif", spec, cells);
  auto source =
      Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()))->OpenRasterDataset("src.tif");
  struct Case {
    const char* what;
    int epsg;
    double xMin, yMax, cell;
    int cols, rows;
  } cases[] = {{"same reference, shifted grid", 26912, 500010, 4199990, 20, 10, 8},
               {"other reference", 32612, 499990, 4200010, 45, 6, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RasterGrid grid;
    grid.xMin = c.xMin;
    grid.yMax = c.yMax;
    grid.cellX = grid.cellY = c.cell;
    grid.cols = c.cols;
    grid.rows = c.rows;
    grid.sr = SpatialReferenceFromEpsg(c.epsg);
    // In the first grid, column 6 of row 3 has its centre at (500140, 4199920), which falls in
    // source cell 20. In the second, the last row's centres lie 192.5 below the top of a source
    // only 180 high. Each case thus meets no data by a different route.
    auto warped = WarpToGrid(source, 0, grid);
    EXPECT_EQ(warped->Width(), c.cols);
    EXPECT_DOUBLE_EQ(warped->Extent().XMin(), c.xMin);
    EXPECT_TRUE(SameSpatialReference(warped->SpatialReference(), grid.sr));
    std::string reference = dir / "ref.tif";
    std::string command = "gdalwarp -q -overwrite -r near -t_srs EPSG:" + std::to_string(c.epsg) + " -te " +
                          std::to_string(c.xMin) + " " + std::to_string(c.yMax - c.rows * c.cell) + " " +
                          std::to_string(c.xMin + c.cols * c.cell) + " " + std::to_string(c.yMax) + " -ts " +
                          std::to_string(c.cols) + " " + std::to_string(c.rows) + " " + (dir / "src.tif") + " " +
                          reference;
    // A failed command ends the test, since ref.tif would be absent or still hold the previous
    // case's result.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto expected = fixtures::ReadBand(reference);
    auto raster = warped->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(PixelPair(c.cols, c.rows));
    raster->Read(PixelPair(0, 0), *block);
    int noData = 0;
    for (int i = 0; i < c.cols * c.rows; ++i) {
      if (expected[i] == -9999) {
        EXPECT_EQ(block->ValidMask(0)[i], 0) << i;
        ++noData;
      } else {
        EXPECT_EQ(block->Values(0)[i], expected[i]) << i;
      }
    }
    EXPECT_GT(noData, 0);
  }
}

}  // namespace
