#pragma once
// What the raster tools' tests share: a categorical raster with an attribute
// table, the host program run on a map document, and scripts for it.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace raster_tools_tests {

using fixtures::HostRun;
using fixtures::RunHost;

// One scripted action; `key` is "text", "value" or "index".
inline std::string Action(const std::string& form, const std::string& verb, const std::string& control,
                          const std::string& key = "", const std::string& value = "") {
  std::string a = "{\"form\":\"" + form + "\",\"do\":\"" + verb + "\",\"control\":\"" + control + "\"";
  if (!key.empty()) a += ",\"" + key + "\":" + value;
  return a + "}";
}
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string Script(const std::vector<std::string>& actions) {
  std::string script = "{\"clock\":\"fake\",\"actions\":[";
  for (const auto& a : actions) script += a + ",";
  script.back() = ']';
  return script + "}";
}

// The class names of the categorical rasters' "Cover" field: "Forest" in
// three spellings that the value list shows as one category.
inline const std::vector<std::string>& CoverNames() {
  static const std::vector<std::string> names = {"Forest", "forest", "Water", "Rock",
                                                 "Meadow", "FOREST", "Sand",  "Ice"};
  return names;
}

// An int32 raster of classes 0 to 7 (blobs, NoData -9999 patches) whose
// attribute table has "Value", "Cover" (CoverNames) and "Weight" (value / 2).
inline std::vector<int32_t> WriteCategoricalRaster(const std::string& path, int cols, int rows) {
  std::vector<int32_t> cells(static_cast<size_t>(cols) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double s = std::sin(c * 0.37 + r * 0.11) + std::cos(r * 0.29 - c * 0.07) + 0.3 * std::sin(c * r * 0.05);
      cells[static_cast<size_t>(r) * cols + c] = static_cast<int32_t>((s + 2.3) * 1.74) % 8;
    }
  for (int r = rows / 4; r < rows / 4 + 4; ++r)
    for (int c = cols / 3; c < cols / 3 + 5; ++c) cells[static_cast<size_t>(r) * cols + c] = -9999;
  cells[static_cast<size_t>(rows - 2) * cols + 3] = -9999;
  fixtures::RasterSpec spec;
  spec.width = cols;
  spec.height = rows;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
  fixtures::WriteIntTiff(path, spec, cells);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
  GDALDefaultRasterAttributeTable rat;
  rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat.CreateColumn("Cover", GFT_String, GFU_Generic);
  rat.CreateColumn("Weight", GFT_Real, GFU_Generic);
  for (int k = 0; k < 8; ++k) {
    rat.SetValue(k, 0, k);
    rat.SetValue(k, 1, CoverNames()[k].c_str());
    rat.SetValue(k, 2, k / 2.0);
  }
  ds->GetRasterBand(1)->SetDefaultRAT(&rat);
  return cells;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace raster_tools_tests
