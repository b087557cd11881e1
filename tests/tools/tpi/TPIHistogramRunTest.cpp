// The histogram a TPI run leaves beside its surface is the one GDAL counts
// on the written file itself: 256 equal bins over the exact minimum and
// maximum of the cells, in every format that stores floats.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace tpi_histogram_run {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::operator+;
using nlohmann::json;

// Opens the written raster twice: as saved (its default histogram) and with
// GDAL's sidecars out of sight, to count the bins afresh.
constexpr const char* kCheck = R"(
import sys
from osgeo import gdal
gdal.UseExceptions()
path = sys.argv[1]
saved_ds = gdal.Open(path)
band = saved_ds.GetRasterBand(1)
low, high, n, saved = band.GetDefaultHistogram(force=False)
exact = band.ComputeRasterMinMax(False)
gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO")
fresh_ds = gdal.Open(path)
fresh = fresh_ds.GetRasterBand(1).GetHistogram(low, high, 256, include_out_of_range=1, approx_ok=0)
gdal.SetConfigOption("GDAL_PAM_ENABLED", None)
if (low, high) != exact or n != 256 or list(saved) != list(fresh):
    print(path, "saved", low, high, n, "exact", exact)
    print("differ in bins", [i for i in range(min(len(saved), len(fresh))) if saved[i] != fresh[i]][:10])
    sys.exit(1)
print(path, "same", sum(fresh), "cells")
)";

TEST(TPIHistogramRun, TheSavedHistogramIsTheOneGdalCountsOnTheWrittenFile) {
  fixtures::TempDir dir;
  // Rough terrain wider and taller than the engine's strips of rows, with a
  // NoData hole: a surface whose central bins hold most cells.
  fixtures::RasterSpec spec;
  spec.width = 389;
  spec.height = 411;
  spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
  std::vector<float> dem(static_cast<size_t>(spec.width) * spec.height);
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c) {
      const double x = c, y = r;
      dem[static_cast<size_t>(r) * spec.width + c] =
          static_cast<float>(800 + 0.7 * x - 0.4 * y + 30 * std::sin(x / 17) * std::cos(y / 23) +
                             4 * std::sin(x * 1.7 + y * 0.3) + ((c * 7 + r * 13) % 11 == 0 ? 15 : 0));
      if (r > 200 && r < 215 && c > 100 && c < 140) dem[static_cast<size_t>(r) * spec.width + c] = -9999;
    }
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, dem);
  const HostRun made = fixtures::RunHost("new " + dir / "map.json" + " --raster " + dir / "dem.tif");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  std::ofstream(dir / "check.py") << kCheck;
  const std::string t = "frmBasicTPI";
  for (const auto& [format, output, written] :
       {std::tuple{"TIFF File", "tpi.tif", "tpi.tif"}, std::tuple{"Imagine Image", "tpi.img", "tpi.img"},
        std::tuple{"ESRI GRID", "tpigrid", "tpigrid"}}) {
    const HostRun run = fixtures::RunScripted(
        dir / "map.json", "Quarnel.cmdTPI",
        {Act(t, "pick", "cbxLayers") + json{{"text", "dem"}}, Act(t, "pick", "cbxTPIOption") + json{{"text", "TPI"}},
         Act(t, "pick", "cbxNbrHoodType") + json{{"text", "Circle"}},
         Act(t, "pick", "cbxSizeUnits") + json{{"text", "Cells"}}, Act(t, "set", "txtNbr1") + json{{"value", "4"}},
         Act(t, "pick", "cbxFormat") + json{{"text", format}},
         Act(t, "set", "txtOutput") + json{{"value", dir / output}}, Act(t, "press", "cmdOK"),
         Act("frmReportDialog", "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << format << ": " << run.out;
    const auto checked = fixtures::RunCommand("/usr/bin/python3 " + dir / "check.py" + " " + dir / written + " 2>&1");
    EXPECT_EQ(checked.status, 0) << format << ": " << checked.output;
  }
}

}  // namespace tpi_histogram_run
