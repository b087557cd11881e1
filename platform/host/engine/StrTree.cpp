/*
 * Finds which rectangles touch a query rectangle by descending a tree of covering boxes. The
 * constructor builds the levels from the bottom up, sorting each one so that neighbours share a
 * parent, and stops at a level with at most one entry. Query walks the same levels from the top
 * down and drops a whole subtree as soon as its box misses the query.
 */
#include "platform/host/engine/StrTree.h"

#include <algorithm>
#include <cmath>

namespace host::engine {
namespace {

bool Meets(const StrTree::Box& a, const StrTree::Box& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

double CentreX(const StrTree::Box& b) { return 0.5 * (b.xmin + b.xmax); }
double CentreY(const StrTree::Box& b) { return 0.5 * (b.ymin + b.ymax); }

}  // namespace

StrTree::StrTree(const std::vector<Box>& boxes, int32_t nodeCapacity) : count_(boxes.size()) {
  // A capacity of 1 would give every level as many nodes as the one below, and the loop would
  // never end.
  const size_t cap = static_cast<size_t>(std::max(2, nodeCapacity));
  std::vector<Entry> level;
  level.reserve(boxes.size());
  for (size_t k = 0; k < boxes.size(); ++k) level.push_back({boxes[k], static_cast<int32_t>(k), 0});
  for (;;) {
    // Sort-tile-recursive order: vertical slices by centre x, each slice by
    // centre y, so that runs of `cap` entries are compact.
    const size_t nodes = (level.size() + cap - 1) / cap;
    const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    // A slice is a whole number of nodes, so no node spans two slices: 100 boxes at capacity 16
    // need 7 nodes, hence 3 slices of up to 48.
    const size_t perSlice = slices * cap;
    std::stable_sort(level.begin(), level.end(),
                     [](const Entry& a, const Entry& b) { return CentreX(a.box) < CentreX(b.box); });
    for (size_t s = 0; s < level.size(); s += perSlice)
      std::stable_sort(level.begin() + s, level.begin() + std::min(level.size(), s + perSlice),
                       [](const Entry& a, const Entry& b) { return CentreY(a.box) < CentreY(b.box); });
    // The order is final once stored, since the next level refers to these entries by position.
    // Empty input stores one empty level and stops here.
    levels_.push_back(std::move(level));
    const std::vector<Entry>& below = levels_.back();
    if (below.size() <= 1) break;
    level.clear();
    for (size_t first = 0; first < below.size(); first += cap) {
      const size_t end = std::min(below.size(), first + cap);
      Box b = below[first].box;
      for (size_t k = first + 1; k < end; ++k) {
        b.xmin = std::min(b.xmin, below[k].box.xmin), b.ymin = std::min(b.ymin, below[k].box.ymin);
        b.xmax = std::max(b.xmax, below[k].box.xmax), b.ymax = std::max(b.ymax, below[k].box.ymax);
      }
      level.push_back({b, static_cast<int32_t>(first), static_cast<int32_t>(end - first)});
    }
  }
}

std::vector<int32_t> StrTree::Query(const Box& q) const {
  std::vector<int32_t> found;
  if (levels_.empty() || levels_.front().empty()) return found;
  // (level, entry) pairs still to visit, starting from the root level.
  std::vector<std::pair<size_t, int32_t>> stack;
  const size_t top = levels_.size() - 1;
  for (int32_t k = 0; k < static_cast<int32_t>(levels_[top].size()); ++k) stack.emplace_back(top, k);
  while (!stack.empty()) {
    const auto [lv, k] = stack.back();
    stack.pop_back();
    const Entry& e = levels_[lv][k];
    if (!Meets(e.box, q)) continue;
    if (lv == 0) {
      found.push_back(e.child);
      continue;
    }
    for (int32_t c = e.child; c < e.child + e.size; ++c) stack.emplace_back(lv - 1, c);
  }
  // The walk meets items in packing order, not in index order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace host::engine
