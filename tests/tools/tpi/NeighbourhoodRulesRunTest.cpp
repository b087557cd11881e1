// The neighbourhood rules of the TPI dialog as a user meets them, run by
// quarnel-host on a DEM that is 0 everywhere but for a spike of 1: the TPI of
// a cell whose neighbourhood holds the spike is -1 / (cells in it), of every
// other cell 0, so the cells the output marks are the neighbourhood seen from
// the spike, and their value tells how many cells it holds.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;
using nlohmann::json;

constexpr int kSpikeDemSize = 21;
constexpr int kSpike = 10;  // row and column of the spike
constexpr double kCell = 30;

// A neighbourhood as the set of its (column, row) offsets from the processing
// cell, columns east and rows south positive.
using Offsets = std::set<std::pair<int, int>>;

Offsets Where(const std::function<bool(int, int)>& holds) {
  Offsets cells;
  for (int j = -kSpike; j <= kSpike; ++j)
    for (int i = -kSpike; i <= kSpike; ++i)
      if (holds(i, j)) cells.insert({i, j});
  return cells;
}

class NeighbourhoodRulesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = spec.height = kSpikeDemSize;
    spec.geotransform = {500000, kCell, 0, 4000000, 0, -kCell};
    std::vector<float> z(kSpikeDemSize * kSpikeDemSize, 0.0f);
    z[kSpike * kSpikeDemSize + kSpike] = 1.0f;
    fixtures::WriteFloatTiff(dir_ / "spike.tif", spec, z);
    const HostRun made = RunHost("new " + dir_ / "map.json" + " --raster " + dir_ / "spike.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  // Runs the TPI with the boxes set as a paste or a script sets them (no key
  // filter), into `name`.tif.
  HostRun Run(const std::string& shape, const std::string& units, const std::vector<std::string>& boxes,
              const std::string& name) {
    const std::string f = "frmBasicTPI";
    json actions = {Act(f, "pick", "cbxLayers") + json{{"text", "spike"}},
                    Act(f, "pick", "cbxNbrHoodType") + json{{"text", shape}},
                    Act(f, "pick", "cbxSizeUnits") + json{{"text", units}}};
    for (size_t k = 0; k < boxes.size(); ++k)
      actions.push_back(Act(f, "set", "txtNbr" + std::to_string(k + 1)) + json{{"value", boxes[k]}});
    actions.push_back(Act(f, "pick", "cbxFormat") + json{{"text", "TIFF File"}});
    actions.push_back(Act(f, "set", "txtOutput") + json{{"value", dir_ / name}});
    actions.push_back(Act(f, "press", "cmdOK"));
    actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
    return fixtures::RunScripted(dir_ / "map.json", "Quarnel.cmdTPI", actions);
  }

  // The neighbourhood the output shows, and the cell count its values give
  // (0 when they disagree with the count of the cells marked).
  std::pair<Offsets, int> Neighbourhood(const std::string& file) {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / file).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    EXPECT_TRUE(ds) << file;
    if (!ds) return {};
    std::vector<double> tpi(kSpikeDemSize * kSpikeDemSize);
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, kSpikeDemSize, kSpikeDemSize, tpi.data(), kSpikeDemSize,
                                             kSpikeDemSize, GDT_Float64, 0, 0),
              CE_None);
    Offsets cells;
    std::set<long> counts;
    for (int r = 0; r < kSpikeDemSize; ++r)
      for (int c = 0; c < kSpikeDemSize; ++c) {
        const double v = tpi[r * kSpikeDemSize + c];
        // The spike's own TPI is 1 - 1 / n when it is in its neighbourhood.
        const double share = r == kSpike && c == kSpike ? 1 - v : -v;
        if (std::fabs(share) < 1e-6) continue;
        cells.insert({kSpike - c, kSpike - r});
        counts.insert(std::lround(1 / share));
      }
    const int n = counts.size() == 1 && *counts.begin() == static_cast<long>(cells.size()) ? *counts.begin() : 0;
    return {cells, n};
  }

  fixtures::TempDir dir_;
};

