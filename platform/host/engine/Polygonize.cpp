#include "platform/host/engine/Polygonize.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace host::engine {
namespace {

int64_t KeyOf(const GridCorner& p) { return (static_cast<int64_t>(p.row) << 32) | static_cast<uint32_t>(p.col); }

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// Twice the signed area in grid units (columns right, rows down): positive
// for rings that run clockwise on the map. Taken relative to the first
// corner so the products stay small.
int64_t TwiceArea(const std::vector<GridCorner>& ring) {
  int64_t sum = 0;
  const int64_t x0 = ring.front().col, y0 = ring.front().row;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const int64_t xa = ring[i].col - x0, ya = ring[i].row - y0;
    const int64_t xb = ring[i + 1].col - x0, yb = ring[i + 1].row - y0;
    sum += xa * yb - xb * ya;
  }
  return sum;
}

// Drops corners that lie on a straight run (every edge is axis-parallel)
// and closes the ring.
std::vector<GridCorner> WithoutStraightCorners(const std::vector<GridCorner>& open) {
  std::vector<GridCorner> out;
  const size_t n = open.size();
  out.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    const GridCorner& a = open[(i + n - 1) % n];
    const GridCorner& b = open[i];
    const GridCorner& c = open[(i + 1) % n];
    const bool straight = (a.row == b.row && b.row == c.row) || (a.col == b.col && b.col == c.col);
    if (!straight) out.push_back(b);
  }
  out.push_back(out.front());
  return out;
}

}  // namespace

Polygonizer::Polygonizer(int32_t cols, Sink sink)
    : cols_(cols),
      sink_(std::move(sink)),
      prevValues_(static_cast<size_t>(std::max(cols, 0))),
      prevLabels_(static_cast<size_t>(std::max(cols, 0)), -1),
      labels_(static_cast<size_t>(std::max(cols, 0)), -1) {
  if (cols <= 0) throw std::invalid_argument("Polygonizer: no columns");
}

Polygonizer::~Polygonizer() = default;

int64_t Polygonizer::OpenRegions() const {
  return static_cast<int64_t>(regions_.size()) - static_cast<int64_t>(freeIds_.size());
}

int32_t Polygonizer::NewRegion(double value, int64_t firstCell) {
  int32_t id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    id = static_cast<int32_t>(regions_.size());
    regions_.emplace_back();
  }
  Region& r = regions_[id];
  r.parent = id;
  r.stamp = -1;
  r.value = value;
  r.firstCell = firstCell;
  return id;
}

int32_t Polygonizer::Find(int32_t id) {
  while (regions_[id].parent != id) {
    regions_[id].parent = regions_[regions_[id].parent].parent;
    id = regions_[id].parent;
  }
  return id;
}

int32_t Polygonizer::Union(int32_t a, int32_t b) {
  a = Find(a);
  b = Find(b);
  if (a == b) return a;
  // The longer edge list stays where it is.
  if (regions_[a].edges.size() < regions_[b].edges.size()) std::swap(a, b);
  Region& keep = regions_[a];
  Region& gone = regions_[b];
  keep.edges.insert(keep.edges.end(), gone.edges.begin(), gone.edges.end());
  std::vector<Edge>().swap(gone.edges);
  keep.firstCell = std::min(keep.firstCell, gone.firstCell);
  gone.parent = a;
  mergedIds_.push_back(b);
  return a;
}

void Polygonizer::Release(int32_t id) {
  std::vector<Edge>().swap(regions_[id].edges);
  regions_[id].parent = id;
  freeIds_.push_back(id);
}

void Polygonizer::AddRow(const double* values, const uint8_t* valid) {
  if (finished_) throw std::logic_error("Polygonizer: row after Finish");
  Step(values, valid);
}

void Polygonizer::Finish() {
  if (finished_) return;
  if (row_ > 0) Step(nullptr, nullptr);  // the edge below the last row closes every region
  finished_ = true;
}

