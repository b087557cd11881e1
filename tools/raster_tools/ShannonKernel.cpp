#include "tools/raster_tools/ShannonKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"

namespace quarnel {
namespace {
// Counts up to this size come from the table; larger windows compute.
constexpr int64_t kTableLimit = int64_t{1} << 20;
}  // namespace

ShannonKernel::ShannonKernel(std::vector<host::engine::RowRun> runs) : runs_(std::move(runs)) {
  int64_t cells = 0;
  for (const auto& run : runs_) cells += run.i1 - run.i0 + 1;
  growth_.resize(static_cast<size_t>(std::min(cells, kTableLimit) + 1));
  for (size_t n = 0; n < growth_.size(); ++n)
    growth_[n] = NLogN(static_cast<int64_t>(n) + 1) - NLogN(static_cast<int64_t>(n));
  withinTables_ = cells < static_cast<int64_t>(growth_.size());
  logOf_.resize(growth_.size());
  for (size_t n = 0; n < logOf_.size(); ++n) logOf_[n] = std::log(static_cast<double>(n));
}

void ShannonKernel::Reserve(int32_t slots, int32_t width, int32_t workers) {
  width_ = width;
  classes_.assign(static_cast<size_t>(slots) * width, -1);
  windows_.assign(static_cast<size_t>(std::max(1, workers)), Window{});
}

void ShannonKernel::Prepare() {
  // The rows of a batch hold no class met after this; every count is 0.
  classesOfBatch_ = classOf_.size();
  for (auto& window : windows_)
    if (window.counts.size() < std::max(classOf_.size(), kShannonCountsAtLeast))
      window.counts.resize(std::max(classOf_.size(), kShannonCountsAtLeast), 0);
}

int32_t ShannonKernel::ClassOf(double value) {
  if (value == 0) value = 0;  // -0 and 0 are one value
  auto [it, added] = classOf_.try_emplace(value, static_cast<int32_t>(classOf_.size()));
  return it->second;
}

void ShannonKernel::TakeRow(int32_t slot, const double* values, const uint8_t* valid) {
  int32_t* held = &classes_[static_cast<size_t>(slot) * width_];
  // Neighbouring cells mostly share a value, or alternate between two: a
  // look-up only for a value that is neither of the last two met.
  double last = std::numeric_limits<double>::quiet_NaN(), before = last;
  int32_t lastClass = -1, beforeClass = -1;
  for (int32_t x = 0; x < width_; ++x) {
    if (!valid[x] || std::isnan(values[x])) {
      held[x] = -1;
      continue;
    }
    if (values[x] != last) {
      std::swap(last, before);
      std::swap(lastClass, beforeClass);
      if (values[x] != last) {
        last = values[x];
        lastClass = ClassOf(last);
      }
    }
    held[x] = lastClass;
  }
}

template <bool kWithinTables>
void ShannonKernel::ComputeCells(Window& window, const std::vector<const int32_t*>& rows, double* out) const {
  const int32_t w = width_;
  const size_t k1 = runs_.size();
  // The running state lives in locals while the row is computed, without a
  // store and a load between one step and the next. Where no count can pass
  // the tables (every window but those of huge circles) they are read
  // without a check.
  int32_t* counts = window.counts.data();
  ShannonSums<kWithinTables> sums{{growth_.data(), logOf_.data(), static_cast<int64_t>(growth_.size())}};
  const auto add = [&](int32_t cls) { sums.Added(counts[cls]++); };
  const auto remove = [&](int32_t cls) { sums.Removed(--counts[cls]); };
  for (size_t k = 0; k < k1; ++k) {
    if (!rows[k]) continue;
    for (int32_t c = std::max(0, runs_[k].i0); c <= std::min(w - 1, runs_[k].i1); ++c)
      if (rows[k][c] >= 0) add(rows[k][c]);
  }
  out[0] = sums.Index();
  // Columns where every run's leaving and entering cell lie in the raster.
  int32_t reach = 0;
  for (const auto& run : runs_) reach = std::max({reach, -run.i0, run.i1});
  const int32_t inner0 = std::max(1, reach + 1), inner1 = w - 1 - reach;
  auto slideChecked = [&](int32_t x) {
    for (size_t k = 0; k < k1; ++k) {
      const int32_t* row = rows[k];
      if (!row) continue;
      const int32_t leaving = x - 1 + runs_[k].i0, entering = x + runs_[k].i1;
      if (leaving >= 0 && leaving < w && row[leaving] >= 0) remove(row[leaving]);
      if (entering >= 0 && entering < w && row[entering] >= 0) add(row[entering]);
    }
  };
  int32_t x = 1;
  for (; x < w && x < inner0; ++x) {
    slideChecked(x);
    out[x] = sums.Index();
  }
  if (x <= inner1) {
    // The runs whose row lies in the raster, in their order.
    auto& inside = window.inside;
    inside.clear();
    for (size_t k = 0; k < k1; ++k)
      if (rows[k]) inside.push_back({rows[k], runs_[k].i0 - 1, runs_[k].i1});
    SlideInnerColumns(inside, x, inner1, counts, classesOfBatch_, sums, window.slide, out);
    x = inner1 + 1;
  }
  for (; x < w; ++x) {
    slideChecked(x);
    out[x] = sums.Index();
  }
  // Empty the histogram through the last window's cells: a raster of many
  // distinct values must not pay for all of them on every row.
  for (size_t k = 0; k < k1; ++k) {
    if (!rows[k]) continue;
    for (int32_t c = std::max(0, w - 1 + runs_[k].i0); c <= std::min(w - 1, w - 1 + runs_[k].i1); ++c)
      if (rows[k][c] >= 0) counts[rows[k][c]] = 0;
  }
}

void ShannonKernel::ComputeIndexes(int32_t worker, const std::vector<int32_t>& slotOfRun, double* out) {
  Window& window = windows_[static_cast<size_t>(worker)];
  std::vector<const int32_t*> rows(runs_.size(), nullptr);
  for (size_t k = 0; k < runs_.size(); ++k)
    if (slotOfRun[k] >= 0) rows[k] = &classes_[static_cast<size_t>(slotOfRun[k]) * width_];
  if (withinTables_)
    ComputeCells<true>(window, rows, out);
  else
    ComputeCells<false>(window, rows, out);
}

void ShannonKernel::ComputeRow(int32_t worker, const std::vector<int32_t>& slotOfRun, const uint8_t* blocked,
                               float* out) {
  (void)blocked;
  // The window function of the tool, one output row at a time.
  try {
    auto& indexes = windows_[static_cast<size_t>(worker)].indexes;
    indexes.resize(static_cast<size_t>(width_));
    ComputeIndexes(worker, slotOfRun, indexes.data());
    for (int32_t x = 0; x < width_; ++x) out[x] = static_cast<float>(indexes[static_cast<size_t>(x)]);
  } catch (...) {
    HandleProcedureError(false, "CalcShannonFromArray2", kRasterToolFile);
  }
}

}  // namespace quarnel
