#pragma once
// The Mahalanobis benchmarks' variables: tiled Float32 GeoTIFFs of a smooth
// surface plus noise, written once into a folder (existing files are kept).

#include <gdal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench_support {

inline constexpr float kVariableNoData = -9999.0f;

// var0.tif ... var<count-1>.tif of size x size cells of 30 m: variable k is
// 100 + k + 10 sin((x + 7k) / 100) + N(0, 1); with patches, a 64-cell square
// of NoData of its own. Returns the file names.
inline std::vector<std::string> WriteVariableRasters(const std::string& dir, int count, int size, unsigned seed,
                                                     bool patches) {
  GDALAllRegister();
  std::filesystem::create_directories(dir);
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> row(static_cast<size_t>(size));
  std::vector<std::string> names;
  for (int v = 0; v < count; ++v) {
    names.push_back("var" + std::to_string(v) + ".tif");
    const std::string path = dir + "/" + names.back();
    if (std::filesystem::exists(path)) continue;
    const char* opts[] = {"TILED=YES", nullptr};
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), size, size, 1, GDT_Float32, const_cast<char**>(opts));
    double gt[6] = {400000, 30, 0, 3900000, 0, -30};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(b, kVariableNoData);
    const int p0 = 100 + 150 * v;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const bool patch = patches && x >= p0 && x < p0 + 64 && y >= p0 && y < p0 + 64;
        row[x] = patch ? kVariableNoData : 100.0f + v + 10.0f * std::sin((x + 7 * v) * 0.01f) + noise(rng);
      }
      if (GDALRasterIO(b, GF_Write, 0, y, size, 1, row.data(), size, 1, GDT_Float32, 0, 0) != CE_None) std::abort();
    }
    GDALClose(ds);
  }
  return names;
}

}  // namespace bench_support
