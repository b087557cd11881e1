// The Mahalanobis raster of variables on different grids, as quarnel-host
// makes it from a script: the surface lies on the first variable's grid, and
// every other raster gives the value of its cell that holds the centre of
// each cell of that grid, a polygon layer the field of the polygon that holds
// it (the later feature where two overlap). The distances are checked cell by
// cell against the tables' mean vector and covariance.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::operator+;
using nlohmann::json;

// A raster variable as GDAL reads it back.
struct GridVariable {
  std::array<double, 6> gt{};
  int cols = 0, rows = 0;
  std::vector<double> values;
  // The value of the cell holding (x, y); NaN outside the raster or NoData.
  double At(double x, double y) const {
    const int c = static_cast<int>(std::floor((x - gt[0]) / gt[1]));
    const int r = static_cast<int>(std::floor((y - gt[3]) / gt[5]));
    if (c < 0 || r < 0 || c >= cols || r >= rows) return NAN;
    const double v = values[static_cast<size_t>(r) * cols + c];
    return v == -9999 ? NAN : v;
  }
};

GridVariable ReadGrid(const std::string& path) {
  GDALAllRegister();
  GridVariable g;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return g;
  ds->GetGeoTransform(g.gt.data());
  g.cols = ds->GetRasterXSize();
  g.rows = ds->GetRasterYSize();
  GDALRasterBand* band = ds->GetRasterBand(1);
  g.values.resize(static_cast<size_t>(g.cols) * g.rows);
  if (band->RasterIO(GF_Read, 0, 0, g.cols, g.rows, g.values.data(), g.cols, g.rows, GDT_Float64, 0, 0) != CE_None)
    return {};
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  for (double& v : g.values)
    if (hasNoData && v == noData) v = -9999;
  return g;
}

constexpr double kMeans[2] = {100, 50};
constexpr double kCovariance[2][2] = {{400, -30}, {-30, 90}};

double SquaredDistance(double a, double b) {
  const double det = kCovariance[0][0] * kCovariance[1][1] - kCovariance[0][1] * kCovariance[1][0];
  const double da = a - kMeans[0], db = b - kMeans[1];
  return (kCovariance[1][1] * da * da - 2 * kCovariance[0][1] * da * db + kCovariance[0][0] * db * db) / det;
}

class MixedGridsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // "coarse": 30 m cells; "fine": 20 m cells on a shifted origin, covering
    // only part of the coarse raster; one NoData cell each.
    fixtures::RasterSpec coarse;
    coarse.width = 8;
    coarse.height = 6;
    coarse.geotransform = {500000, 30, 0, 4000000, 0, -30};
    std::vector<float> a(coarse.width * coarse.height);
    for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<float>(80 + 3 * (k % 8) + 5 * (k / 8));
    a[10] = -9999;
    fixtures::WriteFloatTiff(dir_ / "coarse.tif", coarse, a);
    fixtures::RasterSpec fine;
    fine.width = 10;
    fine.height = 8;
    fine.geotransform = {500010, 20, 0, 3999990, 0, -20};
    std::vector<float> b(fine.width * fine.height);
    for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<float>(40 + 2 * (k % 10) - 1.5 * (k / 10));
    b[33] = -9999;
    fixtures::WriteFloatTiff(dir_ / "fine.tif", fine, b);
    using F = fixtures::FieldSpec;
    fixtures::WriteDbf(dir_ / "means.dbf", {{"MEANS", F::Real}}, {{kMeans[0]}, {kMeans[1]}});
    fixtures::WriteDbf(dir_ / "cov.dbf", {{"first", F::Real}, {"second", F::Real}},
                       {{kCovariance[0][0], kCovariance[0][1]}, {kCovariance[1][0], kCovariance[1][1]}});
    // Two zones that overlap where 500100 < x < 500140 and 3999880 < y <
    // 3999950; the second is the later feature. Their extent is off the
    // coarse cells' lines, and the first zone's east edge passes 5 m east of
    // a column of coarse cell centres: zones rasterised on cells of their own
    // would read that column wrong.
    fixtures::WritePolygonShapefile(
        dir_ / "zones.shp",
        {{{{500010, 3999880}, {500140, 3999880}, {500140, 3999995}, {500010, 3999995}, {500010, 3999880}}},
         {{{500100, 3999825}, {500235, 3999825}, {500235, 3999950}, {500100, 3999950}, {500100, 3999825}}}},
        {{"v", F::Real}}, {{40.0}, {55.0}});
  }

  // The zones' value at (x, y), NaN outside both.
  static double Zone(double x, double y) {
    if (x > 500100 && x < 500235 && y > 3999825 && y < 3999950) return 55;
    if (x > 500010 && x < 500140 && y > 3999880 && y < 3999995) return 40;
    return NAN;
  }

  // A new document (the previous surface would be its top layer) and a run
  // with the variables added in `order`: rows of the raster list as it is
  // then, or -1 for the zones' field v; the statistics from the tables.
  HostRun Run(const std::vector<int>& order, const std::string& output) {
    const std::string map = dir_ / "map.json";
    const HostRun made = fixtures::RunHost("new " + map + " --force --raster " + dir_ / "coarse.tif" + " --raster " +
                                           dir_ / "fine.tif" + " --features " + dir_ / "zones.shp" + " --table " +
                                           dir_ / "means.dbf" + " --table " + dir_ / "cov.dbf");
    if (made.exitCode != 0) return made;
    const std::string s = "frmCovSource", v = "frmGridLayers";
    json actions = {Act(s, "option", "optExisting"), Act(s, "pick", "lbxMean") + json{{"text", "means"}},
                    Act(s, "pick", "lbxCov") + json{{"text", "cov"}}, Act(s, "press", "cmdOK")};
    for (int row : order) {
      if (row < 0) {
        actions.push_back(Act(v, "tab", "TabStrip1") + json{{"index", 2}});
        actions.push_back(Act(v, "pick", "lbxPolygonThemes") + json{{"index", 0}});
        actions.push_back(Act(v, "pick", "lbxFields") + json{{"text", "v"}});
      } else {
        actions.push_back(Act(v, "tab", "TabStrip1") + json{{"index", 1}});
        actions.push_back(Act(v, "select", "lbxSingleBandLayers") + json{{"index", row}});
      }
      actions.push_back(Act(v, "press", "cmdAdd"));
    }
    actions.push_back(Act(v, "set", "txtOutput") + json{{"value", dir_ / output}});
    actions.push_back(Act(v, "press", "cmdOK"));
    actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
    return fixtures::RunScripted(map, "Quarnel.cmdMahalanobis", actions);
  }

  fixtures::TempDir dir_;
};

TEST_F(MixedGridsRun, TheSurfaceLiesOnTheFirstVariablesGrid) {
  const GridVariable coarse = ReadGrid(dir_ / "coarse.tif"), fine = ReadGrid(dir_ / "fine.tif");
  auto valueOf = [](const GridVariable& g) { return [&g](double x, double y) { return g.At(x, y); }; };
  struct Case {
    const char* output;
    std::vector<int> order;  // list rows: coarse is row 0, fine row 1; -1 the zones
    const GridVariable* first;
    std::function<double(double, double)> second;
  } cases[] = {{"coarse_first", {0, 0}, &coarse, valueOf(fine)},
               {"fine_first", {1, 0}, &fine, valueOf(coarse)},
               {"zones_second", {0, -1}, &coarse, Zone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const HostRun run = Run(c.order, c.output);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const GridVariable surface = ReadGrid(dir_ / c.output);
    EXPECT_EQ(surface.gt, c.first->gt);
    ASSERT_EQ(surface.cols, c.first->cols);
    ASSERT_EQ(surface.rows, c.first->rows);
    int mismatches = 0, valid = 0;
    for (int r = 0; r < surface.rows; ++r)
      for (int col = 0; col < surface.cols; ++col) {
        const double x = surface.gt[0] + (col + 0.5) * surface.gt[1], y = surface.gt[3] + (r + 0.5) * surface.gt[5];
        // The tables' rows go with the variables by position, not by name.
        const double a = c.first->At(x, y), b = c.second(x, y);
        const double got = surface.values[static_cast<size_t>(r) * surface.cols + col];
        const bool expectData = !std::isnan(a) && !std::isnan(b);
        valid += expectData;
        const double expected = expectData ? SquaredDistance(a, b) : 0;
        if (expectData != (got != -9999) || (expectData && std::fabs(got - expected) > 1e-5 * std::max(1.0, expected)))
          if (++mismatches < 5)
            ADD_FAILURE() << "cell " << r << ", " << col << ": " << got << ", expected "
                          << (expectData ? std::to_string(expected) : "NoData");
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(valid, surface.cols * surface.rows / 3);
  }
}

}  // namespace
