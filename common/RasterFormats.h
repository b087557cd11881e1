#pragma once
// The output raster formats every raster dialog of the terrain tools lists,
// in list order; the list index is the remembered OutputFormat.

#include <array>
#include <cstdint>
#include <string_view>

namespace quarnel {

struct RasterFormatRow {
  std::string_view name;       // list entry
  std::string_view key;        // host format key
  std::string_view extension;  // file extension, "" for the grid format
};

inline constexpr std::array<RasterFormatRow, 5> kRasterFormats{{
    {"ESRI GRID", "GRID", ""},
    {"Imagine Image", "IMAGINE Image", ".img"},
    {"TIFF File", "TIFF", ".tif"},
    {"JPEG File", "JPG", ".jpg"},
    {"JPEG 2000 File", "JP2", ".jp2"},
}};

}  // namespace quarnel
