#pragma once
// Which cells a focal neighbourhood holds, as horizontal runs per row offset.

#include <cstdint>
#include <vector>

namespace host::engine {

enum class ShapeKind : int32_t { Circle = 1, Rectangle = 2, Annulus = 3, Wedge = 4 };

// Sizes in map units: circle (radius), rectangle (width, height), annulus
// (inner, outer), wedge (radius, start angle, end angle; degrees counter-
// clockwise from east).
struct Shape {
  ShapeKind kind = ShapeKind::Circle;
  double p0 = 0.0;
  double p1 = 0.0;
  double p2 = 0.0;
};

// Members of row offset j (rows south of the processing cell) at column
// offsets i0..i1 (east positive), inclusive.
struct RowRun {
  int32_t j = 0;
  int32_t i0 = 0;
  int32_t i1 = 0;
  bool operator==(const RowRun&) const = default;
};

// Whether the cell i columns east and j rows south of the processing cell
// belongs to the neighbourhood on cells cx wide and cy high.
bool IsMember(const Shape& shape, int32_t i, int32_t j, double cx, double cy);

// The largest offset a neighbourhood is scanned to when no raster bounds it.
inline constexpr int32_t kMaxOffset = 1000000;

// The members as maximal runs, rows top to bottom, runs left to right. Empty
// when the neighbourhood holds no cell. Offsets are clipped to the raster the
// neighbourhood moves over (|i| < columns, |j| < rows): no farther cell can
// belong to it, so a neighbourhood larger than the raster gives the result of
// one that just covers it, and the work is bounded by the raster, not by the
// size typed.
std::vector<RowRun> Runs(const Shape& shape, double cx, double cy, int32_t columns = kMaxOffset + 1,
                         int32_t rows = kMaxOffset + 1);

}  // namespace host::engine