void Polygonizer::Step(const double* values, const uint8_t* valid) {
  const int32_t r = row_;
  const int32_t n = cols_;

  // Regions of this row: a cell joins its left and upper neighbours of equal value.
  for (int32_t c = 0; c < n; ++c) {
    if (!values || !valid[c]) {
      labels_[c] = -1;
      continue;
    }
    const double v = values[c];
    int32_t id = -1;
    if (c > 0 && labels_[c - 1] >= 0 && values[c - 1] == v) id = labels_[c - 1];
    if (prevLabels_[c] >= 0 && prevValues_[c] == v) id = id < 0 ? prevLabels_[c] : Union(id, prevLabels_[c]);
    if (id < 0) id = NewRegion(v, static_cast<int64_t>(r) * n + c);
    labels_[c] = id;
  }
  for (int32_t c = 0; c < n; ++c) {
    if (labels_[c] >= 0) labels_[c] = Find(labels_[c]);
    if (prevLabels_[c] >= 0) prevLabels_[c] = Find(prevLabels_[c]);
  }

  // Edges along grid line r, as runs: eastwards for the region below,
  // westwards for the region above (each region keeps its cells on the right).
  int32_t below = -1, belowStart = 0, above = -1, aboveStart = 0;
  for (int32_t c = 0; c <= n; ++c) {
    const int32_t a = c < n ? prevLabels_[c] : -1;
    const int32_t b = c < n ? labels_[c] : -1;
    const int32_t edgeBelow = a != b ? b : -1;
    const int32_t edgeAbove = a != b ? a : -1;
    if (edgeBelow != below) {
      if (below >= 0) regions_[below].edges.push_back({{belowStart, r}, {c, r}});
      below = edgeBelow;
      belowStart = c;
    }
    if (edgeAbove != above) {
      if (above >= 0) regions_[above].edges.push_back({{c, r}, {aboveStart, r}});
      above = edgeAbove;
      aboveStart = c;
    }
  }

  // Edges between the cells of this row: northwards for the region on the
  // right, southwards for the region on the left.
  if (values) {
    for (int32_t c = 0; c <= n; ++c) {
      const int32_t left = c > 0 ? labels_[c - 1] : -1;
      const int32_t right = c < n ? labels_[c] : -1;
      if (left == right) continue;
      if (right >= 0) regions_[right].edges.push_back({{c, r + 1}, {c, r}});
      if (left >= 0) regions_[left].edges.push_back({{c, r}, {c, r + 1}});
    }
  }

  // A region of the row above with no cell in this row is complete.
  for (int32_t c = 0; c < n; ++c)
    if (labels_[c] >= 0) regions_[labels_[c]].stamp = r;
  completed_.clear();
  for (int32_t c = 0; c < n; ++c) {
    const int32_t a = prevLabels_[c];
    if (a >= 0 && regions_[a].stamp != r) {
      regions_[a].stamp = r;
      completed_.push_back(a);
    }
  }
  std::sort(completed_.begin(), completed_.end(),
            [&](int32_t x, int32_t y) { return regions_[x].firstCell < regions_[y].firstCell; });
  for (int32_t id : completed_) {
    Emit(regions_[id]);
    Release(id);
  }
  for (int32_t id : mergedIds_) Release(id);
  mergedIds_.clear();

  std::swap(prevLabels_, labels_);
  if (values) std::copy(values, values + n, prevValues_.begin());
  ++row_;
}

void Polygonizer::Emit(Region& region) {
  const std::vector<Edge>& edges = region.edges;
  const size_t count = edges.size();
  std::vector<int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int32_t a, int32_t b) { return KeyOf(edges[a].from) < KeyOf(edges[b].from); });
  std::vector<int64_t> keys(count);
  for (size_t k = 0; k < count; ++k) keys[k] = KeyOf(edges[order[k]].from);
  std::vector<uint8_t> used(count, 0);

  RegionOutline out;
  out.value = region.value;
  out.firstCell = region.firstCell;
  std::vector<GridCorner> ring;
  for (size_t k = 0; k < count; ++k) {
    const int32_t start = order[k];
    if (used[start]) continue;
    ring.clear();
    ring.push_back(edges[start].from);
    int32_t at = start;
    for (;;) {
      used[at] = 1;
      const Edge& e = edges[at];
      const auto range = std::equal_range(keys.begin(), keys.end(), KeyOf(e.to));
      const auto first = range.first - keys.begin(), choices = range.second - range.first;
      int32_t next = -1;
      if (choices == 1) {
        next = order[first];
      } else if (choices == 2) {
        // Cells of the region meet only diagonally here: turn left, around
        // the cell that is not the region's, so every ring passes the
        // corner once and rings touch instead of crossing themselves.
        const int32_t dc = Sign(e.to.col - e.from.col), dr = Sign(e.to.row - e.from.row);
        for (int32_t j = 0; j < 2; ++j) {
          const Edge& candidate = edges[order[first + j]];
          if (Sign(candidate.to.col - candidate.from.col) == dr && Sign(candidate.to.row - candidate.from.row) == -dc)
            next = order[first + j];
        }
      }
      if (next < 0) throw std::logic_error("Polygonizer: broken region boundary");
      if (next == start) break;
      if (used[next]) throw std::logic_error("Polygonizer: region boundary revisited");
      ring.push_back(e.to);
      at = next;
    }
    out.rings.push_back(WithoutStraightCorners(ring));
  }
  // The outline is the one ring running clockwise.
  for (size_t k = 0; k < out.rings.size(); ++k) {
    if (TwiceArea(out.rings[k]) > 0) {
      std::rotate(out.rings.begin(), out.rings.begin() + static_cast<std::ptrdiff_t>(k),
                  out.rings.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      break;
    }
  }
  sink_(out);
}

}  // namespace host::engine
