// What the statistics, Mahalanobis and distances-at-points wizards show at
// their next run, each a new quarnel-host process on the same map document:
// the interpolation choice comes back in all three, the source option and
// the tables to save do not, and tables are proposed in the raster tools'
// last output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::operator+;
using nlohmann::json;

json Asserts(const std::string& form, const std::string& control, const std::string& property, const json& value) {
  return Act(form, "assert", control) + json{{"property", property}, {"equals", value}};
}

json Closes(const std::string& form) { return json{{"form", form}, {"do", "close"}}; }

TEST(RememberedChoicesRun, TheInterpolationChoiceComesBackInEveryWizard) {
  fixtures::TempDir data, dir;
  ASSERT_EQ(fixtures::WriteRealStyleData(data.path()), "");
  const std::string map = dir / "map.json";
  ASSERT_EQ(fixtures::RunHost("new " + map + " --raster " + data / "landcover.img" + " --raster " + data / "dem.tif" +
                              " --raster " + data / "relief.tif" + " --features " + data / "data.gpkg/sites")
                .exitCode,
            0);
  std::filesystem::create_directory(dir / "rasters");
  // A raster tool's output goes to rasters/: the folder every tool proposes next.
  const std::string t = "frmBasicTPI";
  HostRun run = fixtures::RunScripted(
      map, "Quarnel.cmdTPI",
      {Act(t, "pick", "cbxLayers") + json{{"text", "dem"}}, Act(t, "set", "txtNbr1") + json{{"value", "1"}},
       Act(t, "pick", "cbxFormat") + json{{"text", "TIFF File"}},
       Act(t, "set", "txtOutput") + json{{"value", dir / "rasters/tpi.tif"}}, Act(t, "press", "cmdOK"),
       Act("frmReportDialog", "press", "cmdOK")});
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // Statistics of the Grass cells of dem and relief, both tables saved.
  const std::string f = "frmCovSourceBasic", v = "frmGridLayersBasic", s = "frmSaveTablesGeneral";
  run = fixtures::RunScripted(
      map, "Quarnel.cmdCovFromDatasets",
      {Act(f, "option", "optRaster"), Act(f, "pick", "lbxLayers") + json{{"index", 0}},
       Act(f, "pick", "lbxFields") + json{{"text", "Class_Names"}},
       Act(f, "pick", "cbxValue") + json{{"text", "Grass"}}, Act(f, "press", "cmdOK"),
       Act(v, "select", "lbxSingleBandLayers") + json{{"index", 2}},
       Act(v, "select", "lbxSingleBandLayers") + json{{"index", 3}}, Act(v, "press", "cmdAdd"),
       Act(v, "press", "cmdOK"), Asserts(s, "txtMeans", "Text", dir / "rasters/Means.dbf"), Act(s, "check", "chkMeans"),
       Act(s, "check", "chkCov"), Act(s, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_TRUE(std::filesystem::exists(dir / "rasters/Means.dbf"));

  // The next run opens on the point layer, not the category, with no table
  // checked and the names moved on; its step 2 chooses the interpolation
  // (points only), kept when the run is closed at step 3.
  run = fixtures::RunScripted(
      map, "Quarnel.cmdCovFromDatasets",
      {Asserts(f, "optPointTheme", "Value", true), Act(f, "pick", "lbxPointLayers") + json{{"text", "sites"}},
       Act(f, "press", "cmdOK"), Act(v, "option", "optNeighborhood"),
       Act(v, "select", "lbxSingleBandLayers") + json{{"index", 2}}, Act(v, "press", "cmdAdd"),
       Act(v, "press", "cmdOK"), Asserts(s, "chkMeans", "Value", 0),
       Asserts(s, "txtMeans", "Text", dir / "rasters/Means_2.dbf"), Closes(s)});
  EXPECT_EQ(run.exitCode, 0) << run.out;

  // The Mahalanobis raster's and the distances at points' variables step.
  const std::string m = "frmCovSource";
  run = fixtures::RunScripted(
      map, "Quarnel.cmdMahalanobis",
      {Asserts(m, "optPointTheme", "Value", true), Act(m, "pick", "lbxPointLayers") + json{{"text", "sites"}},
       Act(m, "press", "cmdOK"), Asserts("frmGridLayers", "optNeighborhood", "Value", true), Closes("frmGridLayers")});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  const std::string p = "frmCovSourceVector";
  run = fixtures::RunScripted(
      map, "Quarnel.cmdMahalAtPoints",
      {Act(p, "pick", "lbxPointLayers") + json{{"text", "sites"}}, Act(p, "pick", "lbxMean") + json{{"text", "Means"}},
       Act(p, "pick", "lbxCov") + json{{"text", "Covariance"}}, Act(p, "press", "cmdOK"),
       Asserts(v, "optNeighborhood", "Value", true), Closes(v)});
  EXPECT_EQ(run.exitCode, 0) << run.out;
}

}  // namespace
