/*
 * Maps pixel type codes to names, GDAL types and value ranges, and describes raster formats by a
 * string key. Type lookups go through NormalisePixelType first, which folds narrow types into U8
 * and throws for codes it does not accept, so the switches after it need no error case. The format
 * functions are stateless string comparisons: keys are matched exactly, case included.
 */
#include "platform/host/data/RasterFormat.h"

#include <gdal.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/host/Error.h"
#include "platform/host/grid/GridWriter.h"

namespace host {

// Names the code as given, without normalising it, and never throws, so it can describe types that
// NormalisePixelType rejects.
std::string PixelTypeName(int32_t t) {
  switch (t) {
    case pixel_type::U1:
      return "1-bit";
    case pixel_type::U2:
      return "2-bit";
    case pixel_type::U4:
      return "4-bit";
    case pixel_type::U8:
      return "unsigned 8-bit integer";
    case pixel_type::S8:
      return "signed 8-bit integer";
    case pixel_type::U16:
      return "unsigned 16-bit integer";
    case pixel_type::S16:
      return "signed 16-bit integer";
    case pixel_type::U32:
      return "unsigned 32-bit integer";
    case pixel_type::S32:
      return "signed 32-bit integer";
    case pixel_type::Float:
      return "32-bit floating point";
    case pixel_type::Double:
      return "64-bit floating point";
    default:
      return "pixel type " + std::to_string(t);
  }
}

// Tests only for the two floating types, so an unsupported code also counts as integer; CanStore
// normalises before asking.
bool IsIntegerPixelType(int32_t t) { return t != pixel_type::Float && t != pixel_type::Double; }

// Codes 0 to 2 become U8, 3 and 5 to 10 pass unchanged, and everything else, such as 4 or -1,
// throws InvalidArgument.
int32_t NormalisePixelType(int32_t t) {
  if (t >= 0 && t <= 2) return pixel_type::U8;
  if (t == 3 || (t >= 5 && t <= 10)) return t;
  throw Error(err::InvalidArgument, "PixelBlock", "Unsupported pixel type " + std::to_string(t));
}

int GdalTypeOf(int32_t t) {
  switch (NormalisePixelType(t)) {
    case pixel_type::U8:
      return GDT_Byte;
    case pixel_type::U16:
      return GDT_UInt16;
    case pixel_type::S16:
      return GDT_Int16;
    case pixel_type::U32:
      return GDT_UInt32;
    case pixel_type::S32:
      return GDT_Int32;
    case pixel_type::Float:
      return GDT_Float32;
    // Takes whatever accepted code has no case above.
    default:
      return GDT_Float64;
  }
}

// Reverses GdalTypeOf for the normalised types. The round trip loses narrow depths: code 1 goes
// out as GDT_Byte and comes back as U8.
int32_t PixelTypeOfGdal(int g) {
  switch (g) {
    case GDT_Byte:
      return pixel_type::U8;
    case GDT_UInt16:
      return pixel_type::U16;
    case GDT_Int16:
      return pixel_type::S16;
    case GDT_UInt32:
      return pixel_type::U32;
    case GDT_Int32:
      return pixel_type::S32;
    case GDT_Float32:
      return pixel_type::Float;
    case GDT_Float64:
      return pixel_type::Double;
    default:
      throw Error(err::InvalidArgument, "RasterBand",
                  std::string("Unsupported pixel type ") + GDALGetDataTypeName(static_cast<GDALDataType>(g)));
  }
}

// Both limits are inclusive values of the type; doubles hold the 32-bit integer limits exactly.
PixelRange RangeOfPixelType(int32_t t) {
  switch (NormalisePixelType(t)) {
    case pixel_type::U8:
      return {0, 255};
    case pixel_type::U16:
      return {0, 65535};
    case pixel_type::S16:
      return {-32768, 32767};
    case pixel_type::U32:
      return {0, 4294967295.0};
    case pixel_type::S32:
      return {-2147483648.0, 2147483647.0};
    case pixel_type::Float:
      // The lower limit is -FLT_MAX because FLT_MIN is the smallest positive normal value, not the
      // most negative one.
      return {-FLT_MAX, FLT_MAX};
    default:
      return {-DBL_MAX, DBL_MAX};
  }
}

bool FitsPixelType(int32_t t, double v) { return RangeOfPixelType(t).Holds(v); }

bool RasterFormat::IsKnown(const std::string& key) {
  return key == "GRID" || key == "IMAGINE Image" || key == "TIFF" || key == "JPG" || key == "JP2" || key == "GDB";
}

// Answers false for an unsupported pixel type instead of letting the exception out.
bool RasterFormat::CanStore(const std::string& key, int32_t pixelType) {
  int32_t t;
  try {
    t = NormalisePixelType(pixelType);
  } catch (const Error&) {
    return false;
  }
  if (key == "TIFF" || key == "IMAGINE Image") return true;
  if (key == "GRID") return true;  // Float64 is stored as Float32
  if (key == "JPG") return t == pixel_type::U8;
  if (key == "JP2") return IsIntegerPixelType(t);
  // Reached by GDB too, which IsKnown accepts: a known key is not necessarily a storable one.
  return false;
}

// An unknown key gives false, not an error.
bool RasterFormat::IsLossless(const std::string& key) { return IsKnown(key) && key != "JPG"; }

bool RasterFormat::IsValidName(const std::string& key, const std::string& name) {
  if (key == "GRID") return grid::IsValidGridName(name);
  return !name.empty() && name.find('/') == std::string::npos;
}

std::string RasterFormat::FormatNameOf(const std::string& key) {
  if (key == "GRID") return "ESRI GRID";
  if (key == "IMAGINE Image") return "Imagine Image";
  if (key == "TIFF") return "TIFF File";
  if (key == "JPG") return "JPEG File";
  if (key == "JP2") return "JPEG 2000 File";
  // A key without its own display name, such as GDB, is returned unchanged.
  return key;
}

// Turns a GDAL driver's short name into a format key. An unlisted driver keeps its own name, which
// IsKnown then normally rejects.
std::string RasterFormat::KeyOfDriver(const std::string& driver) {
  if (driver == "GTiff") return "TIFF";
  if (driver == "HFA") return "IMAGINE Image";
  if (driver == "AIG") return "GRID";
  if (driver == "JPEG") return "JPG";
  if (driver == "JP2OpenJPEG") return "JP2";
  return driver;
}

}  // namespace host
