// Horn slope against an analytic plane, against gdaldem on a real DEM, and
// on a DEM in geographic degrees against spacings measured by geodesics.

#include <geodesic.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdlib>

#include "platform/host/engine/Cellwise.h"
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

// Every cell, edges and NoData neighbours included, bit for bit as Horn's
// rule gives it one cell at a time, on grids narrower and wider than the
// vectorised rows and in strips of a few rows.
TEST(Slope, EveryCellIsHornsRuleForThatCell) {
  const struct {
    int32_t cols, rows, stripRows;
    SlopeMeasure measure;
  } cases[] = {
      {1, 5, 0, SlopeMeasure::Degrees}, {2, 3, 0, SlopeMeasure::Degrees},   {3, 1, 0, SlopeMeasure::PercentRise},
      {4, 9, 2, SlopeMeasure::Degrees}, {37, 11, 3, SlopeMeasure::Degrees}, {70, 8, 0, SlopeMeasure::PercentRise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    const GridSpec g = MakeGrid(c.cols, c.rows, 10, 15);
    const NodePtr dem = MemoryFloat(g, TestSurface(g, 0.2, 11));
    const Tile z = EvalAll(dem);
    const Tile t = EvalAll(MakeSlope(dem, c.measure, 1.5), 2, c.stripRows);
    for (int32_t y = 0; y < g.rows; ++y)
      for (int32_t x = 0; x < g.cols; ++x) {
        const size_t k = z.Index(x, y);
        ASSERT_EQ(t.valid[k], z.valid[k]) << x << "," << y;
        if (!z.valid[k]) continue;
        const double e = z.values[k];
        auto at = [&](int32_t dx, int32_t dy) {
          const int32_t xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= g.cols || yy >= g.rows || !z.valid[z.Index(xx, yy)]) return e;
          return z.values[z.Index(xx, yy)];
        };
        const double dzdx =
            ((at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1))) * (1.0 / 80.0);
        const double dzdy =
            ((at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1))) * (1.0 / 120.0);
        const double rise = 1.5 * std::sqrt(dzdx * dzdx + dzdy * dzdy);
        const double slope = c.measure == SlopeMeasure::Degrees ? std::atan(rise) * 180.0 / M_PI : 100.0 * rise;
        ASSERT_EQ(t.values[k], static_cast<float>(slope)) << x << "," << y;
      }
  }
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

