// The export's Combined raster through quarnel-host, on templates GDAL wrote
// with a NoData value (Int32 and Byte) beside a float raster: the file is
// Float64 with one NoData value, and every band's NoData cells must hold it.
// The template's band once held -2147483648 there, which every other program
// read as data (the stored statistics, 1 to 2, disagreeing with theirs). The
// report names the file it wrote.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace combined_raster_run {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

constexpr int kCols = 8, kRows = 6;

// The template (categories 1 and 2, NoData -9999 or 255 at two corners) and
// a float raster with NoData -1 at one cell.
std::string WriteInputs(const std::string& folder, const std::string& type, int noData) {
  const auto made = fixtures::RunCommand(
      "/usr/bin/python3 -c \"from osgeo import gdal, osr\nimport numpy as np\ngdal.UseExceptions()\n"
      "srs = osr.SpatialReference(); srs.ImportFromEPSG(32611)\n"
      "def make(name, kind, a, nd):\n"
      "    ds = gdal.GetDriverByName('GTiff').Create('" +
      folder +
      "/' + name, 8, 6, 1, kind)\n"
      "    ds.SetGeoTransform((500000, 30, 0, 4000000, 0, -30)); ds.SetProjection(srs.ExportToWkt())\n"
      "    b = ds.GetRasterBand(1); b.SetNoDataValue(nd); b.WriteArray(a); return ds\n"
      "t = np.ones((6, 8)); t[:, 4:] = 2; t[0, 0] = " +
      std::to_string(noData) + "; t[5, 7] = " + std::to_string(noData) +
      "\n"
      "ds = make('tmpl.tif', gdal.GDT_" +
      type + ", t, " + std::to_string(noData) +
      ")\n"
      "r = gdal.RasterAttributeTable(); r.CreateColumn('Value', gdal.GFT_Integer, gdal.GFU_MinMax)\n"
      "r.SetRowCount(2); r.SetValueAsInt(0, 0, 1); r.SetValueAsInt(1, 0, 2); ds.GetRasterBand(1).SetDefaultRAT(r)\n"
      "ds = None\n"
      "f = np.arange(48).reshape(6, 8) * 1.5; f[2, 2] = -1\n"
      "ds = make('f.tif', gdal.GDT_Float32, f, -1)\n\" 2>&1");
  return made.status == 0 ? "" : made.output;
}

// Exports f.tif on the template tmpl.tif to CSV tables in FOLDER/out, with
// the Combined raster, through a fresh document.
fixtures::HostRun ExportWithCombined(const std::string& folder) {
  const std::string map = folder + "/map.json", out = folder + "/out";
  EXPECT_EQ(fixtures::RunCommand("mkdir -p '" + out + "'").status, 0);
  EXPECT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + folder + "/tmpl.tif' --raster '" + folder + "/f.tif'")
                .exitCode,
            0);
  const std::string f = "frmRasterExportLayerID";
  const json actions = json::array({Act(f, "pick", "cbxTemplate") + json{{"text", "tmpl"}},
                                    Act(f, "check", "lbxLayers") + json{{"index", 0}, {"value", true}},
                                    Act(f, "check", "chkAddCombined") + json{{"value", true}},
                                    Act(f, "pick", "cbxFormat") + json{{"text", "Comma-Delimited (*.csv)"}},
                                    Act(f, "set", "txtOutput") + json{{"value", out + "/"}}, Act(f, "press", "cmdOK"),
                                    Act("frmReportDialog", "press", "cmdOK")});
  return fixtures::RunScripted(map, "Quarnel.cmdExportForR", actions);
}

