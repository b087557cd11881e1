// Category rasters as terra writes them, through quarnel-host: an attribute
// table whose value column is "ID" (integer, usage generic) and a band of
// GDAL category names (levels of one label column). Both once were offered
// by no tool and nothing said why. Every tool that lists category rasters
// (density, the export's template, land-facet step 1, the statistics'
// category source) must offer them, the density of a category must be the
// same whichever column names it, and a raster still left out is named in
// the dialog with the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace rcategory_rasters_run {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

class RCategoryRastersRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new fixtures::TempDir;
    const std::string folder = data_->path();
    const auto r = fixtures::RunCommand("Rscript --vanilla '" + std::string(QUARNEL_SOURCE_DIR) +
                                        "/tests/tools/raster_tools/terra_categories.R' '" + folder + "' 2>&1");
    if (r.status != 0) {
      made_ = "terra could not write the rasters: " + r.output;
      return;
    }
    // A table of names alone, no column of values: still no category raster.
    const auto g = fixtures::RunCommand(
        "/usr/bin/python3 -c \"from osgeo import gdal; gdal.UseExceptions()\n"
        "ds = gdal.Translate('" +
        folder + "/hab_text.tif', '" + folder +
        "/hab_id.tif')\n"
        "t = gdal.RasterAttributeTable(); t.CreateColumn('habitat', gdal.GFT_String, gdal.GFU_Generic)\n"
        "t.SetRowCount(2); t.SetValueAsString(0, 0, 'fen'); t.SetValueAsString(1, 0, 'heath')\n"
        "ds.GetRasterBand(1).SetDefaultRAT(t); ds = None\" 2>&1");
    if (g.status != 0) made_ = "GDAL could not write hab_text.tif: " + g.output;
    fixtures::RasterSpec spec;
    spec.width = 12;
    spec.height = 10;
    spec.geotransform = {500000, 30, 0, 4000300, 0, -30};
    spec.epsg = 32612;
    fixtures::WriteFloatTiff(folder + "/dem.tif", spec, std::vector<float>(120, 100.5f));
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    if (!fixtures::HaveProgram("Rscript")) GTEST_SKIP() << "Rscript is not installed";
    ASSERT_EQ(made_, "");
    std::string args = "new '" + Map() + "'";
    for (const char* r : {"dem.tif", "hab_id.tif", "hab_names.tif", "hab_text.tif"})
      args += " --raster '" + In(r) + "'";
    const auto made = fixtures::RunHost(args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }
  static std::string In(const std::string& name) { return *data_ / name; }
  std::string Map() const { return dir_ / "map.json"; }

  // The text of a control, read through an assert the script is made to
  // fail: its message quotes the value.
  std::string ControlText(const std::string& command, const json& before, const std::string& form,
                          const std::string& control) {
    json actions = before;
    actions.push_back(Act(form, "assert", control) + json{{"property", "Text"}, {"equals", "?"}});
    const auto run = fixtures::RunScripted(Map(), command, actions);
    const std::string mark = "assert failed: Text is ";
    const size_t at = run.out.find(mark);
    if (at == std::string::npos) return "no assert message in: " + run.out;
    const size_t end = run.out.find(", expected \"?\"", at);
    return json::parse(run.out.substr(at + mark.size(), end - at - mark.size())).get<std::string>();
  }

  static fixtures::TempDir* data_;
  static std::string made_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* RCategoryRastersRun::data_ = nullptr;
std::string RCategoryRastersRun::made_;

json Density(const std::string& layer, const std::string& field, const std::string& category,
             const std::string& output) {
  const std::string f = "frmDensityRaster";
  return json::array(
      {Act(f, "pick", "lbxLayers") + json{{"text", layer}}, Act(f, "pick", "lbxFields") + json{{"text", field}},
       Act(f, "pick", "cbxValue") + json{{"text", category}}, Act(f, "set", "txtCells") + json{{"value", "2"}},
       Act(f, "pick", "cbxFormat") + json{{"text", "TIFF File"}}, Act(f, "set", "txtOutput") + json{{"value", output}},
       Act(f, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
}

TEST_F(RCategoryRastersRun, TheDensityOfACategoryIsTheSameWhicheverColumnNamesIt) {
  const struct Case {
    const char* name;
    const char* layer;
    const char* field;
    const char* category;
  } cases[] = {
      {"ID table, by its value", "1]  hab_id", "Value", "2"},
      {"ID table, by its label", "1]  hab_id", "habitat", "heath"},
      {"ID table, by another integer column", "1]  hab_id", "code", "20"},
      {"category names, by the name", "2]  hab_names", "Name", "heath"},
  };
  std::vector<double> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = dir_ / (std::string("d") + std::to_string(&c - cases) + ".tif");
    const auto run = fixtures::RunScripted(Map(), "Quarnel.cmdDensity", Density(c.layer, c.field, c.category, output));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<double> density = fixtures::ReadBand(output);
    if (first.empty()) {
      first = density;
      double sum = 0;
      for (double v : density) sum += v > 0 && v <= 1 ? v : 0;
      EXPECT_GT(sum, 10);  // value 2 is a quarter of the cells
    }
    EXPECT_EQ(density, first);
  }
}

TEST_F(RCategoryRastersRun, EveryCategoryListOffersThemAndSaysWhyTheOthersAreNot) {
  const struct Case {
    const char* command;
    const char* form;
    const char* list;
    std::vector<const char*> items;
    json before;
  } cases[] = {
      {"Quarnel.cmdDensity", "frmDensityRaster", "lbxLayers", {"1]  hab_id", "2]  hab_names"}, json::array()},
      {"Quarnel.cmdExportForR", "frmRasterExportLayerID", "cbxTemplate", {"hab_id", "hab_names"}, json::array()},
      {"Quarnel.cmdImportFromR", "frmRImport_1", "lbxLayers", {"1]  hab_id", "2]  hab_names"}, json::array()},
      {"Quarnel.cmdCovFromDatasets",
       "frmCovSourceBasic",
       "lbxLayers",
       {"1]  hab_id", "2]  hab_names"},
       json::array({Act("frmCovSourceBasic", "option", "optRaster")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    json picks = c.before;
    for (const char* item : c.items) picks.push_back(Act(c.form, "pick", c.list) + json{{"text", item}});
    const std::string message = ControlText(c.command, picks, c.form, "txtMessage");
    EXPECT_NE(message.find("Rasters not listed here"), std::string::npos) << message;
    EXPECT_NE(message.find("dem: it has no attribute table."), std::string::npos) << message;
    EXPECT_NE(message.find("hab_text: no column of its attribute table holds the cell values"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("hab_id"), std::string::npos) << message;
    EXPECT_EQ(message.find("hab_names"), std::string::npos) << message;
  }
}

}  // namespace rcategory_rasters_run
