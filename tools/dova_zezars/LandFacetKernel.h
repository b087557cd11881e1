#pragma once
// The per-cell kernel of the land-facet classification: whether a cell lies
// in the bin of at least one evaluation point of the cluster analysis, and
// its fuzzy c-means memberships to the cluster centroids.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

// A 0-based matrix of doubles kept row after row.
struct DoubleMatrix {
  int64_t Rows = 0;
  int64_t Columns = 0;
  std::vector<double> Values;

  double At(int64_t row, int64_t column) const { return Values[static_cast<size_t>(row * Columns + column)]; }
  const double* Row(int64_t row) const { return Values.data() + row * Columns; }
};

// The bins of the evaluation points: for point e and variable j, column 2j
// holds the lower bound E(e, j) - w(j) and column 2j + 1 the upper bound
// E(e, j) + w(j); the width is not halved. Both bounds are inclusive.
DoubleMatrix MakeBins(const DoubleMatrix& evalPoints, const std::vector<double>& binWidths);

// The plain test: true when x lies inside the bins of some evaluation
// point. A value that is not a number lies in no bin.
bool CheckInBins(const std::vector<double>& x, const DoubleMatrix& bins);

// The same answer as CheckInBins without visiting every point for every
// cell. Each variable's axis is cut into equal slabs, and each slab keeps
// the set of points (one bit a point) whose bin reaches into it; a cell's
// candidates are the points in the sets of its slab on every axis, and each
// candidate is tested with the exact bounds. Safe to share between threads.
class BinIndex {
 public:
  explicit BinIndex(const DoubleMatrix& bins);
  bool Contains(const double* x) const;

 private:
  struct Axis {
    double origin = 0, scale = 0;  // slab k holds origin + [k, k + 1) / scale; the first and last are open
    size_t slabs = 1;
    std::vector<uint64_t> sets;  // the points of slab k: words [k * words_, (k + 1) * words_)
    size_t SlabOf(double value) const;
  };
  DoubleMatrix bins_;
  size_t words_ = 0;
  std::vector<Axis> axes_;
};

// What the membership rule gives one cell.
struct FuzzyValues {
  std::vector<double> Memberships;  // cluster 1..K in cluster order
  int32_t Highest = 0;              // cluster number from 1
  int32_t Second = 0;
  double ConfusionIndex = 0;  // second-highest membership / highest
};

// The fuzzy c-means membership of x: each variable standardised by
// params (row j: mean, standard deviation), squared Euclidean distances
// d(k) to the centroids (row k: cluster k + 1), u(k) = d(k)^(-1/(phi - 1))
// normalised to sum 1. A cell on a centroid belongs to it alone (or shares
// 1 equally with centroids that coincide with it). The ratios are taken to
// the nearest centroid, so a phi close to 1 neither overflows nor loses
// every membership to underflow. Ties between the two best are broken by
// the library's quicksort, as the classification has always done.
//
// The caller guarantees phi > 1, at least two centroids, positive standard
// deviations and matching sizes; the run refuses anything else before it
// starts. Returns false when a distance is not finite (a value beyond the
// range of doubles), leaving `out` unspecified.
class FuzzyMembership {
 public:
  FuzzyMembership(const DoubleMatrix& centroids, const DoubleMatrix& params, double phi);
  bool Calc(const double* x, FuzzyValues& out) { return Distances(x) && (Memberships(out), true); }
  // Calc in two halves, for a caller that needs the memberships of some
  // cells only but must know of every cell whether a distance overflows:
  // the squared distances of x (false when one is not finite), and the
  // memberships from the last distances found.
  bool Distances(const double* x);
  void Memberships(FuzzyValues& out);
  int64_t ClusterCount() const { return centroids_.Rows; }

 private:
  DoubleMatrix centroids_;
  DoubleMatrix params_;
  double exponent_;
  std::vector<double> z_, d_, sorted_, ids_;
  double nearest_ = 0;
};

bool CalcFuzzyValues(const std::vector<double>& x, const DoubleMatrix& centroids, const DoubleMatrix& params,
                     double phi, FuzzyValues& out);

}  // namespace quarnel
