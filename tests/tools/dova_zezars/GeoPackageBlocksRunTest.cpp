// Corridor termini whose two wildland blocks are the one feature class of a
// GeoPackage written by OGR, added to the map by the package's file name
// alone. With a size threshold of 0 every region above the threshold is
// kept, so each block's termini cover exactly the cells of the block whose
// value exceeds it.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

TEST(GeoPackageBlocksRun, TerminiLieInTheBlocksOfAGeoPackage) {
  fixtures::TempDir data;
  ASSERT_EQ(fixtures::WriteRealStyleData(data.path()), "");
  fixtures::TempDir dir;
  const std::string map = dir / "map.json";
  const auto made = fixtures::RunHost("new '" + map + "' --raster '" + (data / "dem.tif") + "' --features '" +
                                      (data / "blocks.gpkg") + "'");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const auto layers = fixtures::RunHost("layers '" + map + "'");
  EXPECT_NE(layers.out.find("feature: wildland [" + (data / "blocks.gpkg") + "/wildland]"), std::string::npos)
      << layers.out;

  const std::string f = "frmIdentifyTermini";
  const double threshold = 140.0;
  const json actions = json::array(
      {Act(f, "pick", "cbxLayers") + json{{"text", "dem"}}, Act(f, "set", "txtDataThreshold") + json{{"value", "140"}},
       Act(f, "pick", "cbxPolygons") + json{{"text", "wildland"}}, Act(f, "set", "txtThreshold") + json{{"value", "0"}},
       Act(f, "set", "txtOutput") + json{{"value", dir / "Termini.shp"}}, Act(f, "press", "cmdOK"),
       Act("frmReportDialog", "press", "cmdOK")});
  const auto run = fixtures::RunScripted(map, "Quarnel.cmdTermini", actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // Block 1 holds columns 1 to 19 and block 2 columns 40 to 58, rows 1 to
  // 48 of the 60 x 50 cells of 30 m.
  const std::vector<double> dem = fixtures::ReadBand(data / "dem.tif");
  std::map<int, double> expected;
  for (int r = 1; r <= 48; ++r)
    for (int c = 0; c < 60; ++c) {
      const int block = c >= 1 && c <= 19 ? 1 : c >= 40 && c <= 58 ? 2 : 0;
      if (block && dem[r * 60 + c] > threshold) expected[block] += 900.0;
    }
  ASSERT_GT(expected[1], 0);
  ASSERT_GT(expected[2], 0);

  GDALAllRegister();
  GDALDatasetUniquePtr termini(GDALDataset::Open((dir / "Termini.shp").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(termini);
  std::map<int, double> area;
  for (auto& feature : *termini->GetLayer(0))
    area[feature->GetFieldAsInteger("Hab_Block")] += OGR_G_Area(OGRGeometry::ToHandle(feature->GetGeometryRef()));
  EXPECT_NEAR(area[1], expected[1], 1e-3);
  EXPECT_NEAR(area[2], expected[2], 1e-3);
}

}  // namespace
