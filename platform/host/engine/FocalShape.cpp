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

// Offsets beyond which no cell can be a member (for the scanned shapes).
int32_t Reach(double length, double cell) {
  const double r = std::floor(length / cell) + 1.0;
  return static_cast<int32_t>(std::min(r, 1.0e6));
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

std::vector<RowRun> Runs(const Shape& s, double cx, double cy) {
  std::vector<RowRun> runs;
  if (!(cx > 0) || !(cy > 0)) return runs;
  int32_t ri = 0, rj = 0;
  switch (s.kind) {
    case ShapeKind::Circle:
    case ShapeKind::Wedge:
      ri = Reach(s.p0, cx), rj = Reach(s.p0, cy);
      break;
    case ShapeKind::Annulus:
      ri = Reach(s.p1, cx), rj = Reach(s.p1, cy);
      break;
    case ShapeKind::Rectangle: {
      const double nc = std::floor(s.p0 / cx), nr = std::floor(s.p1 / cy);
      if (nc < 1 || nr < 1) return runs;
      const int32_t ic = static_cast<int32_t>(std::floor(nc / 2)), jr = static_cast<int32_t>(std::floor(nr / 2));
      for (int32_t j = -jr; j <= static_cast<int32_t>(nr) - 1 - jr; ++j)
        runs.push_back({j, -ic, static_cast<int32_t>(nc) - 1 - ic});
      return runs;
    }
  }
  for (int32_t j = -rj; j <= rj; ++j) {
    int32_t start = 0;
    bool open = false;
    for (int32_t i = -ri; i <= ri + 1; ++i) {
      const bool in = i <= ri && IsMember(s, i, j, cx, cy);
      if (in && !open) start = i, open = true;
      if (!in && open) runs.push_back({j, start, i - 1}), open = false;
    }
  }
  return runs;
}

}  // namespace host::engine
