#pragma once
// The writers a save hands its bands to, one per kind of output. Each states
// the formats and pixel types it takes in a table, as a GDAL driver states
// what it creates (GDAL_DMD_CREATIONDATATYPES); a save picks its writer
// from those tables.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterSaving.h"

namespace host {

// What a save writes, settled before anything is written: its bands (on one
// grid), the pixel type every band is saved in, each band's NoData as
// stored, the format (its key) and the dataset's folder, name and path.
struct SavePlan {
  std::vector<BandSource> bands;
  RasterGrid grid;
  int32_t type = 0;
  std::vector<double> noData;
  std::string key;
  std::string folder;
  std::string name;
  std::string path;
};

// A set of pixel types (bit t for pixel type t).
using PixelTypeSet = uint32_t;
constexpr PixelTypeSet PixelTypesOf(std::initializer_list<int32_t> types) {
  PixelTypeSet set = 0;
  for (const int32_t t : types) set |= PixelTypeSet{1} << t;
  return set;
}

// The pixel types a save stores (what NormalisePixelType leaves), and the
// integer ones among them.
inline constexpr PixelTypeSet kEveryPixelType =
    PixelTypesOf({pixel_type::U8, pixel_type::U16, pixel_type::S16, pixel_type::U32, pixel_type::S32, pixel_type::Float,
                  pixel_type::Double});
inline constexpr PixelTypeSet kIntegerPixelTypes =
    PixelTypesOf({pixel_type::U8, pixel_type::U16, pixel_type::S16, pixel_type::U32, pixel_type::S32});

// A format a writer takes: its key, the GDAL driver that makes its files and
// the pixel types it stores.
struct SaveFormat {
  const char* key;
  const char* driver;
  PixelTypeSet pixelTypes;
  bool Takes(const std::string& formatKey, int32_t pixelType) const {
    return formatKey == key && pixelType >= 0 && pixelType < 32 && (pixelTypes >> pixelType & 1) != 0;
  }
};

struct SaveWriter {
  const char* name;
  std::span<const SaveFormat> formats;
  // Writes the planned dataset at plan.path, with its statistics (its
  // sidecar, and the session's record of them), or throws and leaves
  // nothing under its name.
  void (*write)(const SavePlan& plan, const SaveFormat& format);
};

// The tiled GeoTIFF and IMAGINE writer (GDAL writes the blocks).
const SaveWriter& TiledGdalWriter();
// The ESRI GRID writer (the grid writer of this platform writes the files).
const SaveWriter& GridSaveWriter();
// JPEG and JPEG 2000: a scratch GeoTIFF that GDAL's driver copies.
const SaveWriter& CopiedSaveWriter();

// The writer, and its row, that takes the format and pixel type; error
// 20012 when none does.
std::pair<const SaveWriter&, const SaveFormat&> PickSaveWriter(const std::string& key, int32_t pixelType);

}  // namespace host
