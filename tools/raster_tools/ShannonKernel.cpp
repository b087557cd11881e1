#include "tools/raster_tools/ShannonKernel.h"

#include <algorithm>
#include <cmath>

#include "common/ErrorHandling.h"

namespace quarnel {
namespace {
// Counts up to this size come from the table; larger windows compute.
constexpr int64_t kTableLimit = int64_t{1} << 20;
}  // namespace

ShannonKernel::ShannonKernel(std::vector<host::engine::RowRun> runs) : runs_(std::move(runs)) {
  int64_t cells = 0;
  for (const auto& run : runs_) cells += run.i1 - run.i0 + 1;
  nLogN_.resize(static_cast<size_t>(std::min(cells, kTableLimit) + 1));
  for (size_t n = 1; n < nLogN_.size(); ++n) nLogN_[n] = static_cast<double>(n) * std::log(static_cast<double>(n));
}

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
  for (int32_t x = 0; x < width_; ++x) held[x] = valid[x] && !std::isnan(values[x]) ? ClassOf(values[x]) : -1;
}

double ShannonKernel::NLogN(int64_t n) const {
  if (n < static_cast<int64_t>(nLogN_.size())) return nLogN_[static_cast<size_t>(n)];
  return static_cast<double>(n) * std::log(static_cast<double>(n));
}

void ShannonKernel::Add(int32_t cls) {
  const int64_t n = counts_[static_cast<size_t>(cls)]++;
  if (n == 0) ++distinct_;
  sum_ += NLogN(n + 1) - NLogN(n);
  ++counted_;
}

void ShannonKernel::Remove(int32_t cls) {
  const int64_t n = counts_[static_cast<size_t>(cls)]--;
  if (n == 1) --distinct_;
  sum_ += NLogN(n - 1) - NLogN(n);
  --counted_;
}

double ShannonKernel::Index() const {
  if (distinct_ <= 1) return 0;
  const double n = static_cast<double>(counted_);
  return std::max(0.0, std::log(n) - sum_ / n);
}

void ShannonKernel::ComputeRow(const std::vector<int32_t>& slotOfRun, const uint8_t* blocked, float* out) {
  // The window function of the tool, one output row at a time.
  try {
    (void)blocked;
    const int32_t w = width_;
    // Each row's histogram starts from nothing, so rounding in the carried sum
    // never outlives a row.
    counted_ = distinct_ = 0;
    sum_ = 0;
    auto rowOf = [&](size_t k) { return &classes_[static_cast<size_t>(slotOfRun[k]) * w]; };
    for (size_t k = 0; k < runs_.size(); ++k) {
      if (slotOfRun[k] < 0) continue;
      const int32_t* row = rowOf(k);
      for (int32_t c = std::max(0, runs_[k].i0); c <= std::min(w - 1, runs_[k].i1); ++c)
        if (row[c] >= 0) Add(row[c]);
    }
    out[0] = static_cast<float>(Index());
    for (int32_t x = 1; x < w; ++x) {
      for (size_t k = 0; k < runs_.size(); ++k) {
        if (slotOfRun[k] < 0) continue;
        const int32_t* row = rowOf(k);
        const int32_t leaving = x - 1 + runs_[k].i0, entering = x + runs_[k].i1;
        if (leaving >= 0 && leaving < w && row[leaving] >= 0) Remove(row[leaving]);
        if (entering >= 0 && entering < w && row[entering] >= 0) Add(row[entering]);
      }
      out[x] = static_cast<float>(Index());
    }
    // Empty the histogram through the last window's cells: a raster of many
    // distinct values must not pay for all of them on every row.
    for (size_t k = 0; k < runs_.size(); ++k) {
      if (slotOfRun[k] < 0) continue;
      const int32_t* row = rowOf(k);
      for (int32_t c = std::max(0, w - 1 + runs_[k].i0); c <= std::min(w - 1, w - 1 + runs_[k].i1); ++c)
        if (row[c] >= 0) counts_[static_cast<size_t>(row[c])] = 0;
    }
  } catch (...) {
    HandleProcedureError(false, "CalcShannonFromArray2", "Quarn_Functions");
  }
}

}  // namespace quarnel
