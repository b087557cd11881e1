#pragma once
// Pixel type codes and the output formats a raster can be saved in.

#include <cstdint>
#include <string>

namespace host {

namespace pixel_type {
inline constexpr int32_t U1 = 0;
inline constexpr int32_t U2 = 1;
inline constexpr int32_t U4 = 2;
inline constexpr int32_t U8 = 3;
inline constexpr int32_t S8 = 4;
inline constexpr int32_t U16 = 5;
inline constexpr int32_t S16 = 6;
inline constexpr int32_t U32 = 7;
inline constexpr int32_t S32 = 8;
inline constexpr int32_t Float = 9;
inline constexpr int32_t Double = 10;
}  // namespace pixel_type

// "unsigned 8-bit integer", ... as error texts name them.
std::string PixelTypeName(int32_t pixelType);
bool IsIntegerPixelType(int32_t pixelType);
// Codes 0-2 read as 3; 3, 5-10 as themselves; anything else → error 5.
int32_t NormalisePixelType(int32_t pixelType);
// The GDAL data type (a GDALDataType value) of a pixel type and back.
int GdalTypeOf(int32_t pixelType);
int32_t PixelTypeOfGdal(int gdalType);  // error 5 for types without a code
// Rounds a value into the type's range the way GDAL stores it; false when
// it cannot be stored (not finite, out of range).
bool FitsPixelType(int32_t pixelType, double value);
// The finite values a pixel type's range holds (FitsPixelType), for a test
// per cell without a call.
struct PixelRange {
  double lowest;
  double highest;
  bool Holds(double v) const { return v >= lowest && v <= highest; }
};
PixelRange RangeOfPixelType(int32_t pixelType);

class RasterFormat {
 public:
  // Keys: "GRID", "IMAGINE Image", "TIFF", "JPG", "JP2" ("GDB" is refused).
  static bool IsKnown(const std::string& key);
  static bool CanStore(const std::string& key, int32_t pixelType);
  // False for JPEG: its cells come back changed even at quality 100.
  static bool IsLossless(const std::string& key);
  // A dataset name the format takes: an ESRI GRID name begins with a letter
  // and holds at most 13 letters, digits and underscores; the file formats
  // take any name without "/".
  static bool IsValidName(const std::string& key, const std::string& name);
  // The list name ("ESRI GRID", "Imagine Image", "TIFF File", "JPEG File",
  // "JPEG 2000 File").
  static std::string FormatNameOf(const std::string& key);
  // The key of a GDAL driver short name ("GTiff" → "TIFF", "AIG" → "GRID").
  static std::string KeyOfDriver(const std::string& driver);
};

}  // namespace host
