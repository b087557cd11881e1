// The Mahalanobis raster command as a user runs it: quarnel-host answers the
// two steps from a script, on the landscape mahal_command_fixture.py writes.
// Every cell of the GRID written must hold what R's mahalanobis() gives for
// that cell's values (read by GDAL), with the centre and covariance R takes
// from the same samples or reads from the same tables; NoData exactly where
// a variable has none, on the first variable's grid.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;
using nlohmann::json;

// The form names the script steps are addressed to. The first two are the wizard's steps, the
// third shows the report that has to be closed with OK before a run can end.
const char* const kMahalanobisSource = "frmCovSource";
const char* const kMahalanobisVariables = "frmGridLayers";
const char* const kMahalanobisReport = "frmReportDialog";

// Pushes the elements of `more` one by one, since pushing the array itself would nest it as a
// single element and the script's action list has to stay flat.
void AppendMahalanobisActions(json& actions, const json& more) {
  for (const auto& a : more) actions.push_back(a);
}

// v1, v2 and v3 in that order, the output typed, then OK.
json ThreeVariables(const std::string& output) {
  json a = json::array();
  // The rows follow the order in which NewMap passes the rasters, so 0, 1 and 2 are v1, v2 and v3,
  // and land.tif is left out. v1 has to come first because ExpectRsSurface compares the output's
  // grid with that of v1.
  for (int row : {0, 1, 2})
    a.push_back(Act(kMahalanobisVariables, "select", "lbxSingleBandLayers") + json{{"index", row}});
  // One press of cmdAdd takes over the three rows selected before it. The output has to be typed
  // before OK, which starts the computation.
  AppendMahalanobisActions(a, json::array({Act(kMahalanobisVariables, "press", "cmdAdd"),
                                           Act(kMahalanobisVariables, "set", "txtOutput") + json{{"value", output}},
                                           Act(kMahalanobisVariables, "press", "cmdOK")}));
  return a;
}

// One raster band in memory, row by row from the top, with `valid` parallel to `values`. A file
// that could not be opened leaves both empty, which the size check in ExpectRsSurface turns into a
// failure.
struct Surface {
  std::vector<double> values;
  std::vector<bool> valid;
  std::array<double, 6> geotransform{};
  std::string projection;
  bool storedStatistics = false;  // min, max, mean, standard deviation
  std::array<double, 4> statistics{};
};

// Reads band 1 as doubles whatever its stored type, so float and double rasters compare alike. The
// caller gets no error code: a failed open or read shows as empty `values`.
Surface ReadSurface(const std::string& path) {
  Surface s;
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
  if (!ds) return s;
  ds->GetGeoTransform(s.geotransform.data());
  s.projection = ds->GetProjectionRef();
  GDALRasterBand* band = ds->GetRasterBand(1);
  auto& st = s.statistics;
  // With both flags FALSE GDAL neither accepts approximate statistics nor computes missing ones.
  // CE_None therefore means the numbers were already stored with the raster, which is what the
  // test wants to know.
  s.storedStatistics = band->GetStatistics(FALSE, FALSE, &st[0], &st[1], &st[2], &st[3]) == CE_None;
  const int w = band->GetXSize(), h = band->GetYSize();
  s.values.resize(static_cast<size_t>(w) * h);
  std::vector<uint8_t> mask(s.values.size());
  if (band->RasterIO(GF_Read, 0, 0, w, h, s.values.data(), w, h, GDT_Float64, 0, 0) != CE_None ||
      band->GetMaskBand()->RasterIO(GF_Read, 0, 0, w, h, mask.data(), w, h, GDT_Byte, 0, 0) != CE_None)
    s.values.clear();
  // GDAL's mask band holds 0 where a cell has no data, so validity does not depend on which NoData
  // value the format uses.
  for (uint8_t m : mask) s.valid.push_back(m != 0);
  GDALClose(ds);
  return s;
}

