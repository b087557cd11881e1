#include "tools/dova_zezars/LandFacetKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

BinIndex::BinIndex(const DoubleMatrix& bins) : bins_(bins) {
  const int64_t n = bins.Columns / 2;
  axes_.resize(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    Axis& axis = axes_[static_cast<size_t>(j)];
    std::vector<int32_t> order(static_cast<size_t>(bins.Rows));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return bins.At(a, 2 * j) < bins.At(b, 2 * j); });
    double widest = 0, largest = 0;
    for (int32_t e : order) {
      const double lower = bins.At(e, 2 * j), upper = bins.At(e, 2 * j + 1);
      axis.lower.push_back(lower);
      axis.points.push_back(e);
      widest = std::max(widest, upper - lower);
      largest = std::max({largest, std::fabs(lower), std::fabs(upper)});
    }
    // A candidate has lower <= x <= upper, so x - lower <= upper - lower;
    // the margin covers the rounding of both differences.
    axis.reach = widest + 1e-9 * (widest + largest);
  }
}

bool BinIndex::Contains(const double* x) const {
  const size_t n = axes_.size();
  if (bins_.Rows == 0) return false;
  for (size_t j = 0; j < n; ++j)
    if (std::isnan(x[j])) return false;
  if (n == 0) return true;
  // The axis with the fewest points whose lower bound lies in
  // [x - reach, x].
  size_t best = 0;
  std::ptrdiff_t bestFirst = 0, bestLast = -1, bestCount = std::numeric_limits<std::ptrdiff_t>::max();
  for (size_t j = 0; j < n; ++j) {
    const Axis& axis = axes_[j];
    const auto first = std::lower_bound(axis.lower.begin(), axis.lower.end(), x[j] - axis.reach);
    const auto last = std::upper_bound(first, axis.lower.end(), x[j]);
    const std::ptrdiff_t count = last - first;
    if (count < bestCount) {
      best = j;
      bestCount = count;
      bestFirst = first - axis.lower.begin();
      bestLast = last - axis.lower.begin();
      if (count == 0) return false;
    }
  }
  const Axis& axis = axes_[best];
  for (std::ptrdiff_t i = bestFirst; i < bestLast; ++i)
    if (InBin(x, bins_.Row(axis.points[static_cast<size_t>(i)]), n)) return true;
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

bool FuzzyMembership::Calc(const double* x, FuzzyValues& out) {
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
      const double u = exponent_ == 1.0 ? ratio : std::pow(ratio, exponent_);
      out.Memberships[c] = u;
      total += u;
    }
  }
  for (size_t c = 0; c < k; ++c) {
    out.Memberships[c] /= total;
    sorted_[c] = out.Memberships[c];
    ids_[c] = static_cast<double>(c + 1);
  }
  SortDoubleAscendingWithDoubles(sorted_, ids_, 0, static_cast<int64_t>(k) - 1);
  out.Highest = static_cast<int32_t>(ids_[k - 1]);
  out.Second = static_cast<int32_t>(ids_[k - 2]);
  out.ConfusionIndex = sorted_[k - 2] / sorted_[k - 1];
  return true;
}

bool CalcFuzzyValues(const std::vector<double>& x, const DoubleMatrix& centroids, const DoubleMatrix& params,
                     double phi, FuzzyValues& out) {
  FuzzyMembership membership(centroids, params, phi);
  return membership.Calc(x.data(), out);
}

}  // namespace quarnel
