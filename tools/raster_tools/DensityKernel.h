#pragma once
// The density of one category in the circle around each cell: the matching
// cells over the counted cells, rounded to 5 decimals (half to even). Per
// held input row it keeps prefix counts of matching and of counted cells,
// so a window costs two differences per row of the circle.
//
// Without the strict rule every cell inside the raster is counted and a
// NoData cell never matches, whatever value its block holds for it (as the
// value no category uses would). Under the strict rule only valid cells are
// counted; the scan has already made every window with an invalid cell
// NoData.

#include <cstdint>
#include <vector>

#include "tools/raster_tools/CircularWindowScan.h"

namespace quarnel {

class DensityKernel : public WindowKernel {
 public:
  DensityKernel(std::vector<double> targets, bool strict, std::vector<host::engine::RowRun> runs);
  void Reserve(int32_t slots, int32_t width, int32_t workers) override;
  void TakeRow(int32_t slot, const double* values, const uint8_t* valid) override;
  void ComputeRow(int32_t worker, const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) override;

  // Exact equality with one of the target values.
  bool IsTarget(double value) const;

 private:
  std::vector<double> targets_;  // sorted
  bool strict_;
  std::vector<host::engine::RowRun> runs_;
  int32_t width_ = 0;
  // Per slot, width + 1 prefix counts.
  std::vector<int32_t> matching_;
  std::vector<int32_t> counted_;
  // Per worker, the window sums of the row it computes.
  std::vector<std::vector<int32_t>> rowMatching_;
  std::vector<std::vector<int32_t>> rowCounted_;
  std::vector<float> fullShare_;  // the rounded share of n matching cells in the whole circle
};

// The share rounded as the output stores it.
float RoundedDensity(int32_t matching, int32_t counted);

}  // namespace quarnel
