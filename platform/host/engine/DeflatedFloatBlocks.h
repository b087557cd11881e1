#pragma once
// The blocks of a GeoTIFF band of 32-bit floats compressed with DEFLATE,
// with or without the floating-point predictor (what GDAL, QGIS and most
// tools write for a float DEM), decoded here rather than by GDAL. GDAL
// opens the file and says where each block lies; the bytes are read,
// inflated and the predictor undone in one pass straight into the caller's
// rows: the predictor's running sum over every byte, which GDAL's TIFF
// library takes one byte at a time through memory, is most of the reading
// of such a file otherwise. The file's own directory says how its blocks
// are stored (TiffDirectory.h); any other layout, and any block not stored
// as expected, stays GDAL's to decode.

#include <gdal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/os/Files.h"

namespace host::engine {

class DeflatedFloatBlocks {
 public:
  // The decoder of band `band` (0-based) of `ds`, opened by GDAL from
  // `path`; none when the band's blocks are of another kind or the file
  // cannot be read here.
  static std::unique_ptr<DeflatedFloatBlocks> For(GDALDatasetH ds, int32_t band, const std::string& path);
  ~DeflatedFloatBlocks();
  DeflatedFloatBlocks(const DeflatedFloatBlocks&) = delete;
  DeflatedFloatBlocks& operator=(const DeflatedFloatBlocks&) = delete;

  // The file read (its device and inode).
  const os::FileIdentity& Identity() const { return identity_; }

  // Block (bx, by) of the band as a handle of the caller's own (`band`, of
  // a dataset opened from the same file) gives it: its first `rows` rows of
  // `width` cells into `cells`, row r at cells + r * stride. False, nothing
  // written that GDAL's read would not write again, where the block is not
  // stored as expected (sparse, or not inflating to a whole block): GDAL is
  // then to read it.
  bool Decode(GDALRasterBandH band, int32_t bx, int32_t by, int32_t rows, int32_t width, float* cells,
              size_t stride) const;

 private:
  DeflatedFloatBlocks(int fd, os::FileIdentity identity, int32_t blockCols, int32_t blockRows, bool predictor)
      : fd_(fd), identity_(identity), blockCols_(blockCols), blockRows_(blockRows), predictor_(predictor) {}

  int fd_;
  os::FileIdentity identity_;
  int32_t blockCols_, blockRows_;
  bool predictor_;  // the floating-point predictor (3), else none (1)
};

// Undoes the floating-point predictor of one row of n cells (in place on
// its 4n bytes: the running sum, modulo 256, over the whole row, then each
// cell's bytes gathered from the four planes, most significant first) and
// writes its first `width` cells.
void UndoFloatPredictor(uint8_t* bytes, int32_t n, int32_t width, float* cells);

}  // namespace host::engine
