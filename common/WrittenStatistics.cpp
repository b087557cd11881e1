/*
 * Gathers a band's statistics row by row: AddRow feeds valid cells to the running sums and to a
 * hash table of distinct values. The bins depend on the final minimum and maximum, so Result fills
 * them from the counts at the end.
 */
#include "common/WrittenStatistics.h"

#include <bit>
#include <cmath>

namespace quarnel {
namespace {
constexpr int kSlotBits = 18;
constexpr size_t kSlots = size_t{1} << kSlotBits;
// Half full at most, so that a probe ends soon.
constexpr size_t kMostValues = kSlots / 2;

size_t SlotOf(uint32_t bits) { return (bits * 0x9E3779B1u) >> (32 - kSlotBits); }
}  // namespace

WrittenStatistics::WrittenStatistics(float noData)
    : noData_(noData), freeKey_(std::bit_cast<uint32_t>(noData)), keys_(kSlots, freeKey_), counts_(kSlots, 0) {}

void WrittenStatistics::AddRow(const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const float v = values[i];
    if (v == noData_ || std::isnan(v)) continue;
    sums_.Add(static_cast<double>(v));
    // Once counting stops the tables are empty, so Count must not be entered again.
    if (counting_) Count(std::bit_cast<uint32_t>(v));
  }
}

// bits never equals freeKey_, because AddRow skips NoData and NaN; a free slot therefore cannot
// pass for a match.
void WrittenStatistics::Count(uint32_t bits) {
  // Neighbouring cells often hold the same value.
  if (keys_[lastSlot_] == bits) {
    ++counts_[lastSlot_];
    return;
  }
  size_t slot = SlotOf(bits);
  while (keys_[slot] != bits && keys_[slot] != freeKey_) slot = (slot + 1) & (kSlots - 1);
  if (keys_[slot] == freeKey_) {
    // The table holds 131072 distinct values; the next new one ends the counting and frees the
    // memory, while the sums go on.
    if (used_ == kMostValues) {
      counting_ = false;
      keys_ = {};
      counts_ = {};
      return;
    }
    keys_[slot] = bits;
    ++used_;
  }
  ++counts_[slot];
  lastSlot_ = slot;
}

host::StatsResult WrittenStatistics::Result() const {
  host::StatsResult s = sums_.Result();
  if (!counting_ || s.count == 0) return s;
  s.histMin = s.minimum;
  s.histMax = s.maximum;
  s.histogram.assign(256, 0);
  const host::EqualBins bins(s);
  for (size_t slot = 0; slot < kSlots; ++slot)
    if (keys_[slot] != freeKey_)
      s.histogram[bins.Of(static_cast<double>(std::bit_cast<float>(keys_[slot])))] += counts_[slot];
  return s;
}

}  // namespace quarnel
