// A polygon layer as a variable beside a raster, both written by GDAL and
// OGR, from the cells of a category: the polygons' edges cross the cells
// anywhere but on their lines. Each cell must take the polygon that holds
// its centre, so the statistics and every cell of the distance surface
// equal NumPy's for those values.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// Collects the real-number fields of the first layer, record by record and in field order, so a 2
// by 2 matrix comes out row by row as four numbers. Fields of other types, such as names, are
// passed over.
std::vector<double> TableNumbers(const std::string& path) {
  std::vector<double> values;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  // A table that cannot be opened gives an empty list, which the callers' size checks then report.
  if (!ds) return values;
  for (auto& feature : *ds->GetLayer(0))
    for (int i = 0; i < feature->GetFieldCount(); ++i)
      if (feature->GetFieldDefnRef(i)->GetType() == OFTReal) values.push_back(feature->GetFieldAsDouble(i));
  return values;
}

// Reads one number a line and keeps "nan" lines as NaN, so the position in the list stays the
// cell's position. A file that cannot be opened gives an empty list; a blank line makes std::stod
// throw.
std::vector<double> Lines(const std::string& path) {
  std::vector<double> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) values.push_back(line == "nan" ? NAN : std::stod(line));
  return values;
}

// The input data are made once for the suite and shared, while each test writes its map and
// outputs to a folder of its own.
class PolygonVariablesRun : public ::testing::Test {
 protected:
  // Registers the GDAL drivers that the checks need to open outputs, then runs the Python script
  // that writes the data and the reference numbers. The script's output, errors included, is kept
  // on failure for SetUp to show.
  static void SetUpTestSuite() {
    GDALAllRegister();
    data_ = new fixtures::TempDir;
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                             "/tests/tools/mahalanobis/shared/polygon_fixture.py '" + data_->path() + "' 2>&1");
    made_ = made.status == 0 ? "" : made.output;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  // Stops a test at once if the data could not be made, then creates its map. The order of the
  // layers matters, because Steps picks from the lists by index.
  void SetUp() override {
    ASSERT_EQ(made_, "");
    ASSERT_EQ(fixtures::RunHost("new '" + Map() + "' --raster '" + In("v1.tif") + "' --raster '" + In("land.tif") +
                                "' --features '" + In("soils.shp") + "'")
                  .exitCode,
              0);
  }
  // A path in the shared data folder; outputs belong in dir_ instead.
  static std::string In(const std::string& name) { return *data_ / name; }
  std::string Map() const { return dir_ / "map.json"; }

  // Step 1: the cells of `category` of land; step 2: v1, then soils' Depth.
  static json Steps(const std::string& source, const std::string& variables, const std::string& category) {
    // Adding v1 before Depth fixes the order of the means and of the covariance rows and columns.
    // The actions end after the second Add, without OK on the variables form, because the two
    // tests go on differently from there.
    json a =
        json::array({Act(source, "option", "optRaster"), Act(source, "pick", "lbxLayers") + json{{"index", 0}},
                     Act(source, "pick", "lbxFields") + json{{"text", "Name"}},
                     Act(source, "pick", "cbxValue") + json{{"text", category}}, Act(source, "press", "cmdOK"),
                     Act(variables, "select", "lbxSingleBandLayers") + json{{"index", 0}},
                     Act(variables, "press", "cmdAdd"), Act(variables, "tab", "TabStrip1") + json{{"index", 2}},
                     Act(variables, "pick", "lbxPolygonThemes") + json{{"index", 0}},
                     Act(variables, "pick", "lbxFields") + json{{"text", "Depth"}}, Act(variables, "press", "cmdAdd")});
    return a;
  }

