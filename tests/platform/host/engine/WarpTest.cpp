// Reprojection against gdalwarp -r near, and extraction of a value set.

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/Error.h"
#include "platform/host/engine/Extract.h"
#include "platform/host/engine/Warp.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Compares warped rasters with gdalwarp's output, with small hand-made grids and with each other
// when the same cells come from a file or from memory. The warp tests mostly let SuggestWarpGrid
// choose the target grid, pass it to MakeWarp and evaluate the node with EvalAll. Validity and
// values are checked separately, since a NoData cell's stored number need not match the reference.
// The last test covers MakeExtract, which turns unlisted values into NoData.
TEST(Warp, NearestMatchesGdalwarpCellForCell) {
  fixtures::TempDir dir;
  const std::string dem = std::string(QUARNEL_SOURCE_DIR) + "/data/sample_dem.tif";
  const NodePtr src = MakeFileSource(dem, 0);
  OGRSpatialReference utm11;
  utm11.importFromEPSG(26911);
  char* wkt = nullptr;
  utm11.exportToWkt(&wkt);
  const std::string target(wkt);
  CPLFree(wkt);
  const GridSpec g = SuggestWarpGrid(src, target, 45.0);
  EXPECT_EQ(g.cx, 45.0);
  char te[256];
  // Seventeen significant digits carry a double through text unchanged, so gdalwarp receives
  // exactly the extent of g.
  std::snprintf(te, sizeof te, "%.17g %.17g %.17g %.17g", g.XMin, g.YMin(), g.XMax(), g.YMax);
  // An error threshold of 0 makes gdalwarp transform each cell exactly instead of interpolating
  // between transformed points, which could pick a neighbouring source cell.
  const std::string cmd = "gdalwarp -q -et 0 -r near -t_srs EPSG:26911 -tr 45 45 -te " + std::string(te) +
                          " -dstnodata -12345 \"" + dem + "\" \"" + (dir / "ref.tif") + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<double> ref = fixtures::ReadBand(dir / "ref.tif");
  const Tile t = EvalAll(MakeWarp(src, g, WarpResample::Nearest), 4, 16);
  ASSERT_EQ(ref.size(), t.values.size());
  size_t mismatches = 0, valid = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    const bool refValid = ref[k] != -12345;
    valid += refValid;
    // A cell counts once, either because only one side has data or because both have data and the
    // values differ.
    mismatches += refValid != (t.valid[k] != 0) || (refValid && ref[k] != t.values[k]);
  }
  EXPECT_GT(valid, ref.size() / 2);
  EXPECT_EQ(mismatches, 0u);
}

TEST(Warp, InterpolationKeepsNoDataCentresAndIntegerInputTurnsFloat) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 6;
  spec.height = 6;
  spec.geotransform = {500000, 100, 0, 4000000, 0, -100};
  std::vector<int32_t> cells(36, 10);
  // Index 14 is column 2, row 2 of the 6 by 6 grid, and 15 is its neighbour to the east.
  cells[14] = -9999;
  fixtures::WriteIntTiff(dir / "i.tif", spec, cells);
  const NodePtr src = MakeFileSource(dir / "i.tif", 0);
  GridSpec g = src->Grid();  // the same grid: every centre sits on a source centre
  const NodePtr w = MakeWarp(src, g, WarpResample::Bilinear);
  EXPECT_EQ(w->PixelType(), pixel::Float32);
  const Tile t = EvalAll(w);
  EXPECT_FALSE(t.valid[14]);
  EXPECT_EQ(t.values[15], 10.0);
  // The error must come from MakeWarp itself, as nothing is evaluated here.
  EXPECT_THROW(MakeWarp(MemoryFloat(MakeGrid(2, 2), {1, 2, 3, 4}), g, WarpResample::Nearest), host::Error);
}

TEST(Warp, AnAnalysisResultWarpsFromTheRowsEachTileNeeds) {
  const std::string dem = std::string(QUARNEL_SOURCE_DIR) + "/data/sample_dem.tif";
  const NodePtr file = MakeFileSource(dem, 0);
  const Tile cells = EvalAll(file);
  const NodePtr memory =
      MakeMemorySource(file->Grid(), file->PixelType(), file->NoData(), Plain(cells.values), Plain(cells.valid));
  OGRSpatialReference geographic;
  geographic.importFromEPSG(4326);
  char* wkt = nullptr;
  geographic.exportToWkt(&wkt);
  const GridSpec g = SuggestWarpGrid(file, wkt, 0.0);
  CPLFree(wkt);
  // The suggested grid must not depend on whether the source is a file or memory. The reference is
  // taken from g because wkt has been freed.
  EXPECT_TRUE(g.SameCells(SuggestWarpGrid(memory, g.SR, 0.0)));
  for (WarpResample r : {WarpResample::Nearest, WarpResample::Bilinear, WarpResample::Cubic}) {
    SCOPED_TRACE(static_cast<int>(r));
    const Tile whole = EvalAll(MakeWarp(file, g, r));
    // Bilinear and cubic read neighbouring source rows, so an output strip needs rows beyond those
    // its own centres fall in; a missing one would show as a difference from the whole result.
    const Tile banded = EvalAll(MakeWarp(memory, g, r), 3, 5);
    EXPECT_EQ(banded.valid, whole.valid);
    EXPECT_EQ(banded.values, whole.values);
  }
}

TEST(Extract, KeepsOnlyTheListedValues) {
  const GridSpec g = MakeGrid(6, 1);
  // The 9 is listed but absent from the input, which must do no harm. The 1 and 3 are dropped and
  // take the NoData value, and the cell that was already NoData stays so.
  const Tile t = EvalAll(MakeExtract(MemoryInt(g, {1, 2, 3, 2, -9999, 5}), {2, 5, 9}));
  EXPECT_EQ(Plain(t.valid), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(t.values[0], -9999.0);
  EXPECT_EQ(t.values[5], 5.0);
}

}  // namespace
