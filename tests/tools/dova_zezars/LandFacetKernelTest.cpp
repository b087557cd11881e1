// The per-cell kernel: the bin test with its inclusive bounds and its index
// against the plain test, and the membership rule against worked examples
// and against e1071::cmeans on a fixed random table.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/QuickSort.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/dova_zezars/LandFacetKernel.h"

namespace quarnel {
namespace {

DoubleMatrix Matrix(int64_t rows, int64_t columns, std::vector<double> values) {
  return DoubleMatrix{rows, columns, std::move(values)};
}

TEST(CheckInBins, BoundsAreInclusiveAndEveryPointIsTried) {
  // Points (0, 0), (10, 10), (20, 5) with widths 1 and 2.
  const DoubleMatrix bins = MakeBins(Matrix(3, 2, {0, 0, 10, 10, 20, 5}), {1, 2});
  EXPECT_EQ(bins.Values, (std::vector<double>{-1, 1, -2, 2, 9, 11, 8, 12, 19, 21, 3, 7}));
  struct Case {
    std::vector<double> x;
    bool inside;
  } cases[] = {
      {{-1, 2}, true},                                  // both lower and upper bound
      {{1, -2}, true},                                  // the other corners
      {{1.5, 0}, false},                                // beyond the first point's width
      {{20, 6}, true},                                  // only the third point holds it
      {{10, 5}, false},                                 // each variable in some bin, never both in one
      {{21, 7}, true},         {{NAN, 0}, false},       // not a number lies in no bin
      {{0, NAN}, false},       {{INFINITY, 5}, false},  // beyond every bin, either way
      {{0, -INFINITY}, false},
  };
  const BinIndex index(bins);
  for (const auto& c : cases) {
    EXPECT_EQ(CheckInBins(c.x, bins), c.inside) << c.x[0] << ", " << c.x[1];
    EXPECT_EQ(index.Contains(c.x.data()), c.inside) << c.x[0] << ", " << c.x[1];
  }
  const DoubleMatrix none = MakeBins(Matrix(0, 2, {}), {1, 2});
  const std::vector<double> origin{0, 0};
  EXPECT_FALSE(CheckInBins(origin, none));
  EXPECT_FALSE(BinIndex(none).Contains(origin.data()));
}

TEST(CheckInBins, TheIndexAgreesWithThePlainTestOnEveryCell) {
  // Values on a lattice, so that many cells fall exactly on bounds: a coarse
  // one whose bounds each get a slab of their own, and a fine one with more
  // bounds than slabs, where a slab's points are only candidates.
  struct Case {
    const char* what;
    int points, steps;
    double step;
    std::vector<double> widths;
  } cases[] = {
      {"a slab a bound", 300, 40, 0.25, {0.75, 1.5, 0.1}},
      {"bounds share slabs", 1500, 4000, 0.0025, {0.75, 1.5, 0.1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> lattice(-c.steps, c.steps);
    const int n = 3;
    std::vector<double> eval;
    for (int i = 0; i < c.points * n; ++i) eval.push_back(lattice(random) * c.step);
    const DoubleMatrix bins = MakeBins(Matrix(c.points, n, eval), c.widths);
    const BinIndex index(bins);
    int inside = 0;
    for (int cell = 0; cell < 20000; ++cell) {
      std::vector<double> x{lattice(random) * c.step, lattice(random) * c.step, lattice(random) * c.step / 5};
      const bool expected = CheckInBins(x, bins);
      ASSERT_EQ(index.Contains(x.data()), expected) << x[0] << ", " << x[1] << ", " << x[2];
      inside += expected;
    }
    EXPECT_GT(inside, 500);  // both answers are exercised
    EXPECT_LT(inside, 19500);
  }
}

TEST(CalcFuzzyValues, WorkedExamplesToTheLastDigit) {
  struct Case {
    const char* what;
    std::vector<double> x;          // raw cell
    std::vector<double> params;     // mean, sd per variable
    std::vector<double> centroids;  // K x N
    double phi;
    std::vector<double> memberships;
    int highest, second;
    double confusion;
  } cases[] = {
      {"phi 2", {0, 0}, {0, 1, 0, 1}, {1, 0, 2, 0}, 2, {0.8, 0.2}, 1, 2, 0.25},
      {"phi 1.5", {0, 0}, {0, 1, 0, 1}, {1, 0, 2, 0}, 1.5, {16.0 / 17, 1.0 / 17}, 1, 2, 0.0625},
      {"standardised", {12, 7}, {10, 2, 7, 4}, {2, 0, 3, 0}, 2, {0.8, 0.2}, 1, 2, 0.25},
      {"two equal", {0, 0}, {0, 1, 0, 1}, {1, 0, -1, 0}, 2, {0.5, 0.5}, 1, 2, 1},
      {"three equal", {0, 0}, {0, 1, 0, 1}, {1, 0, -1, 0, 0, 1}, 2, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1, 2, 1},
      {"four equal", {0, 0}, {0, 1, 0, 1}, {1, 0, -1, 0, 0, 1, 0, -1}, 2, {0.25, 0.25, 0.25, 0.25}, 2, 1, 1},
      {"on a centroid", {1, 0}, {0, 1, 0, 1}, {2, 0, 1, 0}, 2, {0, 1}, 2, 1, 0},
      {"on two coinciding", {1, 0}, {0, 1, 0, 1}, {1, 0, 5, 0, 1, 0}, 1.3, {0.5, 0, 0.5}, 1, 3, 1},
      // d = 1 and 4: (1/4)^(1/0.001) underflows, the nearest keeps 1.
      {"phi near 1", {0, 0}, {0, 1, 0, 1}, {1, 0, 2, 0}, 1.001, {1, 0}, 1, 2, 0},
  };
  for (const auto& c : cases) {
    const int64_t n = static_cast<int64_t>(c.x.size());
    const int64_t k = static_cast<int64_t>(c.centroids.size()) / n;
    FuzzyValues out;
    ASSERT_TRUE(CalcFuzzyValues(c.x, Matrix(k, n, c.centroids), Matrix(n, 2, c.params), c.phi, out)) << c.what;
    ASSERT_EQ(out.Memberships.size(), c.memberships.size()) << c.what;
    for (size_t i = 0; i < c.memberships.size(); ++i) EXPECT_DOUBLE_EQ(out.Memberships[i], c.memberships[i]) << c.what;
    EXPECT_EQ(out.Highest, c.highest) << c.what;
    EXPECT_EQ(out.Second, c.second) << c.what;
    EXPECT_DOUBLE_EQ(out.ConfusionIndex, c.confusion) << c.what;
  }
}

std::vector<std::vector<double>> ReadCsv(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

DoubleMatrix Flatten(const std::vector<std::vector<double>>& rows) {
  DoubleMatrix m{static_cast<int64_t>(rows.size()), static_cast<int64_t>(rows.at(0).size()), {}};
  for (const auto& r : rows) m.Values.insert(m.Values.end(), r.begin(), r.end());
  return m;
}

TEST(CalcFuzzyValues, EqualsCmeansMembershipsOnEveryRow) {
  if (!fixtures::HaveProgram("Rscript")) GTEST_SKIP() << "Rscript is not installed";
  for (const auto& [k, m] : std::vector<std::pair<int, double>>{{4, 1.6}, {6, 2.5}, {3, 1.15}}) {
    fixtures::TempDir dir;
    const auto made = fixtures::RunCommand("Rscript --vanilla " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/tools/dova_zezars/fuzzy_reference.R " + dir.path() + " " +
                                           std::to_string(k) + " " + std::to_string(m) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const DoubleMatrix centres = Flatten(ReadCsv(dir / "centers.csv"));
    const DoubleMatrix params = Flatten(ReadCsv(dir / "params.csv"));
    const auto rows = ReadCsv(dir / "rows.csv");
    const auto expected = ReadCsv(dir / "membership.csv");
    ASSERT_EQ(centres.Rows, k);
    ASSERT_EQ(rows.size(), expected.size());
    FuzzyMembership rule(centres, params, m);
    FuzzyValues out;
    double worst = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_TRUE(rule.Calc(rows[i].data(), out));
      for (int c = 0; c < k; ++c) worst = std::max(worst, std::fabs(out.Memberships[c] - expected[i][c]));
      int best = 0;
      for (int c = 1; c < k; ++c)
        if (expected[i][c] > expected[i][best]) best = c;
      EXPECT_EQ(out.Highest, best + 1) << "row " << i;
    }
    EXPECT_LE(worst, 1e-12) << "k " << k << ", m " << m;
  }
}

// The two best clusters and the confusion index as the library's quicksort
// orders the memberships, ties included: cells on the midpoints between
// centroids, on a centroid shared by two, and at random.
TEST(CalcFuzzyValues, BestTwoAreThoseTheQuicksortGives) {
  // Centroids 1 and 4 coincide; 2 and 3 lie symmetric about the origin.
  const DoubleMatrix centres = Matrix(5, 2, {0, 0, 1, 0, -1, 0, 0, 0, 3, 3});
  const DoubleMatrix params = Matrix(2, 2, {0, 1, 0, 1});
  std::vector<std::vector<double>> cells = {{0, 0}, {0.5, 0}, {-0.5, 0}, {0, 5}, {0, -5}, {1.5, 1.5}, {1, 0},
                                            {2, 2}, {0, 1},   {0, -1},   {3, 3}, {3, 0},  {-3, 0},    {1e-300, 0}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(-4, 4);
  for (int i = 0; i < 2000; ++i) cells.push_back({at(random), at(random)});
  for (const double phi : {1.3, 2.0, 3.5}) {
    FuzzyMembership rule(centres, params, phi);
    FuzzyValues out;
    for (const auto& x : cells) {
      ASSERT_TRUE(rule.Calc(x.data(), out));
      std::vector<double> sorted = out.Memberships, ids;
      for (size_t c = 0; c < sorted.size(); ++c) ids.push_back(static_cast<double>(c + 1));
      SortDoubleAscendingWithDoubles(sorted, ids, 0, static_cast<int64_t>(sorted.size()) - 1);
      const size_t k = sorted.size();
      EXPECT_EQ(out.Highest, static_cast<int32_t>(ids[k - 1])) << x[0] << ", " << x[1] << " phi " << phi;
      EXPECT_EQ(out.Second, static_cast<int32_t>(ids[k - 2])) << x[0] << ", " << x[1] << " phi " << phi;
      EXPECT_EQ(out.ConfusionIndex, sorted[k - 2] / sorted[k - 1]) << x[0] << ", " << x[1];
    }
  }
}

}  // namespace
}  // namespace quarnel
