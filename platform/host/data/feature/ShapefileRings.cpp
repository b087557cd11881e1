#include "platform/host/data/feature/ShapefileRings.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace host {
namespace {

// The writer's tolerance, relative to the test point's x, within which a
// point counts as on a ring.
constexpr double kOnRingTolerance = 1e-9;

struct RingEdge {
  double x0, y0, x1, y1;  // in the ring's own direction
  int32_t ring;
};

// Every edge of every ring, closing edge included, that can cross a
// horizontal line, filed by the horizontal bands its y-range meets. The band
// of a y is monotone in y, so an edge that straddles a line is filed in that
// line's band.
class EdgeBands {
 public:
  EdgeBands(const std::vector<RingEdge>& edges, double yMin, double yMax) : yMin_(yMin) {
    size_t bands = std::max<size_t>(1, edges.size() / 2);
    const double height = yMax - yMin;
    for (;; bands /= 2) {
      scale_ = height > 0 ? static_cast<double>(bands) / height : 0;
      bands_ = bands;
      size_t filed = 0;
      for (const auto& e : edges) filed += Band(std::max(e.y0, e.y1)) - Band(std::min(e.y0, e.y1)) + 1;
      if (filed <= 8 * edges.size() + 64 || bands == 1) break;
    }
    start_.assign(bands_ + 1, 0);
    for (const auto& e : edges)
      for (size_t b = Band(std::min(e.y0, e.y1)), last = Band(std::max(e.y0, e.y1)); b <= last; ++b) ++start_[b + 1];
    for (size_t b = 0; b < bands_; ++b) start_[b + 1] += start_[b];
    filed_.resize(start_.back());
    std::vector<size_t> at(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t b = Band(std::min(edges[i].y0, edges[i].y1)), last = Band(std::max(edges[i].y0, edges[i].y1));
           b <= last; ++b)
        filed_[at[b]++] = static_cast<uint32_t>(i);
  }

  template <class Visit>
  void ForEachIn(double y, const std::vector<RingEdge>& edges, Visit&& visit) const {
    const size_t b = Band(y);
    for (size_t k = start_[b]; k < start_[b + 1]; ++k)
      if (!visit(edges[filed_[k]])) return;
  }

 private:
  size_t Band(double y) const {
    const double at = (y - yMin_) * scale_;
    if (!(at > 0)) return 0;
    return std::min(bands_ - 1, static_cast<size_t>(at));
  }

