// Distances at points whose layer is a GeoPackage feature class written by
// OGR: the statistics of its own 150 sites, then their squared distances
// written to a new field of the layer, inside the GeoPackage (a database,
// so the field takes the rules of a geodatabase field), must be NumPy's.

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

// Drives two scripted runs over one map file, then reads the package directly through OGR. The
// first run computes the means and covariance of the two rasters at the points and writes them as
// Means.dbf and Covariance.dbf. The second picks those tables from its lists by their text, so it
// needs the first to have succeeded, and puts the distances in D2. The map is not recreated in
// between, and the expected values come from sites_d2.csv, matched by SiteID.
TEST(GeoPackagePointsRun, DistancesAreWrittenIntoTheGeoPackageLayer) {
  fixtures::TempDir dir;
  ASSERT_EQ(fixtures::WriteRealStyleData(dir.path()), "");
  const std::string map = dir / "map.json";
  ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + (dir / "dem.tif") + "' --raster '" +
                              (dir / "relief.tif") + "' --features '" + (dir / "data.gpkg/sites") + "'")
                .exitCode,
            0);
  const std::string v = "frmGridLayersBasic";
  // Both runs replay these same selections, so the variables reach the distance step in the order
  // in which the means and covariance were built.
  const json variables = json::array({Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
                                      Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                                      Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK")});
  const std::string s = "frmCovSourceBasic", t = "frmSaveTablesGeneral";
  json statistics = json::array({Act(s, "option", "optPointTheme"),
                                 Act(s, "pick", "lbxPointLayers") + json{{"index", 0}}, Act(s, "press", "cmdOK")});
  for (const auto& a : variables) statistics.push_back(a);
  for (const json& a : {Act(t, "check", "chkMeans"), Act(t, "set", "txtMeans") + json{{"value", dir / "Means.dbf"}},
                        Act(t, "check", "chkCov"), Act(t, "set", "txtCov") + json{{"value", dir / "Covariance.dbf"}},
                        Act(t, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
    statistics.push_back(a);
  const auto stats = fixtures::RunScripted(map, "Quarnel.cmdCovFromDatasets", statistics);
  ASSERT_EQ(stats.exitCode, 0) << stats.out;

  const std::string p = "frmCovSourceVector", o = "frmPointOutputOptions";
  json atPoints = json::array({Act(p, "pick", "lbxPointLayers") + json{{"index", 0}},
                               Act(p, "pick", "lbxMean") + json{{"text", "1]  Means"}},
                               Act(p, "pick", "lbxCov") + json{{"text", "1]  Covariance"}}, Act(p, "press", "cmdOK")});
  for (const auto& a : variables) atPoints.push_back(a);
  for (const json& a : {Act(o, "option", "optNewField"), Act(o, "set", "txtFieldName") + json{{"value", "D2"}},
                        Act(o, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
    atPoints.push_back(a);
  const auto run = fixtures::RunScripted(map, "Quarnel.cmdMahalAtPoints", atPoints);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  const auto expected = fixtures::CsvNumbers(dir / "sites_d2.csv");
  GDALAllRegister();
  // Opened only after both runs have ended; the layer pointer taken from this dataset is valid
  // only while the dataset stays open.
  GDALDatasetUniquePtr package(GDALDataset::Open((dir / "data.gpkg").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(package);
  OGRLayer* sites = package->GetLayerByName("sites");
  ASSERT_NE(sites, nullptr);
  // GetFieldIndex gives -1 for a missing field, so the test stops here before the loop reads
  // values by that name.
  ASSERT_GE(sites->GetLayerDefn()->GetFieldIndex("D2"), 0);
  size_t n = 0;
  for (auto& feature : *sites) {
    const int id = feature->GetFieldAsInteger("SiteID");
    ASSERT_LE(static_cast<size_t>(id), expected.size());
    // SiteID counts from 1 and the rows from 0: site 150 is compared with expected[149][0].
    EXPECT_NEAR(feature->GetFieldAsDouble("D2"), expected[id - 1][0], 1e-9) << id;
    ++n;
  }
  // Without this count an empty layer would skip the loop and pass.
  EXPECT_EQ(n, 150u);
}

}  // namespace
