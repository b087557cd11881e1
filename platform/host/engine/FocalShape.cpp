#include "platform/host/engine/FocalShape.h"

#include <algorithm>
#include <cmath>

namespace host::engine {
namespace {

double PositiveMod360(double a) {
  double m = std::fmod(a, 360.0);
  if (m < 0) m += 360.0;
  return m;
}

// A typed or stored length over a cell size, as a whole number of cells no
// larger than `limit`: the double is clipped before it becomes an integer,
// so 1e300 or a cell size of 1e-300 cannot overflow the conversion.
int32_t ClippedCells(double cells, int32_t limit) {
  if (!(cells >= 0)) return -1;  // negative or NaN
  return cells >= limit ? limit : static_cast<int32_t>(cells);
}

// The largest column offset i in 0..limit of row offset j whose distance
// from the processing cell is at most `radius` (the distance as IsMember
// measures it); -1 when no cell of the row is that near.
int32_t LargestOffsetWithin(double radius, int32_t j, double cx, double cy, int32_t limit) {
  const double dy = -j * cy;
  if (!(std::hypot(0.0, dy) <= radius)) return -1;
  // Scaled by the radius, so that no square overflows.
  const double q = dy / radius;
  const double room = radius == 0 ? 0.0 : radius * std::sqrt(std::max(0.0, 1.0 - q * q));
  int32_t i = std::max(0, ClippedCells(std::floor(room / cx), limit));
  // The estimate may be a cell off in the last bit; settle it by the test
  // itself.
  while (i < limit && std::hypot((i + 1) * cx, dy) <= radius) ++i;
  while (i > 0 && !(std::hypot(i * cx, dy) <= radius)) --i;
  return i;
}

// Whether some cell lies farther than `inner` and at most `outer` away, in
// the rows below the processing cell (the ring is symmetric).
bool RingHoldsACell(double inner, double outer, double cx, double cy) {
  const int32_t reach = ClippedCells(std::floor(outer / cy) + 1.0, kMaxOffset);
  for (int32_t j = 0; j <= reach; ++j) {
    const int32_t o = LargestOffsetWithin(outer, j, cx, cy, kMaxOffset);
    if (o < 0) return false;
    if (LargestOffsetWithin(inner, j, cx, cy, kMaxOffset) < o) return true;
  }
  return false;
}

}  // namespace

bool IsMember(const Shape& s, int32_t i, int32_t j, double cx, double cy) {
  const double dx = i * cx;
  const double dy = -j * cy;
  const double d = std::hypot(dx, dy);
  switch (s.kind) {
    case ShapeKind::Circle:
      return d <= s.p0;
    case ShapeKind::Annulus:
      return s.p0 < d && d <= s.p1;
    case ShapeKind::Rectangle: {
      const double nc = std::floor(s.p0 / cx), nr = std::floor(s.p1 / cy);
      const double ic = std::floor(nc / 2), jr = std::floor(nr / 2);
      return nc >= 1 && nr >= 1 && i >= -ic && i <= nc - 1 - ic && j >= -jr && j <= nr - 1 - jr;
    }
    case ShapeKind::Wedge: {
      if (d > s.p0) return false;
      if (d == 0) return true;
      const double diff = s.p2 - s.p1;
      if (diff != 0 && std::fmod(diff, 360.0) == 0) return true;
      double theta = std::atan2(dy, dx) * 180.0 / M_PI;
      theta = PositiveMod360(theta);
      return PositiveMod360(theta - s.p1) <= PositiveMod360(diff);
    }
  }
  return false;
}

std::vector<RowRun> Runs(const Shape& s, double cx, double cy, int32_t columns, int32_t rows) {
  std::vector<RowRun> runs;
  if (!(cx > 0) || !(cy > 0) || columns < 1 || rows < 1) return runs;
  // No offset of more than the raster's own size reaches a cell of it.
  const int32_t maxI = std::min(columns - 1, kMaxOffset), maxJ = std::min(rows - 1, kMaxOffset);
  if (s.kind == ShapeKind::Rectangle) {
    const double nc = std::floor(s.p0 / cx), nr = std::floor(s.p1 / cy);
    if (!(nc >= 1) || !(nr >= 1)) return runs;
    // Offsets -floor(n/2) .. n-1-floor(n/2), clipped in doubles first.
    const double ic = std::floor(nc / 2), jr = std::floor(nr / 2);
    const int32_t i0 = -ClippedCells(ic, maxI), i1 = ClippedCells(nc - 1 - ic, maxI);
    const int32_t j0 = -ClippedCells(jr, maxJ), j1 = ClippedCells(nr - 1 - jr, maxJ);
    for (int32_t j = j0; j <= j1; ++j) runs.push_back({j, i0, i1});
    return runs;
  }
  if (s.kind == ShapeKind::Annulus && std::isnan(s.p0)) return runs;  // no distance exceeds it
  const double outer = s.kind == ShapeKind::Annulus ? s.p1 : s.p0;
  const int32_t reachJ = ClippedCells(std::floor(outer / cy) + 1.0, maxJ);
  for (int32_t j = -reachJ; j <= reachJ; ++j) {
    const int32_t o = LargestOffsetWithin(outer, j, cx, cy, maxI);
    if (o < 0) continue;
    if (s.kind == ShapeKind::Circle) {
      runs.push_back({j, -o, o});
    } else if (s.kind == ShapeKind::Annulus) {
      // The ring: within the outer radius, beyond the inner one.
      const int32_t in = s.p0 < 0 ? -1 : LargestOffsetWithin(s.p0, j, cx, cy, maxI);
      if (in < 0) {
        runs.push_back({j, -o, o});
      } else if (in < o) {
        runs.push_back({j, -o, -in - 1});
        runs.push_back({j, in + 1, o});
      }
    } else {
      // A wedge is tested cell by cell, but only within its circle's run.
      int32_t start = 0;
      bool open = false;
      for (int32_t i = -o; i <= o + 1; ++i) {
        const bool in = i <= o && IsMember(s, i, j, cx, cy);
        if (in && !open) start = i, open = true;
        if (!in && open) runs.push_back({j, start, i - 1}), open = false;
      }
    }
  }
  // A ring that lies wholly beyond the raster still holds cells: one run
  // outside the raster for every processing cell keeps the neighbourhood
  // non-empty, so that every cell comes out NoData as without the clipping.
  if (runs.empty() && s.kind == ShapeKind::Annulus && RingHoldsACell(s.p0, s.p1, cx, cy))
    runs.push_back({maxJ + 1, 0, 0});
  return runs;
}

}  // namespace host::engine
