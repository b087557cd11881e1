// Step 1 of the three point wizards on a point layer whose selection is
// stored in the map document (29 of the 150 sites OGR wrote, chosen with
// quarnel-host select): each starts on "Use Only Selected Points", and on
// "Analyze All Points" once the selection is cleared; a run takes the
// selected points unless its script chooses all, and its report says which.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// Runs the host program as separate commands on one map file and reads what they print. SetUp
// writes the data, builds the map and stores a selection of 29 sites in it; the map file is what
// carries that selection from one command to the next. One test lists the controls of a wizard's
// first step with and without the selection, through StepOne; the other runs a wizard to its
// report.
class StoredSelectionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writers return an error text, so an empty string means success. The asserts end SetUp at
    // the first failure, before later commands would fail on missing files.
    ASSERT_EQ(fixtures::WriteRealStyleData(dir_.path()), "");
    ASSERT_EQ(fixtures::WriteSitesStatisticsTables(dir_.path()), "");
    ASSERT_EQ(fixtures::RunHost("new '" + map_ + "' --raster '" + (dir_ / "dem.tif") + "' --raster '" +
                                (dir_ / "relief.tif") + "' --features '" + (dir_ / "data.gpkg/sites") + "' --table '" +
                                (dir_ / "Means.dbf") + "' --table '" + (dir_ / "Covariance.dbf") + "'")
                  .exitCode,
              0);
    const auto selected = fixtures::RunHost("select '" + map_ + "' --layer sites --where 'SiteID <= 29'");
    ASSERT_EQ(selected.exitCode, 0) << selected.out;
    ASSERT_NE(selected.out.find("29 of 150 features"), std::string::npos) << selected.out;
  }

  // The controls of step 1 after the script picked the layer.
  std::string StepOne(const std::string& command, const json& actions) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the host reads it. Each call overwrites the script of the call before.
    std::ofstream(dir_ / "partial.json") << json{{"actions", actions}}.dump();
    const auto listed = fixtures::RunHost("controls '" + map_ + "' --command " + command + " --script '" +
                                          (dir_ / "partial.json") + "'");
    EXPECT_EQ(listed.exitCode, 0) << listed.out;
    return listed.out;
  }

  fixtures::TempDir dir_;
  // Declared after dir_ because members are initialised in that order and this path is built from
  // it.
  const std::string map_ = dir_ / "map.json";
};

TEST_F(StoredSelectionStart, EachPointWizardStartsOnTheSelectedPointsOfALayerWithASelection) {
  const struct {
    const char* command;
    const char* form;
    bool pointOption;  // the step offers other sources first
  } wizards[] = {{"Quarnel.cmdCovFromDatasets", "frmCovSourceBasic", true},
                 {"Quarnel.cmdMahalanobis", "frmCovSource", true},
                 {"Quarnel.cmdMahalAtPoints", "frmCovSourceVector", false}};
  // Builds the shortest script that reaches the options: where the form offers several sources,
  // the point source is chosen first, then the layer. Index 0 is the sites layer, the one feature
  // layer in the map.
  const auto pick = [](const char* form, bool pointOption) {
    json a = json::array();
    if (pointOption) a.push_back(Act(form, "option", "optPointTheme"));
    a.push_back(Act(form, "pick", "lbxPointLayers") + json{{"index", 0}});
    return a;
  };
  for (const auto& w : wizards) {
    SCOPED_TRACE(w.command);
    const std::string selected = StepOne(w.command, pick(w.form, w.pointOption));
    EXPECT_NE(selected.find("not chosen \"Analyze All Points\""), std::string::npos) << selected;
    EXPECT_NE(selected.find("chosen \"Use Only Selected Points\""), std::string::npos) << selected;
    // "chosen ..." is also part of "not chosen ...", so the search above would succeed in both
    // states; this one rules out the negative form.
    EXPECT_EQ(selected.find("not chosen \"Use Only Selected Points\""), std::string::npos) << selected;
  }
  ASSERT_EQ(fixtures::RunHost("select '" + map_ + "' --layer sites --clear").exitCode, 0);
  for (const auto& w : wizards) {
    SCOPED_TRACE(w.command);
    const std::string all = StepOne(w.command, pick(w.form, w.pointOption));
    // Without a selection the option is disabled, not just unchosen, so a user cannot start a run
    // on zero selected points.
    EXPECT_NE(all.find("not chosen \"Use Only Selected Points\"; disabled"), std::string::npos) << all;
    EXPECT_EQ(all.find("not chosen \"Analyze All Points\""), std::string::npos) << all;
  }
}

TEST_F(StoredSelectionStart, ARunTakesTheSelectedPointsUnlessItsScriptChoosesAll) {
  const std::string s = "frmCovSourceBasic", v = "frmGridLayersBasic", t = "frmSaveTablesGeneral";
  for (const bool chooseAll : {false, true}) {
    // Both passes use the same map and stored selection; they differ in one action and in the name
    // of the output table, so the second pass does not meet the first one's file.
    SCOPED_TRACE(chooseAll ? "optUseAll chosen" : "as the step starts");
    json actions =
        json::array({Act(s, "option", "optPointTheme"), Act(s, "pick", "lbxPointLayers") + json{{"index", 0}}});
    // This has to come before the cmdOK of the first step, which leaves the form that holds the
    // option.
    if (chooseAll) actions.push_back(Act(s, "option", "optUseAll"));
    for (const json& a :
         {Act(s, "press", "cmdOK"), Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
          Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK"), Act(t, "check", "chkMeans"),
          Act(t, "set", "txtMeans") + json{{"value", dir_ / (chooseAll ? "AllMeans.dbf" : "SelectedMeans.dbf")}},
          Act(t, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
      actions.push_back(a);
    const auto run = fixtures::RunScripted(map_, "Quarnel.cmdCovFromDatasets", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The report gives both counts for a selection, 29 of 150, and one count when all points are
    // used.
    EXPECT_NE(run.out.find(chooseAll ? "Option to use All Points (n = 150)"
                                     : "Option to use Selected Points (n = 29 of 150)"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
