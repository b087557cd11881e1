#include "tools/raster_tools/ShannonKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"

namespace quarnel {
namespace {
// Counts up to this size come from the table; larger windows compute.
constexpr int64_t kTableLimit = int64_t{1} << 20;

double NLogN(int64_t n) { return n > 0 ? static_cast<double>(n) * std::log(static_cast<double>(n)) : 0.0; }
}  // namespace

ShannonKernel::ShannonKernel(std::vector<host::engine::RowRun> runs) : runs_(std::move(runs)) {
  int64_t cells = 0;
  for (const auto& run : runs_) cells += run.i1 - run.i0 + 1;
  growth_.resize(static_cast<size_t>(std::min(cells, kTableLimit) + 1));
  for (size_t n = 0; n < growth_.size(); ++n)
    growth_[n] = NLogN(static_cast<int64_t>(n) + 1) - NLogN(static_cast<int64_t>(n));
}

double ShannonKernel::GrowthBeyondTable(int64_t n) { return NLogN(n + 1) - NLogN(n); }

void ShannonKernel::Reserve(int32_t slots, int32_t width) {
  width_ = width;
  classes_.assign(static_cast<size_t>(slots) * width, -1);
}

int32_t ShannonKernel::ClassOf(double value) {
  if (value == 0) value = 0;  // -0 and 0 are one value
  auto [it, added] = classOf_.try_emplace(value, static_cast<int32_t>(classOf_.size()));
  if (added) counts_.push_back(0);
  return it->second;
}

void ShannonKernel::TakeRow(int32_t slot, const double* values, const uint8_t* valid) {
  int32_t* held = &classes_[static_cast<size_t>(slot) * width_];
  // Neighbouring cells mostly share a value: one look-up per run of equal cells.
  double last = std::numeric_limits<double>::quiet_NaN();
  int32_t lastClass = -1;
  for (int32_t x = 0; x < width_; ++x) {
    if (!valid[x] || std::isnan(values[x])) {
      held[x] = -1;
      continue;
    }
    if (values[x] != last) {
      last = values[x];
      lastClass = ClassOf(last);
    }
    held[x] = lastClass;
  }
}

double ShannonKernel::Index() const {
  if (distinct_ <= 1) return 0;
  const double n = static_cast<double>(counted_);
  return std::max(0.0, std::log(n) - sum_ / n);
}

void ShannonKernel::ComputeCells(const std::vector<const int32_t*>& rows, float* out) {
  const int32_t w = width_;
  const size_t k1 = runs_.size();
  // Each row's histogram starts from nothing, so rounding in the carried sum
  // never outlives a row.
  counted_ = distinct_ = 0;
  sum_ = 0;
  for (size_t k = 0; k < k1; ++k) {
    if (!rows[k]) continue;
    for (int32_t c = std::max(0, runs_[k].i0); c <= std::min(w - 1, runs_[k].i1); ++c)
      if (rows[k][c] >= 0) Add(rows[k][c]);
  }
  out[0] = static_cast<float>(Index());
  // Columns where every run's leaving and entering cell lie in the raster.
  int32_t reach = 0;
  for (const auto& run : runs_) reach = std::max({reach, -run.i0, run.i1});
  const int32_t inner0 = std::max(1, reach + 1), inner1 = w - 1 - reach;
  auto slideChecked = [&](int32_t x) {
    for (size_t k = 0; k < k1; ++k) {
      const int32_t* row = rows[k];
      if (!row) continue;
      const int32_t leaving = x - 1 + runs_[k].i0, entering = x + runs_[k].i1;
      if (leaving >= 0 && leaving < w && row[leaving] >= 0) Remove(row[leaving]);
      if (entering >= 0 && entering < w && row[entering] >= 0) Add(row[entering]);
    }
  };
  int32_t x = 1;
  for (; x < w && x < inner0; ++x) {
    slideChecked(x);
    out[x] = static_cast<float>(Index());
  }
  for (; x <= inner1; ++x) {
    for (size_t k = 0; k < k1; ++k) {
      const int32_t* row = rows[k];
      if (!row) continue;
      const int32_t leaving = row[x - 1 + runs_[k].i0], entering = row[x + runs_[k].i1];
      if (leaving == entering) continue;  // the histogram does not change
      if (leaving >= 0) Remove(leaving);
      if (entering >= 0) Add(entering);
    }
    out[x] = static_cast<float>(Index());
  }
  for (; x < w; ++x) {
    slideChecked(x);
    out[x] = static_cast<float>(Index());
  }
  // Empty the histogram through the last window's cells: a raster of many
  // distinct values must not pay for all of them on every row.
  for (size_t k = 0; k < k1; ++k) {
    if (!rows[k]) continue;
    for (int32_t c = std::max(0, w - 1 + runs_[k].i0); c <= std::min(w - 1, w - 1 + runs_[k].i1); ++c)
      if (rows[k][c] >= 0) counts_[static_cast<size_t>(rows[k][c])] = 0;
  }
}

void ShannonKernel::ComputeRow(const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) {
  (void)blocked;
  // The window function of the tool, one output row at a time.
  try {
    std::vector<const int32_t*> rows(runs_.size(), nullptr);
    for (size_t k = 0; k < runs_.size(); ++k)
      if (slotOfRun[k] >= 0) rows[k] = &classes_[static_cast<size_t>(slotOfRun[k]) * width_];
    ComputeCells(rows, out);
  } catch (...) {
    HandleProcedureError(false, "CalcShannonFromArray2", kRasterToolFile);
  }
}

}  // namespace quarnel
