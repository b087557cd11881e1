// The engine's decoder of deflated float GeoTIFF blocks on arbitrary files,
// with GDAL's own read of the same file as the oracle: every block the
// decoder takes must be one GDAL reads, cell for cell and bit for bit.
// A block the decoder leaves is GDAL's, whatever GDAL then makes of it.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/host/engine/DeflatedFloatBlocks.h"

namespace {

// Bounds that keep one input's work small: blocks are at most this many
// cells, and at most this many blocks are compared.
constexpr int64_t kMostBlockCells = int64_t{1} << 18;
constexpr int kMostBlocks = 64;

const std::string& FilePath() {
  static const std::string path = [] {
    char folder[] = "/tmp/quarnel-fuzz-deflate-XXXXXX";
    if (!::mkdtemp(folder)) quarnel::fuzz::Fault("cannot make a temporary folder");
    return std::string(folder) + "/input.tif";
  }();
  return path;
}

void Setup() {
  static const bool done = [] {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    CPLSetConfigOption("GDAL_CACHEMAX", "16");
    CPLSetConfigOption("GTIFF_REPORT_COMPD_CS", "NO");
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
    return true;
  }();
  (void)done;
}

void CompareBand(GDALDatasetH ds, int32_t index, const std::string& path) {
  const auto decoder = host::engine::DeflatedFloatBlocks::For(ds, index, path);
  if (!decoder) return;
  GDALRasterBandH band = GDALGetRasterBand(ds, index + 1);
  int bw = 0, bh = 0;
  GDALGetBlockSize(band, &bw, &bh);
  const int cols = GDALGetRasterXSize(ds), rows = GDALGetRasterYSize(ds);
  if (bw < 1 || bh < 1 || static_cast<int64_t>(bw) * bh > kMostBlockCells) return;
  std::vector<float> ours, gdal(static_cast<size_t>(bw) * bh);
  int compared = 0;
  for (int by = 0; by * static_cast<int64_t>(bh) < rows && compared < kMostBlocks; ++by)
    for (int bx = 0; bx * static_cast<int64_t>(bw) < cols && compared < kMostBlocks; ++bx, ++compared) {
      const int h = std::min(bh, rows - by * bh), w = std::min(bw, cols - bx * bw);
      ours.assign(static_cast<size_t>(h) * w, 0.0f);
      if (!decoder->Decode(band, bx, by, h, w, ours.data(), static_cast<size_t>(w))) continue;
      CPLErrorReset();
      if (GDALReadBlock(band, bx, by, gdal.data()) != CE_None || CPLGetLastErrorType() == CE_Failure)
        quarnel::fuzz::Fault("block " + std::to_string(bx) + ", " + std::to_string(by) +
                             " decoded here but not by GDAL");
      for (int r = 0; r < h; ++r)
        if (std::memcmp(&ours[static_cast<size_t>(r) * w], &gdal[static_cast<size_t>(r) * bw],
                        sizeof(float) * static_cast<size_t>(w)) != 0)
          quarnel::fuzz::Fault("block " + std::to_string(bx) + ", " + std::to_string(by) + " row " + std::to_string(r) +
                               " differs from GDAL's");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const std::string& path = FilePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) quarnel::fuzz::Fault("cannot write " + path);
  if (size > 0 && std::fwrite(data, 1, size, f) != size) quarnel::fuzz::Fault("cannot write " + path);
  std::fclose(f);
  const char* const drivers[] = {"GTiff", nullptr};
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
  if (!ds) return 0;
  for (int32_t b = 0; b < std::min(GDALGetRasterCount(ds), 4); ++b) CompareBand(ds, b, path);
  GDALClose(ds);
  return 0;
}
