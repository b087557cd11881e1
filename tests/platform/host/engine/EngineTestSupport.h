#pragma once
// Small helpers shared by the engine tests: grids, in-memory inputs, and a
// serial evaluation of a whole node.

#include <gdal.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"
#include "platform/os/Error.h"

namespace enginetest {

using namespace host::engine;

// Writes cells into a tiled Float32 GeoTIFF over grid g, blocks of
// blockCols x blockRows, NaN cells as its NoData -9999; false when GDAL
// cannot. (GDALAllRegister first.)
inline bool WriteTiledFloat(const std::string& path, const GridSpec& g, const std::vector<double>& cells,
                            int32_t blockCols, int32_t blockRows) {
  const std::string bx = "BLOCKXSIZE=" + std::to_string(blockCols), by = "BLOCKYSIZE=" + std::to_string(blockRows);
  const char* options[] = {"TILED=YES", bx.c_str(), by.c_str(), nullptr};
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), g.cols, g.rows, 1, GDT_Float32,
                               const_cast<char**>(options));
  if (!ds) return false;
  double gt[6] = {g.XMin, g.cx, 0, g.YMax, 0, -g.cy};
  GDALSetGeoTransform(ds, gt);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  GDALSetRasterNoDataValue(band, -9999.0);
  std::vector<float> values(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) values[k] = std::isnan(cells[k]) ? -9999.0f : static_cast<float>(cells[k]);
  const bool written =
      GDALRasterIO(band, GF_Write, 0, 0, g.cols, g.rows, values.data(), g.cols, g.rows, GDT_Float32, 0, 0) == CE_None;
  GDALClose(ds);
  return written;
}

// The host error number `f` raises (and its description), or 0.
inline int32_t ErrorOf(const std::function<void()>& f, std::string* description = nullptr) {
  try {
    f();
  } catch (const os::Error& e) {
    if (description) *description = e.description;
    return e.number;
  }
  return 0;
}

inline GridSpec MakeGrid(int32_t cols, int32_t rows, double cx = 1.0, double cy = 1.0) {
  GridSpec g;
  g.XMin = 1000.0;
  g.YMax = 5000.0;
  g.cx = cx;
  g.cy = cy;
  g.cols = cols;
  g.rows = rows;
  return g;
}

// NaN cells become NoData.
inline NodePtr MemoryFloat(const GridSpec& g, const std::vector<double>& cells) {
  std::vector<double> values(cells.size());
  std::vector<uint8_t> valid(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    valid[k] = !std::isnan(cells[k]);
    values[k] = valid[k] ? static_cast<float>(cells[k]) : kFloatNoData;
  }
  return MakeMemorySource(g, pixel::Float32, kFloatNoData, values, valid);
}

inline NodePtr MemoryInt(const GridSpec& g, const std::vector<int32_t>& cells, int32_t noData = -9999) {
  std::vector<double> values(cells.begin(), cells.end());
  std::vector<uint8_t> valid(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) valid[k] = cells[k] != noData;
  return MakeMemorySource(g, pixel::Int32, noData, values, valid);
}

// Values with plateaus of equal cells and scattered NoData.
inline std::vector<double> TestSurface(const GridSpec& g, double noDataShare, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> cells(static_cast<size_t>(g.CellCount()));
  for (int32_t r = 0; r < g.rows; ++r)
    for (int32_t c = 0; c < g.cols; ++c) {
      double v = 1500.0 + 40.0 * std::sin(c * 0.4) + 25.0 * std::cos(r * 0.3) + 5.0 * u(rng);
      if (c < g.cols / 3 && r < g.rows / 3) v = 1777.25;  // a plateau: std exactly 0 inside
      if (u(rng) < noDataShare) v = NAN;
      cells[static_cast<size_t>(r) * g.cols + c] = v;
    }
  return cells;
}

// A tile's cells as a plain vector, to compare with a literal.
template <class T>
std::vector<T> Plain(const CellVector<T>& cells) {
  return std::vector<T>(cells.begin(), cells.end());
}

inline Tile EvalAll(const NodePtr& n, int32_t workers = 1, int32_t stripRows = 0) {
  EvalOptions o;
  o.workers = workers;
  o.stripRows = stripRows;
  return EvaluateTile(n, 0, n->Grid().rows, o);
}

}  // namespace enginetest
