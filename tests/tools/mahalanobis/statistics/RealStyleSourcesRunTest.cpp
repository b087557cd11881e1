// The statistics matrices command on sample sources other programs wrote:
// the "Grass" category of an IMAGINE raster whose attribute table GDAL wrote
// without a "Value" column, and the points of a GeoPackage layer written by
// OGR. The saved mean vector and covariance must be NumPy's over the same
// cells.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// Every attribute value of every record of the first layer of a table file.
std::vector<double> RealStyleTableValues(const std::string& path) {
  std::vector<double> values;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  if (!ds) return values;
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& feature : *layer)
    for (int i = 0; i < feature->GetFieldCount(); ++i)
      if (feature->GetFieldDefnRef(i)->GetType() == OFTReal) values.push_back(feature->GetFieldAsDouble(i));
  return values;
}

class RealStyleSourcesRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    data_ = new fixtures::TempDir;
    made_ = fixtures::WriteRealStyleData(data_->path());
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(made_, ""); }
  static std::string In(const std::string& name) { return *data_ / name; }

  // Runs the wizard with `source` as step 1, dem and relief as the
  // variables, and saves the mean vector and the covariance into `dir`;
  // checks them against the reference line (count, 2 means, 4 covariances).
  void CheckRun(const json& source, const std::string& referenceFile) {
    fixtures::TempDir dir;
    const std::string map = dir / "map.json";
    ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + In("landcover.img") + "' --raster '" + In("dem.tif") +
                                "' --raster '" + In("relief.tif") + "' --features '" + In("data.gpkg/sites") + "'")
                  .exitCode,
              0);
    json actions = source;
    const std::string v = "frmGridLayersBasic", s = "frmSaveTablesGeneral";
    for (const json& a : {Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                          Act(v, "select", "lbxSingleBandLayers") + json{{"index", 2}, {"value", true}},
                          Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK"), Act(s, "check", "chkMeans"),
                          Act(s, "set", "txtMeans") + json{{"value", dir / "Means.dbf"}}, Act(s, "check", "chkCov"),
                          Act(s, "set", "txtCov") + json{{"value", dir / "Covariance.dbf"}}, Act(s, "press", "cmdOK"),
                          Act("frmReportDialog", "press", "cmdOK")})
      actions.push_back(a);
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdCovFromDatasets", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<double> expected = fixtures::CsvNumbers(In(referenceFile)).at(0);
    const std::vector<double> means = RealStyleTableValues(dir / "Means.dbf");
    const std::vector<double> cov = RealStyleTableValues(dir / "Covariance.dbf");
    ASSERT_EQ(means.size(), 2u);
    ASSERT_EQ(cov.size(), 4u);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(means[i], expected[1 + i], 1e-6 * std::fabs(expected[1 + i]));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(cov[i], expected[3 + i], 1e-6 * std::fabs(expected[3 + i]));
  }

  static fixtures::TempDir* data_;
  static std::string made_;
};

fixtures::TempDir* RealStyleSourcesRun::data_ = nullptr;
std::string RealStyleSourcesRun::made_;

TEST_F(RealStyleSourcesRun, ACategoryOfAnImagineTableWithoutValueColumn) {
  const std::string f = "frmCovSourceBasic";
  CheckRun(json::array({Act(f, "option", "optRaster"), Act(f, "pick", "lbxLayers") + json{{"index", 0}},
                        Act(f, "pick", "lbxFields") + json{{"text", "Class_Names"}},
                        Act(f, "pick", "cbxValue") + json{{"text", "Grass"}}, Act(f, "press", "cmdOK")}),
           "grass_stats.csv");
}

TEST_F(RealStyleSourcesRun, ThePointsOfAGeoPackageLayer) {
  const std::string f = "frmCovSourceBasic";
  CheckRun(json::array({Act(f, "option", "optPointTheme"),
                        Act(f, "pick", "lbxPointLayers") + json{{"text", "1]  sites"}}, Act(f, "press", "cmdOK")}),
           "sites_stats.csv");
}

}  // namespace