TEST_F(NeighbourhoodRulesRun, EachShapeHoldsTheCellsTheManualNames) {
  auto within = [](double r) { return [r](int i, int j) { return i * i + j * j <= r * r; }; };
  // Directions in degrees counter-clockwise from east of a cell east i, south j.
  auto angle = [](int i, int j) {
    const double a = std::atan2(-j, i) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
  };
  struct Case {
    const char* shape;
    const char* units;
    std::vector<std::string> boxes;
    Offsets expected;
    const char* reported;  // the neighbourhood line of the report
  };
  const Case cases[] = {
      // In cells the inner radius counts: 81 cells within 5, less the 9 nearer than 2.
      {"Annulus",
       "Cells",
       {"2", "5"},
       Where([](int i, int j) {
         const int d2 = i * i + j * j;
         return d2 >= 4 && d2 <= 25;
       }),
       "Annulus [Inner Radius = 2 cells, Outer Radius = 5 cells]"},
      // In map units it does not: the 4 cells at exactly 60 m are out too.
      {"Annulus",
       "DEM Horizontal Units",
       {"60", "150"},
       Where([](int i, int j) {
         const int d2 = i * i + j * j;
         return d2 > 4 && d2 <= 25;
       }),
       "Annulus [Inner Radius = 60DEM Horizontal units, Outer Radius = 150 DEM Horizontal units]"},
      // Pasted negative sizes count by their absolute value; the report shows them as typed.
      {"Annulus",
       "Cells",
       {"-2", "-5"},
       Where([](int i, int j) {
         const int d2 = i * i + j * j;
         return d2 >= 4 && d2 <= 25;
       }),
       "Annulus [Inner Radius = -2 cells, Outer Radius = -5 cells]"},
      {"Circle", "Cells", {"0"}, {{0, 0}}, "Circle [Radius = 0 cells]"},
      // Even sizes reach one column farther west and one row farther north.
      {"Rectangle",
       "Cells",
       {"4", "2"},
       Where([](int i, int j) { return i >= -2 && i <= 1 && j >= -1 && j <= 0; }),
       "Rectangle [Width = 4 cells, Height = 2 cells]"},
      // Fractional sizes are cut to whole cells: 2 columns, 3 rows.
      {"Rectangle",
       "Cells",
       {"2.5", "3.99"},
       Where([](int i, int j) { return i >= -1 && i <= 0 && j >= -1 && j <= 1; }),
       "Rectangle [Width = 2.5 cells, Height = 3.99 cells]"},
      {"Rectangle",
       "DEM Horizontal Units",
       {"89.99", "120"},
       Where([](int i, int j) { return i >= -1 && i <= 0 && j >= -2 && j <= 1; }),
       "Rectangle [Width = 89.99DEM Horizontal units, Height = 120 DEM Horizontal units]"},
      // The centre and both edge rays belong: the quarter from east to north.
      {"Wedge",
       "Cells",
       {"0", "90", "3"},
       Where([&](int i, int j) { return within(3)(i, j) && i >= 0 && j <= 0; }),
       "Wedge [Radius = 3 cells, Start Angle = 0°, End Angle = 90°]"},
      {"Wedge",
       "Cells",
       {"0", "45", "3"},
       Where([&](int i, int j) { return within(3)(i, j) && ((i == 0 && j == 0) || angle(i, j) <= 45); }),
       "Wedge [Radius = 3 cells, Start Angle = 0°, End Angle = 45°]"},
      {"Wedge",
       "Cells",
       {"45", "45", "3"},
       {{0, 0}, {1, -1}, {2, -2}},
       "Wedge [Radius = 3 cells, Start Angle = 45°, End Angle = 45°]"},
      {"Wedge",
       "Cells",
       {"350", "10", "2"},
       {{0, 0}, {1, 0}, {2, 0}},
       "Wedge [Radius = 2 cells, Start Angle = 350°, End Angle = 10°]"},
      // A pasted -90 is 90: three quarters from north round to east, not the
      // quarter from south to east.
      {"Wedge",
       "Cells",
       {"-90", "0", "3"},
       Where([&](int i, int j) { return within(3)(i, j) && !(i > 0 && j < 0); }),
       "Wedge [Radius = 3 cells, Start Angle = -90°, End Angle = 0°]"},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    const std::string name = "n" + std::to_string(++k);
    const HostRun run = Run(c.shape, c.units, c.boxes, name);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find(std::string(" --> Neighborhood = ") + c.reported), std::string::npos) << run.out;
    const auto [cells, count] = Neighbourhood(name + ".tif");
    EXPECT_EQ(cells, c.expected);
    EXPECT_EQ(count, static_cast<int>(c.expected.size()));
  }
}

// A neighbourhood without a cell computes nothing: the run ends in an error
// report that says why, and writes no raster.
TEST_F(NeighbourhoodRulesRun, ANeighbourhoodWithoutCellsFailsTheRun) {
  struct Case {
    const char* shape;
    std::vector<std::string> boxes;
  } cases[] = {{"Rectangle", {"0.5", "3"}}, {"Annulus", {"1.2", "1.3"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    const HostRun run = Run(c.shape, "Cells", c.boxes, "empty");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("The neighborhood holds no cell"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.tif"));
  }
}

}  // namespace
