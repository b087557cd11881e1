// The export for R on inputs other programs wrote: a template whose
// attribute table GDAL wrote without a "Value" column (Row0Min/BinSize
// rows, a Histogram and a name column), two GeoTIFF variables and the zones
// of a GeoPackage layer written by OGR. Each category's table must hold
// NumPy's cells; the "Combined" layer must reopen from the saved document
// and hold the aligned bands.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

struct ExportedTable {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

ExportedTable ReadExportedCsv(const std::string& path) {
  ExportedTable t;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return t;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream names(line);
  for (std::string name; std::getline(names, name, ',');) t.header.push_back(name);
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    t.rows.push_back(row);
  }
  return t;
}

int ExportedColumnOf(const ExportedTable& t, const std::string& name) {
  for (size_t i = 0; i < t.header.size(); ++i)
    if (t.header[i].find(name) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(RealStyleExportRun, CategoriesOfAThematicTableAndZonesOfAGeoPackage) {
  fixtures::TempDir data;
  ASSERT_EQ(fixtures::WriteRealStyleData(data.path()), "");
  fixtures::TempDir dir;
  const std::string map = dir / "map.json", out = dir / "out";
  ASSERT_EQ(fixtures::RunCommand("mkdir -p '" + out + "'").status, 0);
  ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + (data / "landcover.tif") + "' --raster '" +
                              (data / "dem.tif") + "' --raster '" + (data / "relief.tif") + "' --features '" +
                              (data / "data.gpkg/zones") + "'")
                .exitCode,
            0);
  const std::string f = "frmRasterExportLayerID", p = "frmRadudoruzedaLayerID";
  const json actions = json::array({Act(f, "pick", "cbxTemplate") + json{{"text", "landcover"}},
                                    Act(f, "check", "lbxLayers") + json{{"index", 0}, {"value", true}},
                                    Act(f, "check", "lbxLayers") + json{{"index", 1}, {"value", true}},
                                    Act(f, "press", "cmdAdd"), Act(p, "pick", "lbxLayers") + json{{"text", "zones"}},
                                    Act(p, "pick", "lbxFields") + json{{"text", "Zone"}}, Act(p, "press", "cmdOK"),
                                    Act(f, "check", "chkAddCombined") + json{{"value", true}},
                                    Act(f, "pick", "cbxFormat") + json{{"text", "Comma-Delimited (*.csv)"}},
                                    Act(f, "set", "txtOutput") + json{{"value", out + "/"}}, Act(f, "press", "cmdOK"),
                                    Act("frmReportDialog", "press", "cmdOK")});
  const auto run = fixtures::RunScripted(map, "Quarnel.cmdExportForR", actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // Per category: NumPy's count of cells and mean of dem and relief.
  std::map<int, int> zoneCells;
  for (const auto& c : fixtures::CsvNumbers(data / "categories.csv")) {
    const int value = static_cast<int>(c[0]);
    SCOPED_TRACE(value);
    const ExportedTable t = ReadExportedCsv(out + "/FuzzyData_Class" + std::to_string(value) + ".csv");
    ASSERT_EQ(t.rows.size(), static_cast<size_t>(c[1]));
    const int dem = ExportedColumnOf(t, "dem"), relief = ExportedColumnOf(t, "relief"),
              zone = ExportedColumnOf(t, "zones");
    ASSERT_GE(dem, 0);
    ASSERT_GE(relief, 0);
    ASSERT_GE(zone, 0);
    double demSum = 0, reliefSum = 0;
    for (const auto& row : t.rows) {
      demSum += row[dem];
      reliefSum += row[relief];
      ++zoneCells[static_cast<int>(row[zone])];
    }
    EXPECT_NEAR(demSum / t.rows.size(), c[2], 1e-6);
    EXPECT_NEAR(reliefSum / t.rows.size(), c[3], 1e-6);
  }
  // Row 3 of the table (no name, no cell) and the NoData row 0 give none.
  EXPECT_FALSE(std::ifstream(out + "/FuzzyData_Class3.csv").good());
  // Each cell takes the zone holding its centre; 25 NoData cells lie in zone 1.
  const auto zones = fixtures::CsvNumbers(data / "zones.csv");
  EXPECT_EQ(zoneCells[1], static_cast<int>(zones[0][1]) - 25);
  EXPECT_EQ(zoneCells[2], static_cast<int>(zones[1][1]));

  // The saved document opens "Combined" again, from a file beside the tables.
  const auto layers = fixtures::RunHost("layers '" + map + "'");
  ASSERT_EQ(layers.exitCode, 0) << layers.out;
  EXPECT_NE(layers.out.find("raster: Combined [" + out + "/Combined.tif]"), std::string::npos) << layers.out;
  EXPECT_EQ(layers.out.find("invalid"), std::string::npos) << layers.out;
  GDALAllRegister();
  GDALDatasetUniquePtr combined(GDALDataset::Open((out + "/Combined.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(combined);
  ASSERT_EQ(combined->GetRasterCount(), 4);
  const std::vector<double> template_ = fixtures::ReadBand(data / "landcover.tif");
  const std::vector<double> dem = fixtures::ReadBand(data / "dem.tif");
  const std::vector<double> band1 = fixtures::ReadBand(out + "/Combined.tif", 1);
  const std::vector<double> band2 = fixtures::ReadBand(out + "/Combined.tif", 2);
  ASSERT_EQ(band1.size(), template_.size());
  for (size_t k = 0; k < template_.size(); ++k) {
    if (template_[k] == 0) continue;
    ASSERT_EQ(band1[k], template_[k]) << k;
    ASSERT_NEAR(band2[k], dem[k], 1e-4) << k;
  }

  // A second export keeps the first file and takes a new name; the four
  // bands of "Combined", now on top of the map, come first in the list.
  json second = actions;
  second[1]["index"] = 4;
  second[2]["index"] = 5;
  const auto again = fixtures::RunScripted(map, "Quarnel.cmdExportForR", second);
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(std::ifstream(out + "/Combined_2.tif").good());
}

}  // namespace