// A 30-arc-second DEM on WGS 84 near 47 N, elevations in metres, and the
// same surface in US survey feet under a compound reference that says so.
// The reference spacing of each row is measured by geodesics on the
// ellipsoid (PROJ's implementation of Karney's algorithm), independently
// of the radii of curvature the engine uses: east-west half the geodesic
// from column x - 1 to x + 1 along the row, north-south half the geodesic
// from the row above to the row below.
TEST(Slope, GeographicRowsAreMeasuredInMetresOnTheEllipsoid) {
  const double cell = 1.0 / 120.0;
  GridSpec g = MakeGrid(40, 30, cell, cell);
  g.XMin = -110.0;
  g.YMax = 47.0;
  std::vector<double> metres;
  for (int32_t r = 0; r < g.rows; ++r)
    for (int32_t k = 0; k < g.cols; ++k) metres.push_back(1500.0 + 3.0 * k + 40.0 * std::sin(r / 4.0) + 0.2 * k * r);
  geod_geodesic wgs84;
  geod_init(&wgs84, 6378137.0, 1 / 298.257223563);
  auto geodesic = [&](double lat1, double lon1, double lat2, double lon2) {
    double s12 = 0;
    geod_inverse(&wgs84, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
    return s12;
  };
  std::vector<double> reference(metres.size());
  for (int32_t r = 1; r + 1 < g.rows; ++r) {
    const double lat = g.YMax - (r + 0.5) * cell;
    const double dx = geodesic(lat, 0.0, lat, 2 * cell) / 2, dy = geodesic(lat + cell, 0.0, lat - cell, 0.0) / 2;
    for (int32_t k = 1; k + 1 < g.cols; ++k) {
      auto z = [&](int dk, int dr) {
        return static_cast<double>(static_cast<float>(metres[(r + dr) * g.cols + k + dk]));
      };
      const double gx = ((z(1, -1) + 2 * z(1, 0) + z(1, 1)) - (z(-1, -1) + 2 * z(-1, 0) + z(-1, 1))) / (8 * dx);
      const double gy = ((z(-1, 1) + 2 * z(0, 1) + z(1, 1)) - (z(-1, -1) + 2 * z(0, -1) + z(1, -1))) / (8 * dy);
      reference[r * g.cols + k] = std::atan(std::hypot(gx, gy)) * 180.0 / M_PI;
    }
  }
  OGRSpatialReference geographic, inFeet;
  geographic.importFromEPSG(4326);
  inFeet.SetFromUserInput("EPSG:4326+6360");  // NAVD88 height (ftUS)
  const double ftUS = 1200.0 / 3937.0;
  struct Case {
    const char* label;
    const OGRSpatialReference* sr;
    double metresPerZ;
  } cases[] = {{"metres", &geographic, 1.0}, {"US survey feet", &inFeet, ftUS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char* wkt = nullptr;
    c.sr->exportToWkt(&wkt);
    g.SR = wkt;
    CPLFree(wkt);
    std::vector<double> cells;
    for (double m : metres) cells.push_back(m / c.metresPerZ);
    // Feet rounded to float32 differ from the metres by parts in 1e8.
    const double tolerance = c.metresPerZ == 1.0 ? 1e-4 : 1e-3;
    const Tile t = EvalAll(MakeSlope(MemoryFloat(g, cells), SlopeMeasure::Degrees, 1.0));
    for (int32_t r = 1; r + 1 < g.rows; ++r)
      for (int32_t k = 1; k + 1 < g.cols; ++k)
        ASSERT_NEAR(t.values[t.Index(k, r)], reference[r * g.cols + k], tolerance) << k << "," << r;
  }
  // Without the conversion every slope of this DEM would read near 90
  // degrees: a rise of metres over a run of a hundredth of a degree.
  const double sample = reference[5 * g.cols + 5];
  EXPECT_LT(sample, 5.0);
}

// A projected DEM whose compound reference names a vertical unit other than
// the grid's: a rise of 10 ft per 30 m cell is 5.8 degrees on the ground
// (NAD83 / UTM 12N + NAVD88 height in US survey feet), a rise of 1 m per
// 100 ft cell 1.9 degrees (NAD83 / California zone 3 in US survey feet +
// NAVD88 height in metres); without a vertical unit the elevations are in
// the grid's unit (10 per 30: 18.4 degrees).
TEST(Slope, ProjectedDemsTakeTheirElevationsInTheVerticalUnitTheirReferenceNames) {
  const double ftUS = 1200.0 / 3937.0;
  const struct {
    const char* reference;
    double cell, rise, expected;
  } cases[] = {
      {"EPSG:26912+6360", 30.0, 10.0, std::atan(10.0 * ftUS / 30.0) * 180.0 / M_PI},
      {"EPSG:2227+5703", 100.0, 1.0, std::atan(1.0 / (100.0 * ftUS)) * 180.0 / M_PI},
      {"EPSG:26912", 30.0, 10.0, std::atan(10.0 / 30.0) * 180.0 / M_PI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    OGRSpatialReference sr;
    ASSERT_EQ(sr.SetFromUserInput(c.reference), OGRERR_NONE);
    char* wkt = nullptr;
    sr.exportToWkt(&wkt);
    GridSpec g = MakeGrid(12, 9, c.cell, c.cell);
    g.SR = wkt;
    CPLFree(wkt);
    std::vector<double> cells;
    for (int32_t r = 0; r < g.rows; ++r)
      for (int32_t k = 0; k < g.cols; ++k) cells.push_back(100.0 + c.rise * k);
    const Tile t = EvalAll(MakeSlope(MemoryFloat(g, cells), SlopeMeasure::Degrees, 1.0));
    for (int32_t r = 1; r + 1 < g.rows; ++r)
      for (int32_t k = 1; k + 1 < g.cols; ++k) ASSERT_NEAR(t.values[t.Index(k, r)], c.expected, 1e-3) << k << "," << r;
  }
}

// A slope compared with a constant, with no other reader of the slope,
// places its cells without computing each slope: every cell must still be
// what comparing the slope's own cell gives, on either side of the
// comparison, at a limit that one cell's slope equals exactly (its
// neighbours a hair either side), beyond the limits it places, and around
// NoData and infinite elevations (whose rises are infinite or NaN).
TEST(Slope, ComparedWithAConstantEveryCellIsTheComparisonOfItsSlope) {
  const BinaryOp ops[] = {BinaryOp::LessThan,    BinaryOp::LessThanEqual,    BinaryOp::EqualTo,
                          BinaryOp::GreaterThan, BinaryOp::GreaterThanEqual, BinaryOp::NotEqual};
  const auto holds = [](BinaryOp op, double x, double y) {
    switch (op) {
      case BinaryOp::LessThan:
        return x < y;
      case BinaryOp::LessThanEqual:
        return x <= y;
      case BinaryOp::EqualTo:
        return x == y;
      case BinaryOp::GreaterThan:
        return x > y;
      case BinaryOp::GreaterThanEqual:
        return x >= y;
      default:
        return x != y;
    }
  };
  const struct {
    const char* label;
    int32_t cols, rows, stripRows;
    double z;
    double limit;  // NaN: the slope of the cell at (cols / 2, rows / 2)
    bool infinite;
  } cases[] = {
      {"a cell's own slope", 37, 11, 3, 1.0, NAN, false},
      {"a limit inside", 70, 8, 0, 1.0, 20.0, true},
      {"a flat limit", 4, 9, 2, 1.0, 0.0, false},
      {"falling rises", 37, 11, 0, -1.5, -20.0, true},
      {"beyond the placed limits", 37, 11, 3, 1.0, 89.5, false},
      {"one column", 1, 5, 0, 1.0, 10.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GridSpec g = MakeGrid(c.cols, c.rows, 10, 15);
    std::vector<double> cells = TestSurface(g, 0.15, 7);
    if (c.infinite) cells[cells.size() / 3] = INFINITY;
    const NodePtr dem = MemoryFloat(g, cells);
    const Tile slope = EvalAll(MakeSlope(dem, SlopeMeasure::Degrees, c.z));
    const double limit = std::isnan(c.limit) ? slope.values[slope.Index(c.cols / 2, c.rows / 2)] : c.limit;
    for (const BinaryOp op : ops) {
      for (const bool limitFirst : {false, true}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(op)) + (limitFirst ? " limit first" : " limit second"));
        const NodePtr s = MakeSlope(dem, SlopeMeasure::Degrees, c.z), k = MakeScalar(limit, false);
        const Tile t = EvalAll(limitFirst ? MakeBinary(op, k, s) : MakeBinary(op, s, k), 2, c.stripRows);
        for (size_t i = 0; i < t.values.size(); ++i) {
          ASSERT_EQ(t.valid[i], slope.valid[i]) << i;
          const double expected = !slope.valid[i] ? kIntNoData
                                  : limitFirst    ? holds(op, limit, slope.values[i])
                                                  : holds(op, slope.values[i], limit);
          ASSERT_EQ(t.values[i], expected) << i;
        }
      }
    }
  }
}

}  // namespace
