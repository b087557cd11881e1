/*
 * Turns the running sums into statistics and manages the memory of the value counts behind them.
 * Result builds the histogram from those counts when it can and otherwise takes the caller's equal
 * bins.
 */
#include "platform/host/data/raster/StatsAccumulator.h"

#include <sys/mman.h>

#include <cmath>
#include <new>

namespace host {

ZeroedCounts::~ZeroedCounts() {
  if (cells_) ::munmap(cells_, size_ * sizeof(int64_t));
}

void ZeroedCounts::Make(size_t size) {
  void* cells = ::mmap(nullptr, size * sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Thrown before the old table is given up, so a failure leaves it intact; the assignment below
  // swaps it into a temporary that unmaps it.
  if (cells == MAP_FAILED) throw std::bad_alloc();
  *this = ZeroedCounts();
  cells_ = static_cast<int64_t*>(cells);
  size_ = size;
}

ValueCounts::ValueCounts(const ValueCounts& other)
    : base_(other.base_), touched_(other.touched_), far_(other.far_), tooMany_(other.tooMany_) {
  if (other.near_.Empty()) return;
  near_.Make(2 * kNear);
  // Copying only the touched entries keeps the other pages of the new table unused; they read as
  // zero already.
  for (const int32_t i : touched_) near_[static_cast<size_t>(i)] = other.near_[static_cast<size_t>(i)];
}

ValueCounts& ValueCounts::operator=(const ValueCounts& other) {
  if (this != &other) *this = ValueCounts(other);
  return *this;
}

std::vector<std::pair<double, uint64_t>> StatsAccumulator::Values() const {
  std::vector<std::pair<double, uint64_t>> values;
  if (!Counted()) return values;
  counts_.ForEach([&](double v, int64_t c) { values.emplace_back(v, static_cast<uint64_t>(c)); });
  std::sort(values.begin(), values.end());
  return values;
}

StatsResult StatsAccumulator::Result(const std::vector<uint64_t>& equalBins) const {
  StatsResult s;
  if (count_ == 0) return s;
  s.count = count_;
  s.minimum = minimum_;
  s.maximum = maximum_;
  if (minimum_ == maximum_) {
    s.mean = minimum_;
    s.stdDev = 0;
  } else {
    const double n = static_cast<double>(count_);
    // Values 10, 12, 14 give shift 10, s1 6 and s2 20: the mean is 10 + 6 / 3 = 12 and the
    // variance (20 - 36 / 3) / 3 = 2.67. Rounding may take the variance just below zero, hence the
    // clamp.
    s.mean = shift_ + s1_ / n;
    s.stdDev = std::sqrt(std::max(0.0, (s2_ - s1_ * s1_ / n) / n));
  }
  if (Counted() && maximum_ - minimum_ < 65536) {
    // Values from 3 to 7 give limits 2.5 and 7.5 and five bins, with value 5 in bin 2.
    s.histMin = minimum_ - 0.5;
    s.histMax = maximum_ + 0.5;
    s.histogram.assign(static_cast<size_t>(maximum_ - minimum_) + 1, 0);
    counts_.ForEach(
        [&](double v, int64_t c) { s.histogram[static_cast<size_t>(v - minimum_)] += static_cast<uint64_t>(c); });
  } else if (!equalBins.empty()) {
    s.histMin = minimum_;
    s.histMax = maximum_;
    s.histogram = equalBins;
  }
  return s;
}

}  // namespace host
