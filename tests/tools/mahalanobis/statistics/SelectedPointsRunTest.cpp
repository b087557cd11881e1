// The statistics matrices from selected points as a user makes them: the
// selection chosen with quarnel-host select (an OGR attribute filter) and
// stored in the map document, then the wizard run with "Use Only Selected
// Points", its variables chosen by their names after a layer was added on
// top of them. The mean vector must be NumPy's over the same points alone,
// their values read with GDAL (selected_points_fixture.py).

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using nlohmann::json;

// Points of the north zone and PID 6 (on a NoData cell of elev), but not PID 1.
const char* const kFilter = "(Zone = 'north' OR PID = 6) AND PID <> 1";

struct SelectionHostRun {
  int status = -1;
  std::string output;
};

SelectionHostRun RunSelectionHost(const std::string& args) {
  const auto run = fixtures::RunCommand(std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host " + args + " 2>&1");
  return {WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output};
}

// One word for /bin/sh, whatever quotes it holds.
std::string ShellWord(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

json SelectionAct(const std::string& form, const std::string& verb, const std::string& control,
                  json more = json::object()) {
  json a = {{"form", form}, {"do", verb}, {"control", control}};
  for (auto it = more.begin(); it != more.end(); ++it) a[it.key()] = it.value();
  return a;
}

TEST(SelectedPointsRun, MeansOfTheSelectedPointsAloneEqualNumPysOnThePointsOgrSelects) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                         "/tests/tools/mahalanobis/statistics/selected_points_fixture.py " +
                                         ShellWord(dir.path()) + " " + ShellWord(kFilter) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string doc = dir / "map.json";
  ASSERT_EQ(RunSelectionHost("new " + ShellWord(doc) + " --raster " + ShellWord(dir / "elev.tif") + " --raster " +
                             ShellWord(dir / "slope.tif") + " --features " + ShellWord(dir / "points.shp"))
                .status,
            0);
  // A result added on top later: a script that named the variables by
  // their places would now take the wrong rasters.
  ASSERT_EQ(
      RunSelectionHost("add " + ShellWord(doc) + " --raster " + ShellWord(dir / "slope.tif") + " --name TPI").status,
      0);

  const SelectionHostRun selected =
      RunSelectionHost("select " + ShellWord(doc) + " --layer points --where " + ShellWord(kFilter));
  ASSERT_EQ(selected.status, 0) << selected.output;
  std::vector<int> fids;
  for (double v : fixtures::NumbersByLine(dir / "selected.csv")) fids.push_back(static_cast<int>(v));
  ASSERT_GT(fids.size(), 3u);
  EXPECT_EQ(selected.output,
            std::to_string(fids.size()) + " of 40 features of the layer 'points' selected in " + doc + "\n");
  const json stored = json::parse(os::ReadFile(doc));
  EXPECT_EQ(stored["maps"][0]["layers"][3]["selection"], json(fids));

  const std::string out = dir / "out";
  ASSERT_EQ(std::system(("mkdir " + ShellWord(out)).c_str()), 0);
  const json actions = json::array({
      SelectionAct("frmCovSourceBasic", "pick", "lbxPointLayers", {{"text", "points"}}),
      SelectionAct("frmCovSourceBasic", "option", "optUseSelected"),
      SelectionAct("frmCovSourceBasic", "press", "cmdOK"),
      SelectionAct("frmGridLayersBasic", "select", "lbxSingleBandLayers", {{"texts", {"elev", "slope"}}}),
      SelectionAct("frmGridLayersBasic", "press", "cmdAdd"),
      SelectionAct("frmGridLayersBasic", "option", "optExact"),
      SelectionAct("frmGridLayersBasic", "press", "cmdOK"),
      SelectionAct("frmSaveTablesGeneral", "check", "chkMeans"),
      SelectionAct("frmSaveTablesGeneral", "set", "txtMeans", {{"value", out + "/Means"}}),
      SelectionAct("frmSaveTablesGeneral", "press", "cmdOK"),
      SelectionAct("frmReportDialog", "press", "cmdOK"),
  });
  std::ofstream(dir / "script.json") << json{{"clock", "fake"}, {"actions", actions}}.dump(1);
  const SelectionHostRun run = RunSelectionHost(
      "run " + ShellWord(doc) + " --command Quarnel.cmdCovFromDatasets --script " + ShellWord(dir / "script.json"));
  ASSERT_EQ(run.status, 0) << run.output;

  const std::vector<double> reference = fixtures::NumbersByLine(dir / "means.csv");  // count, elev, slope
  ASSERT_EQ(reference.size(), 3u);
  EXPECT_NE(run.output.find("Option to use Selected Points (n = " + std::to_string(fids.size()) + " of 40)"),
            std::string::npos)
      << run.output;
  // The point on NoData is left out, as NumPy's sample leaves it out.
  EXPECT_NE(run.output.find("Only " + std::to_string(static_cast<int>(reference[0])) + " of " +
                            std::to_string(fids.size()) + " sample points"),
            std::string::npos)
      << run.output;

  GDALDatasetUniquePtr means(GDALDataset::Open((out + "/Means.dbf").c_str(), GDAL_OF_VECTOR));
  ASSERT_NE(means, nullptr);
  std::vector<double> got;
  for (auto& feature : *means->GetLayer(0)) got.push_back(feature->GetFieldAsDouble("Means"));
  ASSERT_EQ(got.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(got[k], reference[k + 1], 1e-9 * std::fabs(reference[k + 1])) << k;
}

}  // namespace
