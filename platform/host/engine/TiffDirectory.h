#pragma once
// The tags of a little-endian TIFF's first image directory that decide how
// its blocks are decoded, read from the file itself. GDAL's metadata is no
// stand-in for them: it names no predictor for the older Deflate code
// (32946) and takes a file whose Predictor tag is 0 for one without.

#include <cstdint>
#include <optional>

namespace host::engine {

struct TiffLayout {
  uint32_t width = 0, length = 0;  // ImageWidth, ImageLength
  uint16_t compression = 1;        // Compression (1: none when absent)
  uint16_t predictor = 1;          // Predictor (1: none when absent)
  uint16_t fillOrder = 1;          // FillOrder (1: most significant bit first)
  uint16_t planar = 1;             // PlanarConfiguration (1: chunky)
  uint16_t samplesPerPixel = 1;
  uint16_t bitsPerSample = 1;  // of the first sample
  uint16_t sampleFormat = 1;   // of the first sample (3: IEEE float)
};

// The first directory of the classic or BigTIFF file open on `fd`; none when
// the file is not a little-endian TIFF, the directory lies past the file's
// end, or a tag read here is given twice or with a type or count it cannot
// have, so that anything unusual is left to GDAL.
std::optional<TiffLayout> ReadFirstTiffDirectory(int fd);

}  // namespace host::engine