TEST(CombinedRasterRun, EveryBandsNoDataCellsHoldTheFilesNoDataValue) {
  GDALAllRegister();
  for (const auto& [type, noData] : {std::pair<std::string, int>{"Int32", -9999}, {"Byte", 255}}) {
    SCOPED_TRACE(type);
    fixtures::TempDir dir;
    ASSERT_EQ(WriteInputs(dir.path(), type, noData), "");
    const std::string out = dir / "out";
    const auto run = ExportWithCombined(dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Combined Multi-Band Raster:\n  --> Saved To " + out + "/Combined.tif"), std::string::npos)
        << run.out;

    GDALDatasetUniquePtr ds(GDALDataset::Open((out + "/Combined.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->GetRasterCount(), 2);
    // The cells each band's source holds no value in.
    const std::vector<std::vector<int>> noDataCells = {{0, 47}, {18}};
    for (int b = 1; b <= 2; ++b) {
      SCOPED_TRACE(b);
      GDALRasterBand* band = ds->GetRasterBand(b);
      int has = 0;
      const double fileNoData = band->GetNoDataValue(&has);
      ASSERT_TRUE(has);
      std::vector<double> cells(kCols * kRows);
      ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, kCols, kRows, cells.data(), kCols, kRows, GDT_Float64, 0, 0), CE_None);
      for (int k = 0; k < kCols * kRows; ++k) {
        const bool none =
            std::find(noDataCells[b - 1].begin(), noDataCells[b - 1].end(), k) != noDataCells[b - 1].end();
        if (none)
          EXPECT_EQ(cells[k], fileNoData) << "cell " << k;
        else
          EXPECT_NE(cells[k], fileNoData) << "cell " << k;
      }
      // What the file stores is what its cells give.
      const double stored[2] = {std::stod(band->GetMetadataItem("STATISTICS_MINIMUM")),
                                std::stod(band->GetMetadataItem("STATISTICS_MAXIMUM"))};
      double minimum = 0, maximum = 0, mean = 0, sd = 0;
      ASSERT_EQ(band->ComputeStatistics(false, &minimum, &maximum, &mean, &sd, nullptr, nullptr), CE_None);
      EXPECT_EQ(stored[0], minimum);
      EXPECT_EQ(stored[1], maximum);
      EXPECT_NEAR(std::stod(band->GetMetadataItem("STATISTICS_MEAN")), mean, 1e-9 * std::fabs(mean));
    }
  }
}

// Templates whose categories are their type's extremes, without NoData:
// UInt32 3,000,000,000 and 4,294,967,295, Int32 -2,147,483,648 and 5. The
// template is aligned by the resampling that keeps every value of its type,
// as the rasters are: each category has its table of 24 cells and the
// Combined raster's first band holds the categories (map algebra, 32-bit
// signed with -2147483648 for NoData, lost both).
TEST(CombinedRasterRun, ATemplatesExtremeCategoriesHaveTheirTablesAndCells) {
  GDALAllRegister();
  for (const auto& [type, low, high] :
       {std::tuple<std::string, double, double>{"UInt32", 3000000000.0, 4294967295.0}, {"Int32", -2147483648.0, 5.0}}) {
    SCOPED_TRACE(type);
    fixtures::TempDir dir;
    char values[128];
    std::snprintf(values, sizeof values, "%.0f, %.0f", low, high);
    const auto made = fixtures::RunCommand(
        "/usr/bin/python3 -c \"from osgeo import gdal, osr\nimport numpy as np\ngdal.UseExceptions()\n"
        "srs = osr.SpatialReference(); srs.ImportFromEPSG(32611)\n"
        "v = [" +
        std::string(values) +
        "]\n"
        "ds = gdal.GetDriverByName('GTiff').Create('" +
        dir / "tmpl.tif" + "', 8, 6, 1, gdal.GDT_" + type +
        ")\n"
        "ds.SetGeoTransform((500000, 30, 0, 4000000, 0, -30)); ds.SetProjection(srs.ExportToWkt())\n"
        "t = np.full((6, 8), v[0], dtype=np.int64); t[:, 4:] = v[1]; ds.GetRasterBand(1).WriteArray(t)\n"
        "r = gdal.RasterAttributeTable(); r.CreateColumn('Value', gdal.GFT_Real, gdal.GFU_MinMax)\n"
        "r.SetRowCount(2); r.SetValueAsDouble(0, 0, v[0]); r.SetValueAsDouble(1, 0, v[1]); "
        "ds.GetRasterBand(1).SetDefaultRAT(r); ds = None\n"
        "ds = gdal.GetDriverByName('GTiff').Create('" +
        dir / "f.tif" +
        "', 8, 6, 1, gdal.GDT_Float32)\n"
        "ds.SetGeoTransform((500000, 30, 0, 4000000, 0, -30)); ds.SetProjection(srs.ExportToWkt())\n"
        "ds.GetRasterBand(1).WriteArray(np.arange(48).reshape(6, 8) * 1.5); ds = None\" 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = dir / "out";
    const auto run = ExportWithCombined(dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (double v : {low, high}) {
      char name[64];
      std::snprintf(name, sizeof name, "/FuzzyData_Class%.0f.csv", v);
      const auto lines = fixtures::RunCommand("wc -l < '" + out + name + "'");
      EXPECT_EQ(lines.output, "25\n") << name << "\n" << run.out;  // the header and 24 cells
    }
    GDALDatasetUniquePtr ds(GDALDataset::Open((out + "/Combined.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_NE(ds, nullptr);
    std::vector<double> cells(kCols * kRows);
    ASSERT_EQ(
        ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, kCols, kRows, cells.data(), kCols, kRows, GDT_Float64, 0, 0),
        CE_None);
    for (int k = 0; k < kCols * kRows; ++k) EXPECT_EQ(cells[k], k % kCols < 4 ? low : high) << "cell " << k;
  }
}

}  // namespace combined_raster_run