class MahalanobisCommandRun : public ::testing::Test {
 protected:
  // Runs the Python generator once for the whole suite. Its error stream is joined to its output,
  // so a failing script explains itself in the assertion message.
  static void SetUpTestSuite() {
    GDALAllRegister();
    inputs_ = new fixtures::TempDir;
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + Here() + "mahal_command_fixture.py " + inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override { NewMap(); }
  // Builds a fresh map document at the same path; --force lets a test call it again. The scripts
  // pick layers and tables by index, so changing the order of these arguments changes what index 0
  // means in a list.
  void NewMap() {
    std::string args = "new --force " + Map();
    for (const char* r : {"v1.tif", "v2.tif", "v3.tif", "land.tif"}) args += " --raster " + In(r);
    args += " --features " + In("points_geo.shp") + " --table " + In("means.dbf") + " --table " + In("cov.dbf");
    ASSERT_EQ(RunHost(args).exitCode, 0);
    os::CreateFolder(Out());
  }

  static std::string Here() { return std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/surface/"; }
  // Writes the actions under a fixed clock, so the times a run sees do not depend on the day of
  // the test, and starts the command on the map document.
  HostRun Run(const json& actions) {
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before the host reads it.
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return RunHost("run " + Map() + " --command Quarnel.cmdMahalanobis --script " + dir_ / "script.json");
  }
  // Sets a layer's selection by editing the saved document, as no script step here selects
  // features. Call it after NewMap, which writes the document anew, and before Run. A name that
  // matches no layer changes nothing.
  void SelectInDocument(const std::string& layer, const std::vector<int>& ids) {
    json document = json::parse(os::ReadFile(Map()));
    for (auto& l : document["maps"][0]["layers"])
      if (l["name"] == layer) l["selection"] = ids;
    std::ofstream(Map()) << document.dump(1);
  }
  // Reads the document back from disk, so a layer added by a run is seen here if the host saved
  // it.
  std::vector<std::string> LayerNames() const {
    std::vector<std::string> names;
    const json document = json::parse(os::ReadFile(Map()));
    for (const auto& l : document["maps"][0]["layers"]) names.push_back(l["name"]);
    return names;
  }

  // The surface at `path` against R's for the statistics R takes from
  // `reference` ("samples FILE" or "tables MEANS COV").
  void ExpectRsSurface(const std::string& path, const std::string& reference) {
    // R writes one line per cell in the order of cells.csv, and line i is compared with cell i of
    // the raster. Both therefore have to run row by row over the same grid.
    const std::string expectedPath = dir_ / "expected.csv";
    const auto r = fixtures::RunCommand("Rscript " + Here() + "mahal_reference.R " + In("cells.csv") + " " +
                                        expectedPath + " " + reference + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<double> expected;
    std::istringstream lines(os::ReadFile(expectedPath));
    // NA becomes NaN, which marks the cells that must be NoData in the surface.
    for (std::string line; std::getline(lines, line);) expected.push_back(line == "NA" ? NAN : std::stod(line));

    const Surface got = ReadSurface(path);
    const Surface first = ReadSurface(In("v1.tif"));
    // This has to be a fatal check: the loops below index both vectors by the same i, and a
    // surface that could not be read has size 0.
    ASSERT_EQ(got.values.size(), expected.size()) << path;
    EXPECT_EQ(got.geotransform, first.geotransform);
    EXPECT_FALSE(got.projection.empty());
    size_t nodata = 0;
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(got.valid[i], !std::isnan(expected[i])) << "cell " << i;
      if (!got.valid[i]) {
        ++nodata;
        continue;
      }
      // The error is relative for distances above 1 and absolute below. An expected 200 read as
      // 200.001 gives 0.001 / 200 = 5e-6 and passes, while an expected 0.5 may be off by 1e-5
      // itself and not by a fraction of it.
      worst = std::max(worst, std::fabs(got.values[i] - expected[i]) / std::max(1.0, std::fabs(expected[i])));
    }
    EXPECT_LE(worst, 1e-5);
    // The statistics stored with the GRID are those of its cells.
    double low = INFINITY, high = -INFINITY, sum = 0, squares = 0;
    size_t count = 0;
    for (size_t i = 0; i < got.values.size(); ++i) {
      if (!got.valid[i]) continue;
      low = std::min(low, got.values[i]);
      high = std::max(high, got.values[i]);
      sum += got.values[i];
      ++count;
    }
    const double mean = sum / static_cast<double>(count);
    for (size_t i = 0; i < got.values.size(); ++i)
      if (got.valid[i]) squares += (got.values[i] - mean) * (got.values[i] - mean);
    ASSERT_TRUE(got.storedStatistics);
    // The squares are divided by the number of valid cells and not by one less, so the stored
    // deviation is that of a whole population. The order matches Surface::statistics.
    const std::array<double, 4> cells{low, high, mean, std::sqrt(squares / static_cast<double>(count))};
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got.statistics[k], cells[k], 1e-6 * std::max(1.0, std::fabs(cells[k])));
    EXPECT_EQ(nodata, 7u);  // the three NoData patches, each cell once
  }

  static std::string In(const std::string& name) { return *inputs_ / name; }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  // The inputs are shared by the tests of the suite, so no test may change them. dir_ is a member
  // of the fixture object, which gtest makes anew for each test, so maps and outputs do not mix.
  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* MahalanobisCommandRun::inputs_ = nullptr;

// Runs the four kinds of source through the same three variables, so the cases differ just in the
// statistics behind the distances.
TEST_F(MahalanobisCommandRun, EverySourceGivesRsDistancesOnTheFirstVariablesGrid) {
  struct Case {
    // Names the trace, the output raster and the layer looked for afterwards, so it has to be
    // unique among the cases, which share one output folder.
    const char* name;
    json source;
    // Feature ids to select in points_geo before the run. An empty list leaves the document as
    // NewMap wrote it.
    std::vector<int> selection;
    std::string reference;
    const char* reportLine;
  } cases[] = {
      {"pts_all",
       json::array({Act(kMahalanobisSource, "pick", "lbxPointLayers") + json{{"index", 0}},
                    Act(kMahalanobisSource, "press", "cmdOK")}),
       {},
       "samples " + In("samples/points_all.csv"),
       "Option to use All Points (n = 25)"},
      {"pts_sel",
       json::array({Act(kMahalanobisSource, "pick", "lbxPointLayers") + json{{"index", 0}},
                    Act(kMahalanobisSource, "option", "optUseSelected"), Act(kMahalanobisSource, "press", "cmdOK")}),
       {1, 2, 4, 6, 10, 12, 16, 18, 22},
       "samples " + In("samples/points_selected.csv"),
       "Option to use Selected Points (n = 9 of 25)"},
      {"water",
       json::array({Act(kMahalanobisSource, "option", "optRaster"),
                    Act(kMahalanobisSource, "pick", "lbxLayers") + json{{"index", 0}},
                    Act(kMahalanobisSource, "pick", "lbxFields") + json{{"text", "Name"}},
                    Act(kMahalanobisSource, "pick", "cbxValue") + json{{"text", "Water"}},
                    Act(kMahalanobisSource, "press", "cmdOK")}),
       {},
       "samples " + In("samples/water.csv"),
       "Search Value = Water  [Is String = True]"},
      {"tables",
       json::array({Act(kMahalanobisSource, "option", "optExisting"),
                    Act(kMahalanobisSource, "pick", "lbxMean") + json{{"index", 0}},
                    Act(kMahalanobisSource, "pick", "lbxCov") + json{{"index", 0}},
                    Act(kMahalanobisSource, "press", "cmdOK")}),
       {},
       "tables " + In("means.dbf") + " " + In("cov.dbf"),
       "Mean Vector = means"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMap();  // the last run's surface is a layer of the document now
    if (!c.selection.empty()) SelectInDocument("points_geo", c.selection);
    // The actions have to stand in the order the forms appear: source, variables, the question
    // about the spatial reference for point sources, then the report.
    json actions = c.source;
    AppendMahalanobisActions(actions, ThreeVariables(Out() + "/" + c.name));
    // Points in WGS 84 lie in another spatial reference than the variables.
    if (c.source[0]["control"] == "lbxPointLayers") actions.push_back(Act("frmMsgBox", "press", "cmdYes"));
    actions.push_back(Act(kMahalanobisReport, "press", "cmdOK"));
    const HostRun run = Run(actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find(c.reportLine), std::string::npos) << run.out;
    ExpectRsSurface(Out() + "/" + c.name, c.reference);
    const auto layers = LayerNames();
    EXPECT_NE(std::find(layers.begin(), layers.end(), c.name), layers.end()) << json(layers).dump();
  }
}

TEST_F(MahalanobisCommandRun, NextBackNextComputesOnceAndTheSavedTablesAreWritten) {
  // Goes forward with Forest, comes back and changes just the value to Water. The raster and field
  // are not picked again, so the form must have kept them. Comparing with the Water samples then
  // proves that nothing of the first choice survives.
  json actions = json::array({Act(kMahalanobisSource, "option", "optRaster"),
                              Act(kMahalanobisSource, "pick", "lbxLayers") + json{{"index", 0}},
                              Act(kMahalanobisSource, "pick", "lbxFields") + json{{"text", "Name"}},
                              Act(kMahalanobisSource, "pick", "cbxValue") + json{{"text", "Forest"}},
                              Act(kMahalanobisSource, "press", "cmdOK"), Act(kMahalanobisVariables, "press", "cmdBack"),
                              Act(kMahalanobisSource, "pick", "cbxValue") + json{{"text", "Water"}},
                              Act(kMahalanobisSource, "press", "cmdOptions2"), Act("frmSaveTables", "check", "chkCov"),
                              Act("frmSaveTables", "set", "txtCov") + json{{"value", Out() + "/water_cov"}},
                              Act("frmSaveTables", "press", "cmdOK"), Act(kMahalanobisSource, "press", "cmdOK")});
  AppendMahalanobisActions(actions, ThreeVariables(Out() + "/dist"));
  actions.push_back(Act(kMahalanobisReport, "press", "cmdOK"));
  const HostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ExpectRsSurface(Out() + "/dist", "samples " + In("samples/water.csv"));
  // The name was typed without an extension, so the command has to add .dbf both to the file and
  // to the path it reports.
  EXPECT_TRUE(os::FileExists(Out() + "/water_cov.dbf"));
  EXPECT_NE(run.out.find(Out() + "/water_cov.dbf"), std::string::npos) << run.out;
}

TEST_F(MahalanobisCommandRun, LeavingTheWizardWritesNothing) {
  // Three ways out: closing the first step, then Cancel and closing on the second. The latter two
  // leave after a valid source was accepted, so accepting a source must not write anything by
  // itself.
  const json endings[] = {
      json::array({json{{"form", kMahalanobisSource}, {"do", "close"}}}),
      json::array({Act(kMahalanobisSource, "pick", "lbxPointLayers") + json{{"index", 0}},
                   Act(kMahalanobisSource, "press", "cmdOK"), Act(kMahalanobisVariables, "press", "cmdCancel")}),
      json::array({Act(kMahalanobisSource, "pick", "lbxPointLayers") + json{{"index", 0}},
                   Act(kMahalanobisSource, "press", "cmdOK"), json{{"form", kMahalanobisVariables}, {"do", "close"}}}),
  };
  for (const json& actions : endings) {
    SCOPED_TRACE(actions.dump());
    const HostRun run = Run(actions);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Leaving counts as a normal end: exit code 0, no report text and an empty output folder. The
    // three endings can share one map because none of them may change it.
    EXPECT_EQ(run.out.find("Mahalanobis"), std::string::npos) << run.out;
    EXPECT_TRUE(os::ListEntries(Out()).empty());
  }
}

}  // namespace
