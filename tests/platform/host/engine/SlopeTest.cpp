// Horn slope against an analytic plane and against gdaldem on a real DEM.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/host/engine/Slope.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

TEST(Slope, PlaneGivesItsGradientEverywhereItIsDefined) {
  const struct {
    double gx, gy, cx, cy, z;
    SlopeMeasure measure;
  } cases[] = {
      {0.5, -0.25, 30, 30, 1.0, SlopeMeasure::Degrees},
      {0.1, 0.3, 10, 25, 1.0, SlopeMeasure::Degrees},
      {0.1, 0.3, 10, 25, 2.0, SlopeMeasure::PercentRise},
      {0.0, 0.0, 30, 30, 1.0, SlopeMeasure::Degrees},
  };
  for (const auto& c : cases) {
    const GridSpec g = MakeGrid(12, 9, c.cx, c.cy);
    std::vector<double> cells;
    for (int32_t r = 0; r < g.rows; ++r)
      for (int32_t k = 0; k < g.cols; ++k) cells.push_back(100.0 + c.gx * k * c.cx - c.gy * r * c.cy);
    const Tile t = EvalAll(MakeSlope(MemoryFloat(g, cells), c.measure, c.z));
    const double rise = c.z * std::hypot(c.gx, c.gy);
    const double expected = c.measure == SlopeMeasure::Degrees ? std::atan(rise) * 180.0 / M_PI : 100.0 * rise;
    for (int32_t r = 1; r + 1 < g.rows; ++r)
      for (int32_t k = 1; k + 1 < g.cols; ++k) ASSERT_NEAR(t.values[t.Index(k, r)], expected, 1e-3);
    for (uint8_t v : t.valid) ASSERT_EQ(v, 1);  // edges get a slope too
  }
}

TEST(Slope, NoDataNeighboursTakeTheProcessingCellsValue) {
  const GridSpec g = MakeGrid(3, 3, 10, 10);
  // Only the east neighbour differs from the centre: dz/dx = 2*8/(8*10).
  std::vector<double> cells = {NAN, 5, 5, 5, 5, 13, 5, 5, 5};
  const Tile t = EvalAll(MakeSlope(MemoryFloat(g, cells), SlopeMeasure::PercentRise, 1.0));
  EXPECT_FALSE(t.valid[0]);
  EXPECT_NEAR(t.values[4], 100.0 * 16.0 / 80.0, 1e-4);
}

TEST(Slope, MatchesGdaldemOnInteriorCells) {
  fixtures::TempDir dir;
  const std::string dem = std::string(QUARNEL_SOURCE_DIR) + "/data/sample_dem.tif";
  const std::string out = dir / "slope.tif";
  ASSERT_EQ(std::system(("gdaldem slope -q \"" + dem + "\" \"" + out + "\"").c_str()), 0);
  const NodePtr src = MakeFileSource(dem, 0);
  const Tile ours = EvalAll(MakeSlope(src, SlopeMeasure::Degrees, 1.0), 4);
  const Tile input = EvalAll(src);
  const std::vector<double> theirs = fixtures::ReadBand(out);
  const int32_t cols = src->Grid().cols;
  int compared = 0;
  for (int32_t r = 1; r + 1 < src->Grid().rows; ++r)
    for (int32_t c = 1; c + 1 < cols; ++c) {
      bool full = true;  // gdaldem leaves windows touching NoData empty
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) full = full && input.valid[input.Index(c + dc, r + dr)];
      if (!full) continue;
      ASSERT_NEAR(ours.values[ours.Index(c, r)], theirs[static_cast<size_t>(r) * cols + c], 1e-3) << c << "," << r;
      ++compared;
    }
  EXPECT_GT(compared, 1000);
}

}  // namespace
