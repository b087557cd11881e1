// The 3-class tool writing an ESRI GRID on a disk that fills up, through
// quarnel-host: a run either writes the grid with its attribute table (the
// "Class_Name" of each class, in the grid's .aux.xml), or fails with the
// write error and leaves nothing in the output folder. A disk that held the
// grid but not its table once gave "Function Complete" and an empty
// .aux.xml.
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/tools/slope_position/HostScript.h"

namespace quarnel {
namespace {

TEST(SlopeClassFullDisk, AGridIsWrittenWithItsClassNamesOrNothingIsLeft) {
  GDALAllRegister();
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 12;
  spec.height = 10;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
  std::vector<float> dem;
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c)
      dem.push_back(static_cast<float>(1000 + 5 * c + 3 * r + 20 * std::sin(c) * std::cos(r)));
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, dem);
  const auto made = RunHost("new " + dir / "map.json" + " --raster " + dir / "dem.tif");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string out = dir / "out";
  os::CreateFolder(out);
  std::ofstream(dir / "script.json") << Script(
      {Action("frmSlope3", "pick", "cbxLayers", "dem"), Action("frmSlope3", "pick", "cbxTPIOption", "TPI"),
       Action("frmSlope3", "pick", "cbxNbrHoodType", "Circle"), Action("frmSlope3", "pick", "cbxSizeUnits", "Cells"),
       Action("frmSlope3", "set", "txtNbr1", "2"), Action("frmSlope3", "press", "cmdReset"),
       Action("frmClassNames3", "set", "txt1", "Valleys"), Action("frmClassNames3", "press", "cmdYes"),
       Action("frmSlope3", "set", "txtThreshA", "-5"), Action("frmSlope3", "set", "txtThreshB", "5"),
       Action("frmSlope3", "pick", "cbxFormat", "ESRI GRID"), Action("frmSlope3", "set", "txtOutput", out + "/slopes"),
       Action("frmSlope3", "press", "cmdOK"), Action("frmReportDialog", "press", "cmdOK")});

  int sidecarFailures = 0;
  const auto last =
      fixtures::SweepRoom("run " + dir / "map.json" + " --command Quarnel.cmdSlope3 --script " + dir / "script.json",
                          out, 1000, 60, [&](const HostRun& run, int64_t room) {
                            SCOPED_TRACE("room " + std::to_string(room));
                            EXPECT_NE(run.out.find("20004"), std::string::npos) << run.out;
                            EXPECT_EQ(run.out.find("Function Complete"), std::string::npos) << run.out;
                            EXPECT_TRUE(os::ListEntries(out).empty()) << run.out;
                            if (run.out.find("slopes.aux.xml") != std::string::npos) ++sidecarFailures;
                          });
  ASSERT_EQ(last.exitCode, 0) << last.out;
  EXPECT_GT(sidecarFailures, 0) << "no run had room for the grid and not for its table";

  auto* ds = static_cast<GDALDataset*>(GDALOpen((out + "/slopes").c_str(), GA_ReadOnly));
  ASSERT_NE(ds, nullptr);
  const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
  ASSERT_NE(rat, nullptr);
  int names = -1;
  for (int i = 0; i < rat->GetColumnCount(); ++i)
    if (std::string(rat->GetNameOfCol(i)) == "Class_Name") names = i;
  ASSERT_GE(names, 0);
  ASSERT_EQ(rat->GetRowCount(), 3);
  EXPECT_STREQ(rat->GetValueAsString(0, names), "Valleys");
  EXPECT_STREQ(rat->GetValueAsString(2, names), "Ridges");
  GDALClose(ds);
}

}  // namespace
}  // namespace quarnel
