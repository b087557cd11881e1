// Where the slope of the 4-class tool has fewer than eight neighbours, as a
// user meets it through quarnel-host: on a plane rising 10 per 30 m cell
// eastwards (18.4 degrees) with one NoData cell, a missing neighbour takes the
// centre cell's elevation, so the edge columns read 9.5 degrees, the edge rows
// and the cells east and west of the NoData cell 14.0, the rest 18.4. With the
// TPI thresholds far apart every cell is class 2 (slope <= S) or 3, and a
// slope threshold of 16 degrees tells them apart. The same plane whose
// compound spatial reference gives its elevations in US survey feet rises
// 10 ft per 30 m cell: 5.8 degrees, 2.9 at the edge columns and 4.4 beside
// the NoData cell, which a threshold of 5 degrees tells apart alike (the
// vertical unit is honoured on a projected grid as on a geographic one).
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::operator+;
using nlohmann::json;

constexpr int kPlaneSize = 9;
constexpr int kHole = 4;  // row and column of the NoData cell

// The classes the rule gives: 2 (gentle) where the slope is at most 16
// degrees, 3 elsewhere, 0 for the NoData cell.
std::vector<double> ExpectedPlaneClasses() {
  std::vector<double> classes(kPlaneSize * kPlaneSize, 3);
  for (int r = 0; r < kPlaneSize; ++r)
    for (int c = 0; c < kPlaneSize; ++c) {
      const bool edge = r == 0 || c == 0 || r == kPlaneSize - 1 || c == kPlaneSize - 1;
      const bool besideHole = r == kHole && (c == kHole - 1 || c == kHole + 1);
      if (edge || besideHole) classes[r * kPlaneSize + c] = 2;
    }
  classes[kHole * kPlaneSize + kHole] = 0;
  return classes;
}

TEST(SlopeEdgeRun, AMissingNeighbourTakesTheCentreCellsElevation) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = spec.height = kPlaneSize;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
  std::vector<float> z(kPlaneSize * kPlaneSize);
  for (int r = 0; r < kPlaneSize; ++r)
    for (int c = 0; c < kPlaneSize; ++c) z[r * kPlaneSize + c] = 1000.0f + 10.0f * c;
  z[kHole * kPlaneSize + kHole] = -9999;
  fixtures::WriteFloatTiff(dir / "metres.tif", spec, z);
  fixtures::WriteFloatTiff(dir / "feet.tif", spec, z);
  {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> feet(GDALDataset::Open((dir / "feet.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    ASSERT_TRUE(feet);
    OGRSpatialReference compound;
    ASSERT_EQ(compound.SetFromUserInput("EPSG:26912+6360"), OGRERR_NONE);  // UTM 12N + NAVD88 height (ftUS)
    ASSERT_EQ(feet->SetSpatialRef(&compound), CE_None);
  }
  for (const auto& [dem, threshold] : {std::pair{"metres", "16"}, std::pair{"feet", "5"}}) {
    SCOPED_TRACE(dem);
    const std::string map = dir / (std::string(dem) + ".json");
    ASSERT_EQ(fixtures::RunHost("new " + map + " --raster " + dir / (std::string(dem) + ".tif")).exitCode, 0);
    const std::string f = "frmSlope4", out = dir / (std::string(dem) + "_classes.tif");
    const HostRun run = fixtures::RunScripted(
        map, "Quarnel.cmdSlope4",
        {Act(f, "pick", "cbxLayers") + json{{"text", dem}}, Act(f, "pick", "cbxNbrHoodType") + json{{"text", "Circle"}},
         Act(f, "pick", "cbxSizeUnits") + json{{"text", "Cells"}}, Act(f, "set", "txtNbr1") + json{{"value", "1"}},
         Act(f, "set", "txtThreshA") + json{{"value", "-1000"}}, Act(f, "set", "txtThreshB") + json{{"value", "1000"}},
         Act(f, "set", "txtThreshS") + json{{"value", threshold}},
         Act(f, "pick", "cbxFormat") + json{{"text", "TIFF File"}}, Act(f, "set", "txtOutput") + json{{"value", out}},
         Act(f, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::vector<double> classes = fixtures::ReadBand(out);
    ASSERT_EQ(classes.size(), static_cast<size_t>(kPlaneSize * kPlaneSize));
    for (double& v : classes)
      if (v < 1) v = 0;  // the TIFF's integer NoData
    EXPECT_EQ(classes, ExpectedPlaneClasses());
  }
}

}  // namespace