  double yMin_;
  double scale_ = 0;
  size_t bands_ = 1;
  std::vector<size_t> start_;
  std::vector<uint32_t> filed_;
};

// 1: the point is inside an odd number of the other rings, 0: an even
// number, -1: it lies on one of them. Rings wholly left of the point cross
// its leftward ray an even number of times and change nothing, so only the
// edges of its band need the test.
int InsideOtherRings(const EdgeBands& bands, const std::vector<RingEdge>& edges, int32_t ring, double x, double y) {
  bool inside = false, onRing = false;
  const double tolerance = kOnRingTolerance * std::fabs(x);
  bands.ForEachIn(y, edges, [&](const RingEdge& e) {
    if (e.ring == ring || !((e.y0 < y && y <= e.y1) || (e.y1 < y && y <= e.y0))) return true;
    const double crossing = (e.x0 - x) + (y - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0);
    if (std::fabs(crossing) <= tolerance) {
      onRing = true;
      return false;
    }
    if (crossing < 0) inside = !inside;
    return true;
  });
  return onRing ? -1 : inside ? 1 : 0;
}

// Twice the signed area by the writer's own sum (positive counter-clockwise).
template <class Rings>
double OrientationSum(const Rings& rings, size_t r) {
  const int n = rings.Points(r);
  double sum = rings.X(r, 0) * (rings.Y(r, 1) - rings.Y(r, n - 1));
  int i = 1;
  for (; i < n - 1; ++i) sum += rings.X(r, i) * (rings.Y(r, i + 1) - rings.Y(r, i - 1));
  sum += rings.X(r, i) * (rings.Y(r, 0) - rings.Y(r, i - 1));
  return sum;
}

// The orientation itself, over rings that give their points (Count, Points,
// X, Y) and can be reversed (Reverse).
template <class Rings>
void OrientRings(Rings& rings) {
  if (rings.Count() == 1) {
    // No other ring: the first midpoint is inside none, and the ring runs
    // clockwise.
    if (rings.Points(0) >= 2 && OrientationSum(rings, 0) > 0) rings.Reverse(0);
    return;
  }
  std::vector<RingEdge> edges;
  std::vector<size_t> firstEdge(rings.Count() + 1, 0);
  double yMin = INFINITY, yMax = -INFINITY;
  for (size_t r = 0; r < rings.Count(); ++r) {
    const int n = rings.Points(r);
    for (int k = 0; k < n; ++k) {
      const int next = k < n - 1 ? k + 1 : 0;
      const RingEdge e{rings.X(r, k), rings.Y(r, k), rings.X(r, next), rings.Y(r, next), static_cast<int32_t>(r)};
      if (!(e.y0 != e.y1)) continue;  // crosses no horizontal line
      yMin = std::min({yMin, e.y0, e.y1});
      yMax = std::max({yMax, e.y0, e.y1});
      edges.push_back(e);
    }
    firstEdge[r + 1] = edges.size();
  }
  const EdgeBands bands(edges, std::isfinite(yMin) ? yMin : 0, std::isfinite(yMax) ? yMax : 0);

  for (size_t r = 0; r < rings.Count(); ++r) {
    const int n = rings.Points(r);
    if (n < 2) continue;
    int inner = -1;
    for (int k = 0; k + 1 < n && inner < 0; ++k) {
      const double x = (rings.X(r, k) + rings.X(r, k + 1)) * 0.5, y = (rings.Y(r, k) + rings.Y(r, k + 1)) * 0.5;
      inner = InsideOtherRings(bands, edges, static_cast<int32_t>(r), x, y);
    }
    if (inner < 0) continue;  // every midpoint on another ring: left as it is
    const double sum = OrientationSum(rings, r);
    if ((sum < 0 && inner == 1) || (sum > 0 && inner == 0)) {
      // The rings after this one are judged against it as it now runs.
      rings.Reverse(r);
      for (size_t i = firstEdge[r]; i < firstEdge[r + 1]; ++i) {
        std::swap(edges[i].x0, edges[i].x1);
        std::swap(edges[i].y0, edges[i].y1);
      }
    }
  }
}

class OgrRings {
 public:
  explicit OgrRings(std::vector<OGRLinearRing*> rings) : rings_(std::move(rings)) {}
  size_t Count() const { return rings_.size(); }
  int Points(size_t r) const { return rings_[r]->getNumPoints(); }
  double X(size_t r, int k) const { return rings_[r]->getX(k); }
  double Y(size_t r, int k) const { return rings_[r]->getY(k); }
  void Reverse(size_t r) { rings_[r]->reversePoints(); }

 private:
  std::vector<OGRLinearRing*> rings_;
};

class PackedRings {
 public:
  PackedRings(std::span<double> xy, std::span<const int32_t> starts) : xy_(xy), starts_(starts) {}
  size_t Count() const { return starts_.size(); }
  int Points(size_t r) const { return End(r) - starts_[r]; }
  double X(size_t r, int k) const { return xy_[2 * static_cast<size_t>(starts_[r] + k)]; }
  double Y(size_t r, int k) const { return xy_[2 * static_cast<size_t>(starts_[r] + k) + 1]; }
  void Reverse(size_t r) {
    for (size_t a = 2 * static_cast<size_t>(starts_[r]), b = 2 * static_cast<size_t>(End(r) - 1); a < b;
         a += 2, b -= 2) {
      std::swap(xy_[a], xy_[b]);
      std::swap(xy_[a + 1], xy_[b + 1]);
    }
  }

 private:
  int End(size_t r) const { return r + 1 < starts_.size() ? starts_[r + 1] : static_cast<int>(xy_.size() / 2); }
  std::span<double> xy_;
  std::span<const int32_t> starts_;
};

}  // namespace

void OrientRingsForShapefile(OGRGeometry& geometry) {
  std::vector<OGRLinearRing*> rings;
  const auto addRings = [&rings](OGRPolygon& polygon) {
    for (auto* ring : polygon)
      if (ring) rings.push_back(ring);
  };
  const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
  if (type == wkbPolygon) {
    addRings(*geometry.toPolygon());
  } else if (type == wkbMultiPolygon) {
    for (auto* polygon : *geometry.toMultiPolygon()) addRings(*polygon);
  } else {
    return;
  }
  OgrRings oriented(std::move(rings));
  OrientRings(oriented);
}

void OrientRingsForShapefile(std::span<double> xy, std::span<const int32_t> ringStarts) {
  PackedRings oriented(xy, ringStarts);
  OrientRings(oriented);
}

}  // namespace host
