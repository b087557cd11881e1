// Cell buffers past the size mapped on their own must behave as any vector:
// growing across that size, shrinking below it and copying keep every cell,
// and each buffer goes back whole (a wrong length given back would unmap a
// neighbour or leak).

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/host/engine/Node.h"

namespace cell_memory_test {

using namespace host::engine;

TEST(CellMemory, LargeBuffersKeepTheirCellsThroughGrowthCopiesAndShrinking) {
  const size_t mapped = kMappedCellBytes / sizeof(double);
  for (const size_t cells : {mapped - 1, mapped, mapped + 1, 3 * mapped + 12345}) {
    SCOPED_TRACE(cells);
    CellVector<double> grown;
    for (size_t i = 0; i < cells; ++i) grown.push_back(static_cast<double>(i));  // (reallocates across the size)
    CellVector<double> copy = grown;
    ASSERT_EQ(copy.size(), cells);
    EXPECT_EQ(copy.front(), 0.0);
    EXPECT_EQ(copy.back(), static_cast<double>(cells - 1));
    EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), 0.0), static_cast<double>(cells) * (cells - 1) / 2);
    grown.resize(17);
    grown.shrink_to_fit();
    for (size_t i = 0; i < 17; ++i) EXPECT_EQ(grown[i], static_cast<double>(i));
  }
  // Bytes as well as doubles (the saved cells), many in a row.
  std::vector<CellVector<unsigned char>> many;
  for (int k = 0; k < 40; ++k) many.emplace_back(kMappedCellBytes + static_cast<size_t>(k) * 4099, uint8_t(k));
  for (int k = 0; k < 40; ++k) EXPECT_EQ(many[static_cast<size_t>(k)].back(), uint8_t(k));
}

}  // namespace cell_memory_test
