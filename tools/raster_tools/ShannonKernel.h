#pragma once
// Shannon's index H = -Σ p ln p of the valid cells in the circle around each
// cell, p running over the distinct values (equal only when numerically
// equal). Per held input row it keeps each cell's class number; along an
// output row a histogram slides one column at a time (one cell leaves and
// one enters per row of the circle) and carries Σ n ln n, so that
// H = ln N - Σ n ln n / N costs a few table look-ups per row of the circle.
// NoData cells never count; a window without a counted cell, or with one
// value only, gives 0.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/raster_tools/CircularWindowScan.h"

namespace quarnel {

class ShannonKernel : public WindowKernel {
 public:
  explicit ShannonKernel(std::vector<host::engine::RowRun> runs);
  void Reserve(int32_t slots, int32_t width) override;
  void TakeRow(int32_t slot, const double* values, const uint8_t* valid) override;
  void ComputeRow(const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) override;

  // Distinct values met so far.
  int32_t ClassCount() const { return static_cast<int32_t>(classOf_.size()); }

 private:
  int32_t ClassOf(double value);
  // (n + 1) ln (n + 1) - n ln n.
  double Growth(int64_t n) const {
    return n < static_cast<int64_t>(growth_.size()) ? growth_[static_cast<size_t>(n)] : GrowthBeyondTable(n);
  }
  static double GrowthBeyondTable(int64_t n);
  void Add(int32_t cls) {
    const int64_t n = counts_[static_cast<size_t>(cls)]++;
    distinct_ += n == 0;
    sum_ += Growth(n);
    ++counted_;
  }
  void Remove(int32_t cls) {
    const int64_t n = --counts_[static_cast<size_t>(cls)];
    distinct_ -= n == 0;
    sum_ -= Growth(n);
    --counted_;
  }
  double Index() const;
  void ComputeCells(const std::vector<const int32_t*>& rows, float* out);

  std::vector<host::engine::RowRun> runs_;
  int32_t width_ = 0;
  std::vector<int32_t> classes_;  // per slot, -1 for NoData
  std::unordered_map<double, int32_t> classOf_;
  std::vector<int32_t> counts_;
  std::vector<double> growth_;  // for the counts a window reaches
  int64_t counted_ = 0;
  int64_t distinct_ = 0;
  double sum_ = 0;  // Σ n ln n
};

}  // namespace quarnel
