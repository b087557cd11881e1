// The packed R-tree against a scan of every box.

#include <gtest/gtest.h>

#include <random>

#include "platform/host/engine/StrTree.h"

namespace {

using host::engine::StrTree;

// Builds trees of random boxes, from none to 5000, and compares each query with a plain loop over
// the same boxes. The fixed seed repeats the sequence on each run. Boxes are closed, so touching
// edges count as a hit.
TEST(StrTree, FindsExactlyTheBoxesAScanFinds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0.0, 1000.0), size(0.0, 40.0);
  for (int n : {0, 1, 5, 16, 17, 300, 5000}) {
    SCOPED_TRACE(n);
    std::vector<StrTree::Box> boxes;
    for (int k = 0; k < n; ++k) {
      const double x = pos(rng), y = pos(rng);
      boxes.push_back({x, y, x + size(rng), y + size(rng)});
    }
    // Box 1 shrinks to the lower right corner of box 0, the one spot where the first query below
    // touches box 0.
    if (n > 1) boxes[1] = {boxes[0].xmax, boxes[0].ymin, boxes[0].xmax, boxes[0].ymin};  // a point on an edge
    const StrTree tree(boxes);
    EXPECT_EQ(tree.Size(), static_cast<size_t>(n));
    for (int q = 0; q < 50; ++q) {
      const double x = pos(rng), y = pos(rng);
      StrTree::Box box{x, y, x + 3 * size(rng), y + 3 * size(rng)};
      if (q == 0 && n > 0) box = {boxes[0].xmax, boxes[0].ymin - 5, boxes[0].xmax + 5, boxes[0].ymin};  // edges touch
      std::vector<int32_t> expected;
      for (int k = 0; k < n; ++k)
        if (boxes[k].xmin <= box.xmax && box.xmin <= boxes[k].xmax && boxes[k].ymin <= box.ymax &&
            box.ymin <= boxes[k].ymax)
          expected.push_back(k);
      // Vector equality also checks order: hits must come back as ascending box indices, without
      // duplicates.
      ASSERT_EQ(tree.Query(box), expected) << q;
    }
  }
}

}  // namespace
