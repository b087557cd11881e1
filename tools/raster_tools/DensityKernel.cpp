#include "tools/raster_tools/DensityKernel.h"

#include <algorithm>
#include <cmath>

#include "common/ErrorHandling.h"

#include "platform/os/Locale.h"

namespace quarnel {

DensityKernel::DensityKernel(std::vector<double> targets, bool strict, std::vector<host::engine::RowRun> runs)
    : strict_(strict), runs_(std::move(runs)) {
  for (double t : targets)
    if (!std::isnan(t)) targets_.push_back(t);
  std::sort(targets_.begin(), targets_.end());
}

bool DensityKernel::IsTarget(double value) const { return std::binary_search(targets_.begin(), targets_.end(), value); }

void DensityKernel::Reserve(int32_t slots, int32_t width) {
  width_ = width;
  matching_.assign(static_cast<size_t>(slots) * (width + 1), 0);
  counted_.assign(static_cast<size_t>(slots) * (width + 1), 0);
  rowMatching_.assign(width, 0);
  rowCounted_.assign(width, 0);
}

void DensityKernel::TakeRow(int32_t slot, const double* values, const uint8_t* valid) {
  int32_t* m = &matching_[static_cast<size_t>(slot) * (width_ + 1)];
  int32_t* c = &counted_[static_cast<size_t>(slot) * (width_ + 1)];
  m[0] = c[0] = 0;
  for (int32_t x = 0; x < width_; ++x) {
    const bool holds = valid[x] != 0;
    m[x + 1] = m[x] + (holds && IsTarget(values[x]) ? 1 : 0);
    c[x + 1] = c[x] + (holds || !strict_ ? 1 : 0);
  }
}

float RoundedDensity(int32_t matching, int32_t counted) {
  if (counted <= 0) return 0.0f;
  return static_cast<float>(os::RoundHalfEven(static_cast<double>(matching) / counted, 5));
}

void DensityKernel::ComputeRow(const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) {
  // The window function of the tool, one output row at a time.
  try {
    (void)blocked;  // a blocked cell costs no more than any other
    std::fill(rowMatching_.begin(), rowMatching_.end(), 0);
    std::fill(rowCounted_.begin(), rowCounted_.end(), 0);
    const int32_t w = width_;
    for (size_t k = 0; k < runs_.size(); ++k) {
      if (slotOfRun[k] < 0) continue;
      const int32_t* m = &matching_[static_cast<size_t>(slotOfRun[k]) * (w + 1)];
      const int32_t* c = &counted_[static_cast<size_t>(slotOfRun[k]) * (w + 1)];
      const int32_t i0 = runs_[k].i0, i1 = runs_[k].i1;
      for (int32_t x = 0; x < w; ++x) {
        const int32_t lo = std::max(0, x + i0);
        const int32_t hi = std::min(w - 1, x + i1) + 1;
        if (lo >= hi) continue;
        rowMatching_[x] += m[hi] - m[lo];
        rowCounted_[x] += c[hi] - c[lo];
      }
    }
    for (int32_t x = 0; x < w; ++x) out[x] = RoundedDensity(rowMatching_[x], rowCounted_[x]);
  } catch (...) {
    HandleProcedureError(false, "CalcDensityFromArray", "Quarn_Functions");
  }
}

}  // namespace quarnel
