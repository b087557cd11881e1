#pragma once
// The statistics of an output band summed while its rows are written, equal
// to what a fresh pass over the saved file finds: the valid cells (neither
// NoData nor NaN, the cells a read calls valid) in row order through the
// host's own accumulator, and the 256 equal bins over minimum to maximum
// from a count of each distinct value, by the host's own bin rule. Handed
// to the host with the saved file, they spare the finishing step reading the
// whole output back. Past a few hundred thousand distinct values the counts
// stop, and the histogram is left to the host's pass over the file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/data/raster/RasterStatistics.h"

namespace quarnel {

class WrittenStatistics {
 public:
  explicit WrittenStatistics(float noData);
  // The next row of the band, in order.
  void AddRow(const float* values, size_t count);
  // The statistics, with the histogram while the values were counted.
  host::StatsResult Result() const;

 private:
  void Count(uint32_t bits);

  float noData_;
  host::StatsAccumulator sums_{false, true};
  // Open addressing on the bit pattern of each value; NoData's pattern
  // marks a free slot (NoData is never counted).
  uint32_t freeKey_;
  std::vector<uint32_t> keys_;
  std::vector<uint64_t> counts_;
  size_t used_ = 0;
  size_t lastSlot_ = 0;
  bool counting_ = true;
};

}  // namespace quarnel
