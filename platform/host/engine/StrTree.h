#pragma once
// A packed R-tree built once by sort-tile-recursive packing, for selecting
// the features that meet a tile without scanning all of them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::engine {

class StrTree {
 public:
  struct Box {
    double xmin, ymin, xmax, ymax;
  };

  explicit StrTree(const std::vector<Box>& boxes, int32_t nodeCapacity = 16);

  // Indexes (into the boxes given) of the boxes meeting q, edges included,
  // in ascending order.
  std::vector<int32_t> Query(const Box& q) const;
  size_t Size() const { return count_; }

 private:
  // Level 0 holds the items (child = the box's index); each higher level
  // holds nodes covering `size` consecutive entries of the level below.
  struct Entry {
    Box box;
    int32_t child;
    int32_t size;
  };
  std::vector<std::vector<Entry>> levels_;
  size_t count_ = 0;
};

}  // namespace host::engine
