#pragma once
// What the point samplers share: the raster's cell geometry, the value test
// and the per-point readers (exact, whole raster, bilinear).

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "stats/GridFunctions.h"
#include "stats/Matrix_kel.h"

namespace quarnel::sampling {

// The raster's grid as the samplers see it.
struct CellGeometry {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double w = 0, h = 0;
  int32_t lastColumn = 0, lastRow = 0;

  explicit CellGeometry(const std::shared_ptr<host::Raster>& raster) {
    if (!raster) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const host::Envelope extent = raster->Extent();
    xMin = extent.XMin();
    yMin = extent.YMin();
    xMax = extent.XMax();
    yMax = extent.YMax();
    const auto properties = raster->Properties();
    lastColumn = properties->Width() - 1;
    lastRow = properties->Height() - 1;
    w = ReturnPixelWidth(raster);
    h = ReturnPixelHeight(raster);
    if (!(w > 0) || !(h > 0)) RaiseError(kDivisionByZeroNumber, "Division by zero");
  }

  // Closed on all four sides; a NaN coordinate is outside.
  bool Inside(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
  static int32_t Clamp(double index, int32_t last) {
    if (index < 0) return 0;
    if (index > last) return last;
    return static_cast<int32_t>(index);
  }
  // The column and row of the cell under a point inside.
  int32_t Column(double x) const { return Clamp(std::floor((x - xMin) / w), lastColumn); }
  int32_t Row(double y) const { return Clamp(std::floor((yMax - y) / h), lastRow); }
};

// A cell value as a number, or nothing for NoData or not-a-number.
inline std::optional<double> Number(const host::Variant& value) {
  if (value.IsEmpty() || value.IsNull() || IsCellNaN(value)) return std::nullopt;
  return value.ToDouble();
}

// Runs `valueAt(x, y)` for every point; null when Stop was pressed.
template <class Progress, class ValueAt>
std::shared_ptr<host::VariantArray> Sample(const std::shared_ptr<host::PointCollection>& points, Progress& progress,
                                           ValueAt valueAt) {
  auto result = std::make_shared<host::VariantArray>();
  const int32_t count = points->PointCount();
  result->Reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    if (!progress.BeforePoint()) return nullptr;
    const host::Point point = points->Point(i);
    result->Add(valueAt(point.X(), point.Y()));
  }
  return result;
}

// The cell under a point. Points that follow one another along the rows
// (the cells of a raster region, in row order) are read in strips of whole
// rows, one read per strip; a point away from the one before is read in a
// small block around it, so that scattered points cost the same on a wide
// raster as on a tall one. The values are the same either way.
inline auto ExactReader(const std::shared_ptr<host::Raster>& raster, const CellGeometry& grid, int32_t bandIndex) {
  static constexpr int32_t kStripRows = 16;
  static constexpr int32_t kBlockColumns = 64, kBlockRows = 16;
  struct Window {
    std::shared_ptr<host::PixelBlock> strip, block;
    const host::PixelBlock* cells = nullptr;             // the one read last
    int32_t left = 0, top = 0, right = -1, bottom = -1;  // its cells, inclusive
    int32_t lastColumn = -1, lastRow = -1;               // the point before
  };
  auto window = std::make_shared<Window>();
  return [raster, grid, bandIndex, window](double x, double y) {
    host::Variant value = host::Variant::Null();
    if (!grid.Inside(x, y)) return value;
    const int32_t column = grid.Column(x), row = grid.Row(y);
    Window& w = *window;
    if (column < w.left || column > w.right || row < w.top || row > w.bottom) {
      const bool alongTheRows = w.lastRow >= 0 && (row == w.lastRow ? column > w.lastColumn : row == w.lastRow + 1);
      w.right = w.bottom = -1;  // nothing held until the read succeeds
      int32_t left = 0, top = row, width = grid.lastColumn + 1, height = kStripRows;
      std::shared_ptr<host::PixelBlock>* cells = &w.strip;
      if (!alongTheRows) {
        width = std::min(kBlockColumns, grid.lastColumn + 1);
        height = std::min(kBlockRows, grid.lastRow + 1);
        // Kept inside the raster: a read past its edge costs a copy.
        left = std::clamp(column - width / 2, 0, grid.lastColumn + 1 - width);
        top = std::clamp(row - height / 2, 0, grid.lastRow + 1 - height);
        cells = &w.block;
      }
      if (!*cells) *cells = raster->CreatePixelBlock(host::PixelPair(width, height));
      raster->Read(host::PixelPair(left, top), **cells);
      w.cells = cells->get();
      w.left = left, w.top = top, w.right = left + width - 1, w.bottom = top + height - 1;
    }
    w.lastColumn = column, w.lastRow = row;
    if (const auto number = Number(w.cells->GetVal(bandIndex, column - w.left, row - w.top))) value = *number;
    return value;
  };
}

// The same from one block holding the whole raster.
inline auto WholeRasterReader(const std::shared_ptr<host::Raster>& raster, const CellGeometry& grid,
                              int32_t bandIndex) {
  auto block = raster->CreatePixelBlock(host::PixelPair(grid.lastColumn + 1, grid.lastRow + 1));
  raster->Read(host::PixelPair(0, 0), *block);
  return [grid, bandIndex, block](double x, double y) {
    host::Variant value = host::Variant::Null();
    if (grid.Inside(x, y)) {
      if (const auto number = Number(block->GetVal(bandIndex, grid.Column(x), grid.Row(y)))) value = *number;
    }
    return value;
  };
}

// Bilinear interpolation between the four nearest cell centres; Null in the
// half-cell band along the border and next to a cell without a number.
inline auto BilinearReader(const std::shared_ptr<host::Raster>& raster, const CellGeometry& grid, int32_t bandIndex) {
  return [raster, grid, bandIndex, block = raster->CreatePixelBlock(host::PixelPair(2, 2))](double x, double y) {
    host::Variant value = host::Variant::Null();
    if (!grid.Inside(x, y)) return value;
    const double halfW = grid.w / 2, halfH = grid.h / 2;
    const double fx = (x - grid.xMin) / grid.w;
    const double fy = (grid.yMax - y) / grid.h;
    const int32_t c = CellGeometry::Clamp(std::floor(fx), grid.lastColumn);
    const int32_t r = CellGeometry::Clamp(std::floor(fy), grid.lastRow);
    const double ox = (fx - c) * grid.w;
    const double oy = (fy - r) * grid.h;
    // On the horizontal centre line a point counts as lower, on the vertical one as left.
    const bool upper = oy < halfH;
    const bool right = ox > halfW;
    const double wy = upper ? (oy + halfH) / grid.h : 1 - (oy - halfH) / grid.h;
    const double wx = right ? 1 - (ox - halfW) / grid.w : (ox + halfW) / grid.w;
    int32_t left = 0, top = 0;
    bool border = false;
    if (upper && right) {
      left = c, top = r - 1, border = c == grid.lastColumn || r == 0;
    } else if (upper) {
      left = c - 1, top = r - 1, border = c == 0 || r == 0;
    } else if (!right) {
      left = c - 1, top = r, border = r == grid.lastRow || c == 0;
    } else {
      left = c, top = r, border = c == grid.lastColumn || r == grid.lastRow;
    }
    if (border) return value;
    raster->Read(host::PixelPair(left, top), *block);
    const auto tl = Number(block->GetVal(bandIndex, 0, 0));
    const auto bl = Number(block->GetVal(bandIndex, 0, 1));
    const auto tr = Number(block->GetVal(bandIndex, 1, 0));
    const auto br = Number(block->GetVal(bandIndex, 1, 1));
    if (!tl || !bl || !tr || !br) return value;
    // a: the block's west column, b: its east column, each between its two
    // rows with the point's own row weighted wy.
    const double a = upper ? *bl * wy + *tl * (1 - wy) : *tl * wy + *bl * (1 - wy);
    const double b = upper ? *br * wy + *tr * (1 - wy) : *tr * wy + *br * (1 - wy);
    value = right ? (1 - wx) * b + a * wx : (1 - wx) * a + b * wx;
    return value;
  };
}

// For the samplers without a meter.
struct NoProgress {
  bool BeforePoint() { return true; }
};

}  // namespace quarnel::sampling
