#pragma once
// The sums a read of a band finds, and the statistics built from them. A
// save sums the cells it stores and a read the cells it reads; both go
// through this one accumulator, so that the statistics a save leaves for a
// file are, to the bit, those a read of the file computes again.
//
// The rules, each of which decides bits: the sums are doubles of d = v - the
// first valid value and of d * d, taken in row-major order; the minimum and
// maximum keep the first of equal values (so -0 or +0, whichever came
// first); the values of an integer band are counted one by one while there
// are at most 65536 kinds of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace host {

struct StatsResult {
  int64_t count = 0;
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
  double stdDev = 0;
  // Histogram: bins over [histMin, histMax].
  double histMin = 0;
  double histMax = 0;
  std::vector<uint64_t> histogram;
};

// A table of counts that starts as zeros without writing them: mapped from
// the system, whose pages are zeros until a count touches them, so a table
// of a megabyte costs only the pages its counts touch (every engine worker
// keeps one; a class raster's counts touch one page of it).
class ZeroedCounts {
 public:
  ZeroedCounts() = default;
  ~ZeroedCounts();
  ZeroedCounts(ZeroedCounts&& other) noexcept
      : cells_(std::exchange(other.cells_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedCounts& operator=(ZeroedCounts&& other) noexcept {
    std::swap(cells_, other.cells_);
    std::swap(size_, other.size_);
    return *this;
  }
  ZeroedCounts(const ZeroedCounts&) = delete;
  ZeroedCounts& operator=(const ZeroedCounts&) = delete;
  // `size` zeros (std::bad_alloc when the system has no room).
  void Make(size_t size);
  bool Empty() const { return cells_ == nullptr; }
  int64_t& operator[](size_t i) { return cells_[i]; }
  int64_t operator[](size_t i) const { return cells_[i]; }

 private:
  int64_t* cells_ = nullptr;
  size_t size_ = 0;
};

// The count of each value, while there are at most 65536 kinds of them:
// whole values near the first one are counted in a table by value (a class
// raster's cells cost an increment each, not a search in a map), any other
// in a map.
class ValueCounts {
 public:
  ValueCounts() = default;
  ValueCounts(ValueCounts&&) noexcept = default;
  ValueCounts& operator=(ValueCounts&&) noexcept = default;
  ValueCounts(const ValueCounts& other);
  ValueCounts& operator=(const ValueCounts& other);

  void Add(int64_t value, int64_t count = 1) {
    if (tooMany_) return;
    if (near_.Empty()) near_.Make(2 * kNear), base_ = value;
    const int64_t i = value - base_ + kNear;
    if (i >= 0 && i < 2 * kNear) {
      int64_t& c = near_[static_cast<size_t>(i)];
      const bool first = c == 0;
      if (first) touched_.push_back(static_cast<int32_t>(i));
      c += count;
      if (first) CheckKinds();
    } else {
      AddFar(static_cast<double>(value), count);
    }
  }
  // Any value but NaN; -0 and +0 are one value, as they compare equal.
  void Add(double value) {
    if (tooMany_) return;
    const bool whole = value >= -kWholeLimit && value <= kWholeLimit;
    if (const int64_t i = whole ? static_cast<int64_t>(value) : 0; whole && static_cast<double>(i) == value)
      return Add(i);
    AddFar(value, 1);
  }
  // More values than are counted one by one.
  bool TooMany() const { return tooMany_; }
  void GiveUp() { Clear(), tooMany_ = true; }
  // Hands each value counted and its count to `f`, in no order.
  template <class F>
  void ForEach(F&& f) const {
    for (const int32_t i : touched_) f(static_cast<double>(base_ + i - kNear), near_[static_cast<size_t>(i)]);
    for (const auto& [v, c] : far_) f(v, c);
  }
  // The same, and starts again from no count (the table stays, for the next
  // rows).
  template <class F>
  void Drain(F&& f) {
    for (const int32_t i : touched_) f(base_ + i - kNear, near_[static_cast<size_t>(i)]);
    for (const auto& [v, c] : far_) f(static_cast<int64_t>(v), c);
    Clear();
    tooMany_ = false;
  }

 private:
  static constexpr int64_t kNear = 65536;
  static constexpr size_t kMostKinds = 65536;
  // Whole doubles within it are int64 values.
  static constexpr double kWholeLimit = 9.0e18;
  void AddFar(double value, int64_t count) {
    int64_t& c = far_[value];
    const bool first = c == 0;
    c += count;
    if (first) CheckKinds();
  }
  void CheckKinds() {
    if (touched_.size() + far_.size() > kMostKinds) GiveUp();
  }
  void Clear() {
    for (const int32_t i : touched_) near_[static_cast<size_t>(i)] = 0;
    touched_.clear();
    far_.clear();
  }
  ZeroedCounts near_;
  int64_t base_ = 0;
  std::vector<int32_t> touched_;
  std::map<double, int64_t> far_;
  bool tooMany_ = false;
};

// Some valid values, the next in row order, by what of them does not depend
// on their order (found on the thread that made them): their count, the
// first, the least and greatest (the first of equal ones), and the count of
// each value of an integer band unless there were too many.
struct ValueRun {
  int64_t count = 0;
  double first = 0, minimum = 0, maximum = 0;
  std::vector<std::pair<int64_t, int64_t>> values;
  bool tooManyValues = false;
};

class StatsAccumulator {
 public:
  // `integer && withHistogram`: the values are counted one by one.
  StatsAccumulator(bool integer, bool withHistogram) : counting_(integer && withHistogram) {}

  // The next valid value in row order.
  void Add(double v) {
    Extend(1, v, v, v);
    const double d = v - shift_;
    s1_ += d;
    s2_ += d * d;
    if (counting_) counts_.Add(v);
  }
  // The next valid values in row order: `run` and `sumInOrder(shift, s1,
  // s2)`, which adds each value's d = v - shift to s1 and d * d to s2, one
  // value after the other.
  template <class SumInOrder>
  void Add(const ValueRun& run, SumInOrder&& sumInOrder) {
    if (run.count > 0) {
      Extend(run.count, run.first, run.minimum, run.maximum);
      sumInOrder(shift_, s1_, s2_);
    }
    if (!counting_) return;
    if (run.tooManyValues) counts_.GiveUp();
    for (const auto& [v, c] : run.values) counts_.Add(v, c);
  }

  int64_t Count() const { return count_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  // The values were counted one by one, and were few enough.
  bool Counted() const { return counting_ && !counts_.TooMany(); }
  // Each value counted and its count, by increasing value (empty unless
  // Counted()).
  std::vector<std::pair<double, uint64_t>> Values() const;

  // The statistics (population standard deviation) and their histogram:
  // one bin per value over [minimum - 0.5, maximum + 0.5] when the values
  // were counted and span fewer than 65536, else `equalBins` (the 256 equal
  // bins over [minimum, maximum]) when given. Equal bins need the minimum
  // and maximum first: a read counts them afterwards (CountEqualBins).
  StatsResult Result(const std::vector<uint64_t>& equalBins = {}) const;

 private:
  void Extend(int64_t count, double first, double minimum, double maximum) {
    if (count_ == 0) shift_ = first, minimum_ = minimum, maximum_ = maximum;
    count_ += count;
    minimum_ = std::min(minimum_, minimum);
    maximum_ = std::max(maximum_, maximum);
  }

  int64_t count_ = 0;
  double minimum_ = 0, maximum_ = 0, shift_ = 0, s1_ = 0, s2_ = 0;
  bool counting_;
  ValueCounts counts_;
};

}  // namespace host
