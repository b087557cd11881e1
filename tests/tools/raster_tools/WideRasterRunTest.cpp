// Rasters of 2^31 - 1 columns (VRTs: no cell on disk) given to the Shannon
// and invert tools through quarnel-host: each run is refused with a message
// that names the raster and the widest rows the engine holds, before
// anything is made for its rows, and writes nothing. A run once set out to
// allocate a row of 16 GB. The runs are held to 8 GB of memory (a regression
// fails rather than exhausts the machine).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/os/Files.h"
#include "tests/tools/raster_tools/RasterToolsTestSupport.h"

namespace raster_tools_tests {
namespace {

void WriteWideVrt(const std::string& path, const char* type) {
  std::ofstream(path) << "<VRTDataset rasterXSize=\"2147483647\" rasterYSize=\"3\">\n"
                         "  <SRS>EPSG:26912</SRS>\n"
                         "  <GeoTransform>500000, 0.001, 0, 4000000, 0, -0.001</GeoTransform>\n"
                         "  <VRTRasterBand dataType=\""
                      << type
                      << "\" band=\"1\">\n"
                         "    <NoDataValue>-9999</NoDataValue>\n"
                         "  </VRTRasterBand>\n"
                         "</VRTDataset>\n";
}

TEST(WideRasterRun, ShannonAndInvertRefuseRowsTheEngineCannotHold) {
  fixtures::TempDir dir;
  WriteWideVrt(dir / "classes.vrt", "Int32");
  WriteWideVrt(dir / "values.vrt", "Float32");
  const HostRun made =
      RunHost("new " + dir / "map.json" + " --raster " + dir / "classes.vrt" + " --raster " + dir / "values.vrt");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  os::CreateFolder(dir / "out");
#if defined(__SANITIZE_ADDRESS__)
  const std::string held =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:"
      "max_allocation_size_mb=8192\" ";
#else
  const std::string held = "prlimit --as=8000000000 ";
#endif
  struct Case {
    const char* command;
    const char* layer;
    std::vector<std::string> actions;
  };
  const Case cases[] = {
      {"cmdShannon",
       "classes.vrt",
       {Action("frmLayerID", "pick", "lbxLayers", "text", Quoted("classes")),
        Action("frmLayerID", "set", "txtCells", "value", Quoted("1")),
        Action("frmLayerID", "pick", "cbxFormat", "text", Quoted("TIFF File")),
        Action("frmLayerID", "set", "txtOutput", "value", Quoted(dir / "out/shannon.tif")),
        Action("frmLayerID", "press", "cmdOK")}},
      {"cmdInvert",
       "values.vrt",
       {Action("frmInvertRaster", "pick", "cbxLayers", "text", Quoted("values")),
        Action("frmInvertRaster", "pick", "cbxFormat", "text", Quoted("TIFF File")),
        Action("frmInvertRaster", "set", "txtOutput", "value", Quoted(dir / "out/inverse.tif")),
        Action("frmInvertRaster", "press", "cmdOK")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto actions = c.actions;
    actions.push_back(Action("frmReportDialog", "press", "cmdOK"));
    std::ofstream(dir / "script.json") << Script(actions);
    const auto run =
        fixtures::RunCommand(held + QUARNEL_BINARY_DIR + "/bin/quarnel-host run " + dir / "map.json" +
                             " --command Quarnel." + c.command + " --script " + dir / "script.json" + " 2>&1");
    EXPECT_NE(run.output.find("The raster '" + std::string(c.layer) +
                              "' is 2147483647 columns wide; the engine holds rows of at most 7456540 columns"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Function failed..."), std::string::npos) << run.output;
    EXPECT_TRUE(os::ListEntries(dir / "out").empty());
  }
}

}  // namespace
}  // namespace raster_tools_tests
