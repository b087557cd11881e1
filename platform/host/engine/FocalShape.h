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

// The members as maximal runs, rows top to bottom, runs left to right. Empty
// when the neighbourhood holds no cell.
std::vector<RowRun> Runs(const Shape& shape, double cx, double cy);

}  // namespace host::engine
