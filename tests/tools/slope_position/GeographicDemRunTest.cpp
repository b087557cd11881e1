// A 30-arc-second DEM in geographic degrees, as public global DEMs come:
// the 4- and 6-class tools must find its gentle slopes (with TPI thresholds
// that put every cell in the middle classes, the classes are the slope test
// alone, against NumPy's slope with each row measured in metres on WGS 84),
// also when its elevations are in US survey feet under a compound reference.
// TPI sizes: a radius in cells counts cells at every latitude, and the same
// radius in "DEM Horizontal Units" is degrees.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

class GeographicDemRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new fixtures::TempDir;
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                             "/tests/tools/slope_position/geographic_dem_fixture.py '" + data_->path() + "' 2>&1");
    made_ = made.status == 0 ? "" : made.output;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(made_, ""); }
  static std::string In(const std::string& name) { return *data_ / name; }

  static fixtures::TempDir* data_;
  static std::string made_;
};

fixtures::TempDir* GeographicDemRun::data_ = nullptr;
std::string GeographicDemRun::made_;

json GeographicTpiInputs(const std::string& form, const std::string& layer, const std::string& units,
                  const std::string& radius) {
  return json::array({Act(form, "pick", "cbxLayers") + json{{"text", layer}},
                      Act(form, "pick", "cbxSizeUnits") + json{{"text", units}},
                      Act(form, "set", "txtNbr1") + json{{"value", radius}},
                      Act(form, "pick", "cbxFormat") + json{{"text", "TIFF File"}}});
}

TEST_F(GeographicDemRun, FourAndSixClassesFindTheGentleSlopes) {
  const std::vector<double> slope = fixtures::ReadBand(In("slope.tif"));
  const double S = 5.0;
  int gentle = 0;
  for (double s : slope) gentle += s <= S;
  // Nearly all of this upland is under 5 degrees, as on real 30" DEMs.
  ASSERT_GT(gentle, 0.95 * slope.size());
  ASSERT_LT(gentle, static_cast<int>(slope.size()));
  const struct {
    const char* command;
    const char* form;
    std::vector<std::pair<const char*, const char*>> thresholds;
    int gentleClass, steepClass;
  } tools[] = {
      {"Quarnel.cmdSlope4", "frmSlope4", {{"txtThreshA", "-100000"}, {"txtThreshB", "100000"}}, 2, 3},
      {"Quarnel.cmdSlope6",
       "frmSlope6",
       {{"txtThreshA", "-300000"}, {"txtThreshB", "-100000"}, {"txtThreshC", "100000"}, {"txtThreshD", "300000"}},
       3,
       4},
  };
  for (const char* dem : {"geodem", "geodem_ft"}) {
    for (const auto& t : tools) {
      SCOPED_TRACE(std::string(t.command) + " on " + dem);
      fixtures::TempDir dir;
      const std::string map = dir / "map.json";
      ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + In(std::string(dem) + ".tif") + "'").exitCode, 0);
      json actions = GeographicTpiInputs(t.form, dem, "Cells", "3");
      for (const auto& [box, value] : t.thresholds) actions.push_back(Act(t.form, "set", box) + json{{"value", value}});
      actions.push_back(Act(t.form, "set", "txtThreshS") + json{{"value", "5"}});
      actions.push_back(Act(t.form, "set", "txtOutput") + json{{"value", dir / "classes.tif"}});
      actions.push_back(Act(t.form, "press", "cmdOK"));
      actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
      const auto run = fixtures::RunScripted(map, t.command, actions);
      ASSERT_EQ(run.exitCode, 0) << run.out;
      const std::vector<double> classes = fixtures::ReadBand(dir / "classes.tif");
      ASSERT_EQ(classes.size(), slope.size());
      int found = 0, wrong = 0;
      for (size_t k = 0; k < slope.size(); ++k) {
        found += classes[k] == t.gentleClass;
        if (std::fabs(slope[k] - S) < 1e-3) continue;  // the float32 slope may round across S
        wrong += classes[k] != (slope[k] <= S ? t.gentleClass : t.steepClass);
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_NEAR(found, gentle, 2);
    }
  }
}

TEST_F(GeographicDemRun, TpiSizesCountCellsOrDegrees) {
  const std::vector<double> reference = fixtures::ReadBand(In("tpi_r2.tif"));
  // Two cells, and two cells' width in degrees (1/60 degree).
  for (const auto& [units, radius] :
       {std::pair<const char*, const char*>{"Cells", "2"}, {"DEM Horizontal Units", "0.0166666666666667"}}) {
    SCOPED_TRACE(units);
    fixtures::TempDir dir;
    const std::string map = dir / "map.json";
    ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + In("geodem.tif") + "'").exitCode, 0);
    json actions = GeographicTpiInputs("frmBasicTPI", "geodem", units, radius);
    actions.push_back(Act("frmBasicTPI", "set", "txtOutput") + json{{"value", dir / "tpi.tif"}});
    actions.push_back(Act("frmBasicTPI", "press", "cmdOK"));
    actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdTPI", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<double> tpi = fixtures::ReadBand(dir / "tpi.tif");
    ASSERT_EQ(tpi.size(), reference.size());
    double largest = 0;
    for (size_t k = 0; k < tpi.size(); ++k) largest = std::max(largest, std::fabs(tpi[k] - reference[k]));
    // The same 13 cells at 44 and at 47 degrees: float32 rounding only.
    EXPECT_LT(largest, 1e-3);
  }
}

}  // namespace
