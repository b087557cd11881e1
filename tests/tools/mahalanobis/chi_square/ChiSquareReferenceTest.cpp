// The chi-square transform end to end: quarnel-host runs the command with a
// script on a float raster of distances (zero, negative, NaN, NoData, values
// up to 1000), in each output format that stores floats, and SciPy's
// chi2.sf checks every cell of what it wrote. The degrees of freedom are
// typed key by key, as a user types them (the box drops a "."), or set
// whole, as a paste sets them (rounded half to even).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/tools/raster_tools/RasterToolsTestSupport.h"

namespace quarnel {
namespace {

using raster_tools_tests::Action;
using raster_tools_tests::HostRun;
using raster_tools_tests::Quoted;
using raster_tools_tests::RunHost;
using raster_tools_tests::Script;

TEST(ChiSquareReference, PValuesMatchSciPyInEveryFloatFormat) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 41;
  spec.height = 29;
  spec.geotransform = {431000.5, 25, 0, 3950012.25, 0, -25};
  std::vector<float> cells(static_cast<size_t>(spec.width) * spec.height);
  for (size_t k = 0; k < cells.size(); ++k) {
    // From 0 to 1000 on a square-root scale, so the tail is well covered.
    const double f = static_cast<double>((k * 7919) % cells.size()) / (cells.size() - 1);
    cells[k] = static_cast<float>(1000 * f * f);
  }
  const float specials[] = {0.0f,   -0.0f,   -1.0f, -1e-7f, -9999.0f, std::numeric_limits<float>::quiet_NaN(),
                            1e-30f, 1000.0f, 1e-7f, 999.99f};
  for (size_t k = 0; k < std::size(specials); ++k) cells[k * 97] = specials[k];
  fixtures::WriteFloatTiff(dir / "dist.tif", spec, cells);
  const HostRun made = RunHost("new " + dir / "map.json" + " --raster " + dir / "dist.tif");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  struct Case {
    const char* format;
    const char* file;
    const char* verb;  // "type" or "set"
    const char* typed;
    int df;
  };
  const Case cases[] = {{"ESRI GRID", "pv1", "set", "1", 1},          {"Imagine Image", "pv4.img", "type", "4", 4},
                        {"TIFF File", "pv7.tif", "set", "7", 7},      {"TIFF File", "pv30.tif", "set", "30", 30},
                        {"TIFF File", "pv45.tif", "type", "4.5", 45}, {"TIFF File", "pv2.tif", "set", "1.5", 2}};
  std::string reference;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string form = "frmChiSquareRaster";
    std::ofstream(dir / "script.json") << Script(
        // Each run adds its layer on top: the input is picked by name.
        {Action(form, "pick", "cbxLayers", "text", Quoted("dist")),
         Action(form, "pick", "cbxFormat", "text", Quoted(c.format)),
         Action(form, c.verb, "txtDF", "value", Quoted(c.typed)),
         Action(form, "set", "txtOutput", "value", Quoted(dir / c.file)), Action(form, "press", "cmdOK"),
         Action("frmReportDialog", "press", "cmdOK")});
    const HostRun run =
        RunHost("run " + dir / "map.json" + " --command Quarnel.cmdRasteX2Transform --script " + dir / "script.json");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find(" --> Degrees of Freedom = " + std::to_string(c.df)), std::string::npos) << run.out;
    reference += " " + dir / "dist.tif" + " " + dir / c.file + " " + std::to_string(c.df);
  }
  const auto check = fixtures::RunCommand("/usr/bin/python3 " QUARNEL_SOURCE_DIR
                                          "/tests/tools/mahalanobis/chi_square/chi_square_reference.py" +
                                          reference + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
}  // namespace quarnel
