#pragma once
// Shannon's index H = -Σ p ln p of the valid cells in the circle around each
// cell, p running over the distinct values (equal only when numerically
// equal). Per held input row it keeps each cell's class number; along an
// output row a histogram slides one column at a time (one cell leaves and
// one enters per row of the circle) and carries Σ n ln n, so that
// H = ln N - Σ n ln n / N costs a few table look-ups per row of the circle
// whose leaving and entering cell differ (ShannonSlide).
// NoData cells never count; a window without a counted cell, or with one
// value only, gives 0.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/raster_tools/CircularWindowScan.h"
#include "tools/raster_tools/ShannonSlide.h"

namespace quarnel {

class ShannonKernel : public WindowKernel {
 public:
  explicit ShannonKernel(std::vector<host::engine::RowRun> runs);
  void Reserve(int32_t slots, int32_t width, int32_t workers) override;
  void TakeRow(int32_t slot, const double* values, const uint8_t* valid) override;
  // Every worker's histogram made room for the classes met so far.
  void Prepare() override;
  void ComputeRow(int32_t worker, const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) override;

  // The indexes of one output row unrounded, as ComputeRow computes them
  // before it stores them as floats (after Prepare, as they).
  void ComputeIndexes(int32_t worker, const std::vector<int32_t>& slotOfRun, double* out);

  // Distinct values met so far.
  int32_t ClassCount() const { return static_cast<int32_t>(classOf_.size()); }

 private:
  // What one worker changes while it computes a row: the histogram, whose
  // counts are all 0 between rows. Each row starts its running sums from
  // nothing, so rounding in the carried sum never outlives a row, and a
  // row's cells are the same whichever worker computes it.
  struct Window {
    std::vector<int32_t> counts;
    std::vector<double> indexes;  // of the row being computed
    std::vector<ShannonRun> inside;
    ShannonSlideScratch slide;
  };

  int32_t ClassOf(double value);
  template <bool kWithinTables>
  void ComputeCells(Window& window, const std::vector<const int32_t*>& rows, double* out) const;

  std::vector<host::engine::RowRun> runs_;
  int32_t width_ = 0;
  std::vector<int32_t> classes_;  // per slot, -1 for NoData
  std::unordered_map<double, int32_t> classOf_;
  size_t classesOfBatch_ = 0;    // classes met when the batch being computed was prepared
  std::vector<double> growth_;   // for the counts a window reaches
  std::vector<double> logOf_;    // ln n for the counts a window reaches
  bool withinTables_ = false;    // every count a window reaches is in both
  std::vector<Window> windows_;  // per worker
};

}  // namespace quarnel
