// The density tool on category rasters whose attribute table GDAL wrote the
// way QGIS and R write one (Row0Min/BinSize rows, a Histogram and a name
// column, no "Value"), as a GeoTIFF with its .aux.xml and as an IMAGINE
// file: the category is picked by its name, and the result must be NumPy's
// share of the circle holding it. A band whose table names no value is not
// offered at all.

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

class ThematicDensityRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new fixtures::TempDir;
    made_ = fixtures::WriteRealStyleData(data_->path());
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

fixtures::TempDir* ThematicDensityRun::data_ = nullptr;
std::string ThematicDensityRun::made_;

// IMAGINE names the column of class names "Class_Names".
json DensityOfGrass(const std::string& nameField, const std::string& output) {
  const std::string f = "frmDensityRaster";
  return json::array(
      {Act(f, "pick", "lbxLayers") + json{{"index", 0}}, Act(f, "pick", "lbxFields") + json{{"text", nameField}},
       Act(f, "pick", "cbxValue") + json{{"text", "Grass"}}, Act(f, "set", "txtCells") + json{{"value", "2"}},
       Act(f, "pick", "cbxFormat") + json{{"text", "TIFF File"}}, Act(f, "set", "txtOutput") + json{{"value", output}},
       Act(f, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
}

TEST_F(ThematicDensityRun, ACategoryOfAThematicTableGivesNumPysDensity) {
  const std::vector<double> reference = fixtures::ReadBand(In("density_grass_r2.tif"));
  const std::vector<double> categories = fixtures::ReadBand(In("landcover.tif"));
  for (const char* input : {"landcover.tif", "landcover.img"}) {
    SCOPED_TRACE(input);
    fixtures::TempDir dir;
    const std::string map = dir / "map.json";
    ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + In(input) + "'").exitCode, 0);
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdDensity", DensityOfGrass(std::string(input).ends_with(".img") ? "Class_Names" : "Class_Name", dir / "grass.tif"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Selected Attribute Value = Grass"), std::string::npos) << run.out;
    const std::vector<double> density = fixtures::ReadBand(dir / "grass.tif");
    ASSERT_EQ(density.size(), reference.size());
    int compared = 0;
    double largest = 0;
    for (size_t k = 0; k < density.size(); ++k) {
      if (categories[k] == 0) continue;  // NoData cells of the input
      largest = std::max(largest, std::fabs(density[k] - reference[k]));
      ++compared;
    }
    EXPECT_EQ(compared, 2975);
    EXPECT_LT(largest, 1e-6);
  }
}

TEST_F(ThematicDensityRun, ABandWhoseTableGivesNoValueIsNotOffered) {
  fixtures::TempDir dir;
  const std::string map = dir / "map.json";
  ASSERT_EQ(
      fixtures::RunHost("new '" + map + "' --raster '" + In("names.tif") + "' --raster '" + In("landcover.tif") + "'")
          .exitCode,
      0);
  const auto listed = fixtures::RunHost("controls '" + map + "' --command Quarnel.cmdDensity");
  ASSERT_EQ(listed.exitCode, 0) << listed.out;
  EXPECT_NE(listed.out.find("items: \"1]  landcover\""), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("names"), std::string::npos) << listed.out;
}

}  // namespace
