// The distances-at-points command as a user runs it: quarnel-host answers
// the three steps from a script, on the landscape statistics_fixture.py
// writes, with statistics R computed from other samples (the cells of one
// category): Cancel or the close box at each step, and Back through every
// step with the choices kept and one run.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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
using fixtures::operator+;
using nlohmann::json;

const char* const kSource = "frmCovSourceVector";
const char* const kVariables = "frmGridLayersBasic";
const char* const kOutput = "frmPointOutputOptions";
const char* const kReport = "frmReportDialog";

// Step 1: the point layer (0 points, 1 points_geo), the tables, Next.
json Source(int layer, bool selectedOnly) {
  // The added object puts its keys into the action. The double braces make json{{"index", layer}}
  // an object with one key and not an array.
  json a = json::array({Act(kSource, "pick", "lbxPointLayers") + json{{"index", layer}}});
  if (selectedOnly) a.push_back(Act(kSource, "option", "optUseSelected"));
  a.push_back(Act(kSource, "pick", "lbxMean") + json{{"text", "1]  means"}});
  a.push_back(Act(kSource, "pick", "lbxCov") + json{{"text", "1]  cov"}});
  a.push_back(Act(kSource, "press", "cmdOK"));
  return a;
}

// Step 2: elev, band 2 of multi, soils.CLAY and geo, in the tables' order.
json Variables(const char* cellValues) {
  // Added rasters leave the list, so index 2 means two things: first band 2 of multi, after elev
  // and band 1, and later geo, after band 1 and flat. The last pass has to return to tab 1, since
  // CLAY was added from tab 2.
  return json::array({Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 0}},
                      Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 2}},
                      Act(kVariables, "press", "cmdAdd"), Act(kVariables, "tab", "TabStrip1") + json{{"index", 2}},
                      Act(kVariables, "pick", "lbxPolygonThemes") + json{{"text", "1] soils"}},
                      Act(kVariables, "pick", "lbxFields") + json{{"text", "CLAY"}}, Act(kVariables, "press", "cmdAdd"),
                      Act(kVariables, "tab", "TabStrip1") + json{{"index", 1}},
                      Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 2}},
                      Act(kVariables, "press", "cmdAdd"), Act(kVariables, "option", cellValues),
                      Act(kVariables, "press", "cmdOK")});
}

// Pushing the actions one by one keeps the script a flat list; adding the array itself would nest
// it.
void Append(json& actions, const json& more) {
  for (const auto& a : more) actions.push_back(a);
}

