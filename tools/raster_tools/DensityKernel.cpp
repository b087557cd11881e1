#include "tools/raster_tools/DensityKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"

namespace quarnel {
namespace {
constexpr int64_t kShareTableLimit = int64_t{1} << 18;

// One run's matching and counted cells added to the window sums of columns
// x0 .. x1, where the run lies inside the row: whole integer vectors at a
// time, so on the widest registers the processor has. Where every cell is
// counted (`every`, not the strict rule) the run counts its length.
[[gnu::target_clones("avx512f", "avx2", "default")]] void AddInnerRunSums(const int32_t* __restrict m,
                                                                          const int32_t* __restrict c, bool every,
                                                                          int32_t i0, int32_t i1, int32_t x0,
                                                                          int32_t x1, int32_t* __restrict rowM,
                                                                          int32_t* __restrict rowC) {
  for (int32_t x = x0; x <= x1; ++x) rowM[x] += m[x + i1 + 1] - m[x + i0];
  if (every)
    for (int32_t x = x0; x <= x1; ++x) rowC[x] += i1 - i0 + 1;
  else
    for (int32_t x = x0; x <= x1; ++x) rowC[x] += c[x + i1 + 1] - c[x + i0];
}
}  // namespace

DensityKernel::DensityKernel(std::vector<double> targets, bool strict, std::vector<host::engine::RowRun> runs)
    : strict_(strict), runs_(std::move(runs)) {
  for (double t : targets)
    if (!std::isnan(t)) targets_.push_back(t);
  std::sort(targets_.begin(), targets_.end());
  // Most windows count the whole circle: their shares come from a table,
  // unless the circle is so large that few windows do.
  int64_t cells = 0;
  for (const auto& run : runs_) cells += run.i1 - run.i0 + 1;
  if (cells > kShareTableLimit) return;
  fullShare_.resize(static_cast<size_t>(cells) + 1);
  for (int32_t n = 0; n <= cells; ++n)
    fullShare_[static_cast<size_t>(n)] = RoundedDensity(n, static_cast<int32_t>(cells));
}

bool DensityKernel::IsTarget(double value) const { return std::binary_search(targets_.begin(), targets_.end(), value); }

void DensityKernel::Reserve(int32_t slots, int32_t width, int32_t workers) {
  width_ = width;
  matching_.assign(static_cast<size_t>(slots) * (width + 1), 0);
  counted_.assign(static_cast<size_t>(slots) * (width + 1), 0);
  rowMatching_.assign(static_cast<size_t>(workers), std::vector<int32_t>(width, 0));
  rowCounted_.assign(static_cast<size_t>(workers), std::vector<int32_t>(width, 0));
}

void DensityKernel::TakeRow(int32_t slot, const double* values, const uint8_t* valid) {
  int32_t* m = &matching_[static_cast<size_t>(slot) * (width_ + 1)];
  int32_t* c = &counted_[static_cast<size_t>(slot) * (width_ + 1)];
  m[0] = c[0] = 0;
  const int32_t always = strict_ ? 0 : 1;
  // The running sums stay in registers: read back from the row, each cell
  // waited on the store of the cell before.
  const int32_t w = width_;
  int32_t matching = 0, counted = 0;
  if (targets_.size() == 1) {
    // One category, the usual case: the test without a branch (which cells
    // match follows no pattern a processor could predict). A NaN passes it
    // as it passes the search of IsTarget.
    const double target = targets_[0];
    for (int32_t x = 0; x < w; ++x) {
      const double v = values[x];
      const int32_t holds = valid[x] != 0;
      matching += holds & static_cast<int32_t>((v == target) | (v != v));
      counted += holds | always;
      m[x + 1] = matching;
      c[x + 1] = counted;
    }
    return;
  }
  // Neighbouring cells mostly share a value: one search per run of equal
  // cells (a NaN is never equal, so it is searched every time).
  double last = std::numeric_limits<double>::quiet_NaN();
  bool lastIsTarget = false;
  for (int32_t x = 0; x < w; ++x) {
    const bool holds = valid[x] != 0;
    if (holds && values[x] != last) {
      last = values[x];
      lastIsTarget = IsTarget(last);
    }
    matching += holds && lastIsTarget ? 1 : 0;
    counted += holds || always ? 1 : 0;
    m[x + 1] = matching;
    c[x + 1] = counted;
  }
}

float RoundedDensity(int32_t matching, int32_t counted) {
  if (counted <= 0) return 0.0f;
  // os::RoundHalfEven(x, 5) without its per-call power and rounding-mode
  // check: the scan rounds every cell.
  const double share = static_cast<double>(matching) / counted;
  return static_cast<float>(std::nearbyint(share * 1e5) / 1e5);
}

void DensityKernel::ComputeRow(int32_t worker, const std::vector<int32_t>& slotOfRun, const uint8_t* blocked,
                               float* out) {
  // The window function of the tool, one output row at a time.
  try {
    (void)blocked;  // a blocked cell costs no more than any other
    const int32_t w = width_;
    int32_t* rowM = rowMatching_[static_cast<size_t>(worker)].data();
    int32_t* rowC = rowCounted_[static_cast<size_t>(worker)].data();
    std::fill(rowM, rowM + w, 0);
    std::fill(rowC, rowC + w, 0);
    for (size_t k = 0; k < runs_.size(); ++k) {
      if (slotOfRun[k] < 0) continue;
      const int32_t* m = &matching_[static_cast<size_t>(slotOfRun[k]) * (w + 1)];
      const int32_t* c = &counted_[static_cast<size_t>(slotOfRun[k]) * (w + 1)];
      const int32_t i0 = runs_[k].i0, i1 = runs_[k].i1;
      auto clipped = [&](int32_t x) {
        const int32_t lo = std::max(0, x + i0);
        const int32_t hi = std::min(w - 1, x + i1) + 1;
        if (lo >= hi) return;
        rowM[x] += m[hi] - m[lo];
        rowC[x] += c[hi] - c[lo];
      };
      // Where the run lies inside the row it needs no clipping.
      const int32_t inner0 = std::min(w, std::max(0, -i0)), inner1 = w - 1 - std::max(0, i1);
      int32_t x = 0;
      for (; x < inner0; ++x) clipped(x);
      if (x <= inner1) {
        AddInnerRunSums(m, c, !strict_, i0, i1, x, inner1, rowM, rowC);
        x = inner1 + 1;
      }
      for (; x < w; ++x) clipped(x);
    }
    const int32_t full = fullShare_.empty() ? -1 : static_cast<int32_t>(fullShare_.size()) - 1;
    for (int32_t x = 0; x < w; ++x)
      out[x] = rowC[x] == full ? fullShare_[static_cast<size_t>(rowM[x])] : RoundedDensity(rowM[x], rowC[x]);
  } catch (...) {
    HandleProcedureError(false, "CalcDensityFromArray", kRasterToolFile);
  }
}

}  // namespace quarnel
