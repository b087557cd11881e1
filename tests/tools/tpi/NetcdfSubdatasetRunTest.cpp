// A netCDF file of two variables through quarnel-host: the file alone has no
// bands of its own and is refused, naming its subdatasets and how to give
// one; GDAL's name for one variable (NETCDF:"clim.nc":elev) is a raster
// layer the document keeps, the tools offer it, and TPI on it is TPI on
// the same cells as a GeoTIFF. A document whose layer is the file itself
// lists that layer as one no tool can use, saying why. The file was once
// "added", listed as valid and offered by no dialog, and the variable's name
// refused as a file that does not exist.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace netcdf_subdataset_run {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

json Tpi(const std::string& layer, const std::string& output) {
  const std::string f = "frmBasicTPI";
  return {Act(f, "pick", "cbxLayers") + json{{"text", layer}},
          Act(f, "pick", "cbxTPIOption") + json{{"text", "TPI"}},
          Act(f, "pick", "cbxNbrHoodType") + json{{"text", "Circle"}},
          Act(f, "pick", "cbxSizeUnits") + json{{"text", "Cells"}},
          Act(f, "set", "txtNbr1") + json{{"value", "2"}},
          Act(f, "pick", "cbxFormat") + json{{"text", "TIFF File"}},
          Act(f, "set", "txtOutput") + json{{"value", output}},
          Act(f, "press", "cmdOK"),
          Act("frmReportDialog", "press", "cmdOK")};
}

TEST(NetcdfSubdatasetRun, AVariableIsARasterAndTheFileOfVariablesIsRefusedNamingThem) {
  fixtures::TempDir dir;
  const auto made = fixtures::RunCommand("/usr/bin/python3 '" + std::string(QUARNEL_SOURCE_DIR) +
                                         "/tests/tools/tpi/netcdf_fixture.py' '" + dir.path() + "' 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string nc = dir / "clim.nc", map = dir / "map.json";

  const auto refused = fixtures::RunHost("new '" + map + "' --raster '" + nc + "'");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.out.find("has no bands of its own but holds 2 subdatasets"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("NETCDF:\"" + nc + "\":elev"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("NETCDF:\"" + nc + "\":slope"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("give one of those names"), std::string::npos) << refused.out;

  // Named from the working folder, as a user types it.
  const auto added = fixtures::RunHost("new map.json --raster 'NETCDF:\"clim.nc\":elev' --raster elev.tif", dir.path());
  ASSERT_EQ(added.exitCode, 0) << added.out;
  const json document = json::parse(os::ReadFile(map));
  EXPECT_EQ(document["maps"][0]["layers"][0]["dataSource"]["dataset"], "NETCDF:\"clim.nc\":elev");
  EXPECT_EQ(document["maps"][0]["layers"][0]["dataSource"]["workspace"], dir.path());
  EXPECT_EQ(fixtures::RunHost("layers '" + map + "'").out,
            "raster: clim:elev [NETCDF:\"" + nc + "\":elev]\nraster: elev [" + dir / "elev.tif" + "]\n");

  std::vector<std::vector<double>> results;
  for (const char* layer : {"clim:elev", "elev"}) {
    SCOPED_TRACE(layer);
    const std::string output = dir / (std::string(layer) == "elev" ? "tpi_tif.tif" : "tpi_nc.tif");
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdTPI", Tpi(layer, output));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    results.push_back(fixtures::ReadBand(output));
  }
  EXPECT_EQ(results[0], results[1]);

  // A document that names the file itself, as one once could.
  json old = document;
  old["maps"][0]["layers"][0]["dataSource"]["dataset"] = "clim.nc";
  std::ofstream(dir / "old.json") << old.dump(1);
  const auto listed = fixtures::RunHost("layers '" + dir / "old.json" + "'");
  EXPECT_NE(listed.out.find("raster: clim:elev [" + nc + "] (invalid)\n    Cannot open '" + nc +
                            "' as a raster dataset: it has no bands of its own"),
            std::string::npos)
      << listed.out;
}

}  // namespace netcdf_subdataset_run