  // A pointer, so that the folder is created and removed with the suite and not at program start
  // and exit.
  static fixtures::TempDir* data_;
  static std::string made_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* PolygonVariablesRun::data_ = nullptr;
std::string PolygonVariablesRun::made_;

// Runs the statistics wizard once for each category and compares both saved tables with the
// reference row.
TEST_F(PolygonVariablesRun, StatisticsOfEachCategoryEqualNumPys) {
  for (const auto& [category, reference] :
       {std::pair<const char*, const char*>{"West", "stats_1.csv"}, {"East", "stats_2.csv"}}) {
    SCOPED_TRACE(category);
    json actions = Steps("frmCovSourceBasic", "frmGridLayersBasic", category);
    const std::string s = "frmSaveTablesGeneral", means = dir_ / (std::string(category) + "_means.dbf"),
                      cov = dir_ / (std::string(category) + "_cov.dbf");
    for (const json& a : {Act("frmGridLayersBasic", "press", "cmdOK"), Act(s, "check", "chkMeans"),
                          Act(s, "set", "txtMeans") + json{{"value", means}}, Act(s, "check", "chkCov"),
                          Act(s, "set", "txtCov") + json{{"value", cov}}, Act(s, "press", "cmdOK"),
                          Act("frmReportDialog", "press", "cmdOK")})
      actions.push_back(a);
    const auto run = fixtures::RunScripted(Map(), "Quarnel.cmdCovFromDatasets", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The first row holds the means at positions 1 and 2 and the covariance matrix at 3 to 6, so
    // the last matrix element, i = 3, is compared with expected[6].
    const std::vector<double> expected = fixtures::CsvNumbers(In(reference)).at(0);
    const std::vector<double> gotMeans = TableNumbers(means), gotCov = TableNumbers(cov);
    ASSERT_EQ(gotMeans.size(), 2u);
    ASSERT_EQ(gotCov.size(), 4u);
    // The tolerance is relative: a mean of 200 may be off by 2e-5.
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(gotMeans[i], expected[1 + i], 1e-7 * std::fabs(expected[1 + i])) << i;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(gotCov[i], expected[3 + i], 1e-6 * std::fabs(expected[3 + i])) << i;
  }
}

TEST_F(PolygonVariablesRun, EveryCellOfTheDistanceSurfaceEqualsNumPys) {
  const std::string output = dir_ / "dist";
  json actions = Steps("frmCovSource", "frmGridLayers", "West");
  for (const json& a : {Act("frmGridLayers", "set", "txtOutput") + json{{"value", output}},
                        Act("frmGridLayers", "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
    actions.push_back(a);
  const auto run = fixtures::RunScripted(Map(), "Quarnel.cmdMahalanobis", actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // The reference has one line for each cell, in the order RasterIO fills a buffer: row by row
  // from the top, left to right.
  const std::vector<double> expected = Lines(In("d2_1.csv"));
  GDALDatasetUniquePtr ds(GDALDataset::Open(output.c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(ds);
  GDALRasterBand* band = ds->GetRasterBand(1);
  const int w = band->GetXSize(), h = band->GetYSize();
  // The cast comes before the product, so the multiplication is done in size_t and not in int.
  ASSERT_EQ(static_cast<size_t>(w) * h, expected.size());
  std::vector<double> got(expected.size());
  std::vector<uint8_t> valid(expected.size());
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, w, h, got.data(), w, h, GDT_Float64, 0, 0), CE_None);
  // The mask is 0 where a cell has no data, so the check need not know which value marks such
  // cells.
  ASSERT_EQ(band->GetMaskBand()->RasterIO(GF_Read, 0, 0, w, h, valid.data(), w, h, GDT_Byte, 0, 0), CE_None);
  int wrong = 0, nodata = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool want = !std::isnan(expected[i]);
    // Counted from the reference, so that the check below can show that cells without a distance
    // really take part in the comparison.
    nodata += want ? 0 : 1;
    // A cell is wrong if it has a value where none is due or the reverse, or if its distance is
    // off. The tolerance is 1e-5 up to an expected value of 1 and relative above it: 5e-4 for 50.
    if ((valid[i] != 0) != want ||
        (want && std::fabs(got[i] - expected[i]) > 1e-5 * std::max(1.0, std::fabs(expected[i]))))
      ++wrong;
  }
  // Cells outside the three polygons and inside the hole have no distance.
  EXPECT_GT(nodata, 1000);
  EXPECT_EQ(wrong, 0) << "of " << expected.size() << " cells";
}

}  // namespace
