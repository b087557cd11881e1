// The TPI tool on a disk that fills up, through quarnel-host: whatever the
// room left, a run either writes the raster with its statistics and
// histogram, or fails with the write error and leaves nothing in the output
// folder. The statistics and histogram go into the raster's .aux.xml after
// the raster itself; a disk that held the raster but not them once gave
// "Function Complete" and an empty .aux.xml.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"

namespace {

std::string Script(const std::string& format, const std::string& output) {
  auto act = [](const std::string& verb, const std::string& control, const std::string& key, const std::string& value) {
    return "{\"form\":\"frmBasicTPI\",\"do\":\"" + verb + "\",\"control\":\"" + control + "\",\"" + key + "\":\"" +
           value + "\"},";
  };
  return "{\"clock\":\"fake\",\"actions\":[" + act("pick", "cbxLayers", "text", "dem") +
         act("pick", "cbxTPIOption", "text", "TPI") + act("pick", "cbxNbrHoodType", "text", "Circle") +
         act("pick", "cbxSizeUnits", "text", "Cells") + act("set", "txtNbr1", "value", "2") +
         act("pick", "cbxFormat", "text", format) + act("set", "txtOutput", "value", output) +
         "{\"form\":\"frmBasicTPI\",\"do\":\"press\",\"control\":\"cmdOK\"},"
         "{\"form\":\"frmReportDialog\",\"do\":\"press\",\"control\":\"cmdOK\"}]}";
}

TEST(TPIFullDisk, ARunWritesTheRasterWithItsStatisticsOrFailsLeavingNothing) {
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
  const auto made = fixtures::RunHost("new " + dir / "map.json" + " --raster " + dir / "dem.tif");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  struct Case {
    const char* format;
    const char* output;  // in the folder "out"
    int64_t step;        // bytes of room more each run
  };
  const Case cases[] = {{"TIFF File", "tpi.tif", 250}, {"ESRI GRID", "tpigrid", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string out = dir / (std::string("out_") + c.output);
    os::CreateFolder(out);
    std::ofstream(dir / "script.json") << Script(c.format, out + "/" + c.output);
    int sidecarFailures = 0;
    const auto last =
        fixtures::SweepRoom("run " + dir / "map.json" + " --command Quarnel.cmdTPI --script " + dir / "script.json",
                            out, c.step, 60, [&](const fixtures::HostRun& run, int64_t room) {
                              SCOPED_TRACE("room " + std::to_string(room));
                              EXPECT_NE(run.out.find("Function failed..."), std::string::npos) << run.out;
                              EXPECT_NE(run.out.find("20004"), std::string::npos) << run.out;
                              EXPECT_TRUE(os::ListEntries(out).empty()) << run.out;
                              if (run.out.find(".aux.xml") != std::string::npos) ++sidecarFailures;
                            });
    ASSERT_EQ(last.exitCode, 0) << last.out;
    EXPECT_NE(last.out.find("Calculate TPI Function Complete:"), std::string::npos) << last.out;
    EXPECT_GT(sidecarFailures, 0) << "no run had room for the raster and not for its .aux.xml";

    auto* ds = static_cast<GDALDataset*>(GDALOpen((out + "/" + c.output).c_str(), GA_ReadOnly));
    ASSERT_NE(ds, nullptr);
    double mn = 0, mx = 0, mean = 0, sd = 0, low = 0, high = 0;
    int buckets = 0;
    GUIntBig* counts = nullptr;
    EXPECT_EQ(ds->GetRasterBand(1)->GetStatistics(FALSE, FALSE, &mn, &mx, &mean, &sd), CE_None);
    EXPECT_EQ(ds->GetRasterBand(1)->GetDefaultHistogram(&low, &high, &buckets, &counts, FALSE, nullptr, nullptr),
              CE_None);
    EXPECT_EQ(buckets, 256);
    VSIFree(counts);
    GDALClose(ds);
  }
}

}  // namespace
