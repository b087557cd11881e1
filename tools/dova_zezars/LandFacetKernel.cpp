#include "tools/dova_zezars/LandFacetKernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "common/QuickSort.h"

namespace quarnel {

DoubleMatrix MakeBins(const DoubleMatrix& evalPoints, const std::vector<double>& binWidths) {
  DoubleMatrix bins;
  bins.Rows = evalPoints.Rows;
  bins.Columns = 2 * static_cast<int64_t>(binWidths.size());
  bins.Values.resize(static_cast<size_t>(bins.Rows * bins.Columns));
  for (int64_t e = 0; e < bins.Rows; ++e)
    for (size_t j = 0; j < binWidths.size(); ++j) {
      const double value = evalPoints.At(e, static_cast<int64_t>(j));
      bins.Values[static_cast<size_t>(e * bins.Columns + 2 * j)] = value - binWidths[j];
      bins.Values[static_cast<size_t>(e * bins.Columns + 2 * j + 1)] = value + binWidths[j];
    }
  return bins;
}

namespace {

bool InBin(const double* x, const double* bin, size_t n) {
  for (size_t j = 0; j < n; ++j)
    if (!(x[j] >= bin[2 * j] && x[j] <= bin[2 * j + 1])) return false;
  return true;
}

}  // namespace

bool CheckInBins(const std::vector<double>& x, const DoubleMatrix& bins) {
  for (int64_t e = 0; e < bins.Rows; ++e)
    if (InBin(x.data(), bins.Row(e), x.size())) return true;
  return false;
}

namespace {
// Slabs an axis at the most, and the memory all the axes' sets may take.
constexpr size_t kMostSlabs = 1024;
constexpr size_t kSetBytes = size_t{64} << 20;
}  // namespace

size_t BinIndex::Axis::SlabOf(double value) const {
  if (slabs == 1) return 0;
  // Monotone in the value, whatever the rounding: a cell's slab lies
  // between the slabs of the bounds of any bin that holds it.
  const double at = std::floor((value - origin) * scale);
  return static_cast<size_t>(std::clamp(at, 0.0, static_cast<double>(slabs - 1)));
}

BinIndex::BinIndex(const DoubleMatrix& bins) : bins_(bins) {
  const size_t points = static_cast<size_t>(bins.Rows), n = static_cast<size_t>(bins.Columns / 2);
  words_ = (points + 63) / 64;
  axes_.resize(n);
  const size_t slabBytes = std::max<size_t>(1, n * words_ * sizeof(uint64_t));
  const size_t mostSlabs = std::clamp<size_t>(kSetBytes / slabBytes, 16, kMostSlabs);
  for (size_t j = 0; j < n; ++j) {
    Axis& axis = axes_[j];
    // Equal slabs from the lowest finite bound to the highest: all bins of
    // a variable have one width, so each slab meets alike numbers of bins.
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (size_t e = 0; e < points; ++e)
      for (const double bound : {bins.At(static_cast<int64_t>(e), static_cast<int64_t>(2 * j)),
                                 bins.At(static_cast<int64_t>(e), static_cast<int64_t>(2 * j + 1))})
        if (std::isfinite(bound)) {
          lowest = std::min(lowest, bound);
          highest = std::max(highest, bound);
        }
    axis.slabs = highest > lowest ? mostSlabs : 1;
    axis.origin = axis.slabs > 1 ? lowest : 0;
    axis.scale = axis.slabs > 1 ? static_cast<double>(axis.slabs) / (highest - lowest) : 0;
    if (!std::isfinite(axis.scale)) {
      axis.slabs = 1;
      axis.origin = axis.scale = 0;
    }
    axis.sets.assign(axis.slabs * words_, 0);
    for (size_t e = 0; e < points; ++e) {
      const double lower = bins.At(static_cast<int64_t>(e), static_cast<int64_t>(2 * j));
      const double upper = bins.At(static_cast<int64_t>(e), static_cast<int64_t>(2 * j + 1));
      // A bin whose bounds are not numbers, or are the wrong way round,
      // holds no value.
      if (!(lower <= upper)) continue;
      for (size_t k = axis.SlabOf(lower); k <= axis.SlabOf(upper); ++k)
        axis.sets[k * words_ + e / 64] |= uint64_t{1} << (e % 64);
    }
  }
}

bool BinIndex::Contains(const double* x) const {
  const size_t n = axes_.size();
  if (bins_.Rows == 0) return false;
  for (size_t j = 0; j < n; ++j)
    if (std::isnan(x[j])) return false;
  if (n == 0) return true;
  constexpr size_t kInline = 32;
  const uint64_t* inlineSets[kInline];
  std::vector<const uint64_t*> moreSets;
  const uint64_t** sets = inlineSets;
  if (n > kInline) {
    moreSets.resize(n);
    sets = moreSets.data();
  }
  for (size_t j = 0; j < n; ++j) sets[j] = axes_[j].sets.data() + axes_[j].SlabOf(x[j]) * words_;
  for (size_t w = 0; w < words_; ++w) {
    uint64_t candidates = sets[0][w];
    for (size_t j = 1; j < n && candidates; ++j) candidates &= sets[j][w];
    for (; candidates; candidates &= candidates - 1) {
      const size_t e = w * 64 + static_cast<size_t>(std::countr_zero(candidates));
      if (InBin(x, bins_.Row(static_cast<int64_t>(e)), n)) return true;
    }
  }
  return false;
}

FuzzyMembership::FuzzyMembership(const DoubleMatrix& centroids, const DoubleMatrix& params, double phi)
    : centroids_(centroids),
      params_(params),
      exponent_(1.0 / (phi - 1.0)),
      z_(static_cast<size_t>(centroids.Columns)),
      d_(static_cast<size_t>(centroids.Rows)),
      sorted_(static_cast<size_t>(centroids.Rows)),
      ids_(static_cast<size_t>(centroids.Rows)) {}

bool FuzzyMembership::Distances(const double* x) {
  const size_t n = z_.size(), k = d_.size();
  for (size_t j = 0; j < n; ++j)
    z_[j] = (x[j] - params_.At(static_cast<int64_t>(j), 0)) / params_.At(static_cast<int64_t>(j), 1);
  double nearest = std::numeric_limits<double>::infinity();
  for (size_t c = 0; c < k; ++c) {
    const double* centre = centroids_.Row(static_cast<int64_t>(c));
    double sum = 0;
    for (size_t j = 0; j < n; ++j) {
      const double delta = centre[j] - z_[j];
      sum += delta * delta;
    }
    if (!std::isfinite(sum)) return false;
    d_[c] = sum;
    nearest = std::min(nearest, sum);
  }
  nearest_ = nearest;
  return true;
}

void FuzzyMembership::Memberships(FuzzyValues& out) {
  const size_t k = d_.size();
  const double nearest = nearest_;
  out.Memberships.resize(k);
  double total = 0;
  if (nearest == 0) {
    // On a centroid: the zero distances share the membership.
    for (size_t c = 0; c < k; ++c) {
      out.Memberships[c] = d_[c] == 0 ? 1.0 : 0.0;
      total += out.Memberships[c];
    }
  } else {
    // (d_min / d(k))^(1 / (phi - 1)) lies in (0, 1] and is 1 for the
    // nearest centroid, so the sum lies in [1, K].
    for (size_t c = 0; c < k; ++c) {
      const double ratio = nearest / d_[c];
      // (pow(1, y) is 1 exactly: the nearest centroid's term needs no call.)
      const double u = exponent_ == 1.0 || ratio == 1.0 ? ratio : std::pow(ratio, exponent_);
      out.Memberships[c] = u;
      total += u;
    }
  }
  for (size_t c = 0; c < k; ++c) out.Memberships[c] /= total;
  // The two best memberships, each held by one centroid alone, are where any
  // sort puts them; only a tie leaves the order to the quicksort.
  size_t best = 0;
  for (size_t c = 1; c < k; ++c)
    if (out.Memberships[c] > out.Memberships[best]) best = c;
  size_t second = best == 0 ? 1 : 0;
  for (size_t c = 0; c < k; ++c)
    if (c != best && out.Memberships[c] > out.Memberships[second]) second = c;
  const double top = out.Memberships[best], next = out.Memberships[second];
  bool tied = !(top > next);
  for (size_t c = 0; c < k && !tied; ++c) tied = c != second && c != best && out.Memberships[c] == next;
  if (!tied) {
    out.Highest = static_cast<int32_t>(best + 1);
    out.Second = static_cast<int32_t>(second + 1);
    out.ConfusionIndex = next / top;
    return;
  }
  for (size_t c = 0; c < k; ++c) {
    sorted_[c] = out.Memberships[c];
    ids_[c] = static_cast<double>(c + 1);
  }
  SortDoubleAscendingWithDoubles(sorted_, ids_, 0, static_cast<int64_t>(k) - 1);
  out.Highest = static_cast<int32_t>(ids_[k - 1]);
  out.Second = static_cast<int32_t>(ids_[k - 2]);
  out.ConfusionIndex = sorted_[k - 2] / sorted_[k - 1];
}

bool CalcFuzzyValues(const std::vector<double>& x, const DoubleMatrix& centroids, const DoubleMatrix& params,
                     double phi, FuzzyValues& out) {
  FuzzyMembership membership(centroids, params, phi);
  return membership.Calc(x.data(), out);
}

}  // namespace quarnel