class AtPointsCommandRun : public ::testing::Test {
 protected:
  // The landscape and R's statistics are made once for all the tests, which works because the runs
  // write into each test's own folder and not here.
  static void SetUpTestSuite() {
    GDALAllRegister();
    inputs_ = new fixtures::TempDir;
    const std::string here = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/";
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + here + "statistics_fixture.py " + inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // The statistics of the forest cells, as tables in the map.
    const std::string prefix = In("samples/forest");
    const auto r =
        fixtures::RunCommand("Rscript " + here + "statistics_reference.R " + prefix + ".csv " + prefix + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<fixtures::FieldValue>> means, cov;
    std::istringstream meanLines(os::ReadFile(prefix + "_means.csv")), covLines(os::ReadFile(prefix + "_cov.csv"));
    // One mean a line becomes one record; a covariance line is split at its commas into one record
    // with a field for each variable.
    for (std::string line; std::getline(meanLines, line);) means.push_back({std::stod(line)});
    for (std::string line; std::getline(covLines, line);) {
      std::vector<fixtures::FieldValue> row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
      cov.push_back(row);
    }
    using fixtures::FieldSpec;
    fixtures::WriteDbf(In("means.dbf"), {{"Means", FieldSpec::Real}}, means);
    // The columns stand in the order in which Variables adds the layers, so that each covariance
    // meets its own variable.
    fixtures::WriteDbf(
        In("cov.dbf"),
        {{"elev", FieldSpec::Real}, {"multi_2", FieldSpec::Real}, {"soils", FieldSpec::Real}, {"geo", FieldSpec::Real}},
        cov);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    // The runs write into copies of the point layers.
    for (const char* layer : {"points", "points_geo"})
      for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(In(std::string(layer) + ext), dir_ / (std::string(layer) + ext));
    std::string args = "new " + Map();
    // The order of the rasters fixes the indices that Variables selects by, as the order of the
    // point layers below fixes those of Source.
    for (const char* r : {"elev.tif", "multi.tif", "flat.tif", "geo.tif", "land.tif"}) args += " --raster " + In(r);
    args += " --features " + In("soils.shp");
    for (const char* f : {"points.shp", "points_geo.shp"}) args += " --features " + dir_ / f;
    for (const char* t : {"means.dbf", "cov.dbf"}) args += " --table " + In(t);
    ASSERT_EQ(fixtures::RunHost(args).exitCode, 0);
    // The folder starts empty, so a listing of it after a run shows just what the run wrote.
    os::CreateFolder(Out());
  }

  fixtures::HostRun Run(const json& actions) {
    // A fake clock with a fixed start keeps the real time out of the run.
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the host reads it.
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return fixtures::RunHost("run " + Map() + " --command Quarnel.cmdMahalAtPoints --script " + dir_ / "script.json");
  }

  static std::string In(const std::string& name) { return *inputs_ / name; }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  // A pointer lets the folder be made and removed with the suite; In dereferences it and may be
  // called only between the two.
  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* AtPointsCommandRun::inputs_ = nullptr;

TEST_F(AtPointsCommandRun, CancelOrTheCloseBoxAtAnyStepEndsTheWizardWithoutARun) {
  json toStep2 = Source(0, false);
  json toStep3 = toStep2;
  Append(toStep3, Variables("optExact"));
  // Each step is paired with the actions that lead to it; the first opens at once and needs none.
  const std::pair<const char*, const json*> steps[] = {{kSource, nullptr}, {kVariables, &toStep2}, {kOutput, &toStep3}};
  for (const auto& [form, before] : steps) {
    for (const bool closeBox : {false, true}) {
      SCOPED_TRACE(std::string(form) + (closeBox ? " close box" : " Cancel"));
      json actions = before ? *before : json::array();
      actions.push_back(closeBox ? json{{"form", form}, {"do", "close"}} : Act(form, "press", "cmdCancel"));
      const auto run = Run(actions);
      // Leaving the wizard is no failure, so the exit code is 0 and the checks below have to look
      // for traces of a run. The six runs can share one map because none of them is meant to write
      // results.
      ASSERT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out.find("Mahalanobis at Points Complete"), std::string::npos) << run.out;
      EXPECT_FALSE(std::filesystem::exists(dir_ / "M_Distance_Values.dbf"));
    }
  }
}

TEST_F(AtPointsCommandRun, BackKeepsEveryStepsChoicesAndTheRunWritesOnce) {
  json actions = Source(0, false);
  Append(actions, Variables("optExact"));
  // The script goes from step 3 back to step 1 and forward again without picking anything anew.
  // Each assert comes before that step's Next, so a lost choice shows at its own step; a count of
  // four means the layers were neither dropped nor added twice.
  Append(actions,
         json::array({Act(kOutput, "option", "optNewTable"),
                      Act(kOutput, "set", "txtNewTable") + json{{"value", Out() + "/dist"}},
                      Act(kOutput, "press", "cmdBack"), Act(kVariables, "press", "cmdBack"),
                      Act(kSource, "assert", "lbxMean") + json{{"property", "ListIndex"}, {"equals", 0}},
                      Act(kSource, "press", "cmdOK"),
                      Act(kVariables, "assert", "lbxSelected") + json{{"property", "ListCount"}, {"equals", 4}},
                      Act(kVariables, "press", "cmdOK"),
                      Act(kOutput, "assert", "txtNewTable") + json{{"property", "Text"}, {"equals", Out() + "/dist"}},
                      Act(kOutput, "press", "cmdOK"), Act(kReport, "press", "cmdOK")}));
  const auto run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The name was given as dist and the run adds the extensions; a further table under another name
  // would show up in this listing.
  EXPECT_EQ(os::ListEntries(Out()), (std::vector<std::string>{"dist.cpg", "dist.dbf"}));
}

}  // namespace
