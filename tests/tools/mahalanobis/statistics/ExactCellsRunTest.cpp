// The statistics wizard's "Exact Cell Value at Point" on a raster in another
// reference than the first variable's, through quarnel-host: each point's
// value is the raster's own cell that holds the point taken into its
// reference, as distances at points read it. The wizard once read the
// raster's bilinear projection instead, so that the mean of integer codes
// times the number of points was no whole number.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace exact_cells_run {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

TEST(ExactCellsRun, AnIntegerRasterInAnotherReferenceGivesTheCodesOfTheCellsHoldingThePoints) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const auto made =
      fixtures::RunCommand("/usr/bin/python3 '" + std::string(QUARNEL_SOURCE_DIR) +
                           "/tests/tools/mahalanobis/statistics/exact_cells_fixture.py' '" + dir.path() + "' 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string doc = dir / "map.json";
  ASSERT_EQ(fixtures::RunHost("new '" + doc + "' --raster '" + dir / "dem.tif" + "' --raster '" + dir / "codes.tif" +
                              "' --features '" + dir / "points.shp" + "'")
                .exitCode,
            0);
  os::CreateFolder(dir / "out");
  const json actions = json::array({
      Act("frmCovSourceBasic", "pick", "lbxPointLayers") + json{{"text", "points"}},
      Act("frmCovSourceBasic", "press", "cmdOK"),
      Act("frmGridLayersBasic", "select", "lbxSingleBandLayers") + json{{"texts", {"dem", "codes"}}},
      Act("frmGridLayersBasic", "press", "cmdAdd"),
      Act("frmGridLayersBasic", "option", "optExact"),
      Act("frmGridLayersBasic", "press", "cmdOK"),
      json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "do not lie in the same projection"}},
      json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "lies in a different projection"}},
      Act("frmSaveTablesGeneral", "check", "chkMeans"),
      Act("frmSaveTablesGeneral", "set", "txtMeans") + json{{"value", dir / "out/Means"}},
      Act("frmSaveTablesGeneral", "press", "cmdOK"),
      Act("frmReportDialog", "press", "cmdOK"),
  });
  const auto run = fixtures::RunScripted(doc, "Quarnel.cmdCovFromDatasets", actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  const std::vector<double> reference = fixtures::NumbersByLine(dir / "means.csv");  // n, dem, codes, sum of codes
  ASSERT_EQ(reference.size(), 4u);
  GDALDatasetUniquePtr means(GDALDataset::Open((dir / "out/Means.dbf").c_str(), GDAL_OF_VECTOR));
  ASSERT_NE(means, nullptr);
  std::vector<double> got;
  for (auto& feature : *means->GetLayer(0)) got.push_back(feature->GetFieldAsDouble("Means"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], reference[1], 1e-9 * std::fabs(reference[1]));
  EXPECT_NEAR(got[1] * reference[0], reference[3], 1e-6) << "the codes' mean times n is the sum of whole codes";
  EXPECT_NEAR(got[1], reference[2], 1e-12);
}

}  // namespace exact_cells_run
