// Column sums, means, covariance, correlation and Spearman's rank correlation.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/os/Locale.h"
#include "stats/Matrix_kel.h"
#include "tests/stats/StatsTestSupport.h"

namespace {

using quarnel::DoubleGrid;
using quarnel::Matrix_kel;
using quarnel::MatrixPtr;
using statstest::ExpectGrid;
using statstest::M;

// Checks the column statistics and Spearman's rank correlation on grids whose rows are
// observations and whose columns are variables. The matrix pointers passed by reference are
// request and result in one: a non-null pointer asks for that statistic, and a null one may still
// be filled when another statistic depends on it. Spearman's coefficient goes through the same
// general function, applied to ranks, so a constant column fails there with the same reason. The
// ranks are also compared on random data with a direct implementation of their definition,
// RanksByTextKeys.
class StatMatrices : public statstest::WithDriver {
 protected:
  static MatrixPtr Want() { return std::make_shared<Matrix_kel>(); }
};

TEST_F(StatMatrices, WorkedExampleWithEveryStatistic) {
  const MatrixPtr data = M(DoubleGrid{{1, 2}, {2, 4}, {3, 7}});
  MatrixPtr sums = Want(), means = Want(), cov = Want(), corr = Want();
  std::string reason;
  EXPECT_TRUE(data->ReturnStatMatrices(reason, sums, means, cov, corr));
  EXPECT_EQ(reason, "Operation Successful");
  ExpectGrid(sums, DoubleGrid{{6, 13}});
  ExpectGrid(means, DoubleGrid{{2, 4.333333333333333}});
  // The divisor is n - 1: the deviations -1, 0, 1 and -7/3, -1/3, 8/3 have products summing to 5,
  // and 5 / 2 = 2.5.
  ExpectGrid(cov, DoubleGrid{{1, 2.5}, {2.5, 6.333333333333333}});
  // Covariance over the product of the standard deviations: 2.5 / sqrt(1 * 6.3333) = 0.9934.
  ExpectGrid(corr, DoubleGrid{{1, 0.9933992677987828}, {0.9933992677987828, 1}});
}

TEST_F(StatMatrices, OnlyWhatIsAskedForIsComputed) {
  const MatrixPtr data = M(DoubleGrid{{1, 2}, {2, 4}, {3, 7}});
  std::string reason;
  {
    MatrixPtr sums = Want(), means, cov, corr;
    EXPECT_TRUE(data->ReturnStatMatrices(reason, sums, means, cov, corr));
    ExpectGrid(sums, DoubleGrid{{6, 13}});
    EXPECT_FALSE(means);
    EXPECT_FALSE(cov);
  }
  {
    // Correlation needs the covariance, which needs the means, so both are handed back although
    // their pointers were null.
    MatrixPtr sums, means, cov, corr = Want();
    EXPECT_TRUE(data->ReturnStatMatrices(reason, sums, means, cov, corr));
    ExpectGrid(means, DoubleGrid{{2, 4.333333333333333}});
    ExpectGrid(cov, DoubleGrid{{1, 2.5}, {2.5, 6.333333333333333}});
  }
  {
    MatrixPtr sums, means, cov, corr;
    EXPECT_FALSE(data->ReturnStatMatrices(reason, sums, means, cov, corr));
    EXPECT_EQ(reason, "No Statistical Matrices Specified!");
    EXPECT_FALSE(sums);
  }
  EXPECT_EQ(Reports(), 0u);
}

// A variable with one value throughout has no correlation: the correlation
// is refused with a reason naming the column, whether or not its mean
// happens to round to the constant (49 ones average to 0.9999999999999999).
TEST_F(StatMatrices, ConstantVariableFailsWithAClearReason) {
  for (int32_t n : {4, 49}) {
    DoubleGrid x(n, 2);
    for (int32_t i = 0; i < n; ++i) {
      // Only the second column is constant, so the reason must name column 2, counted from 1.
      x(i, 0) = i * 0.5;
      x(i, 1) = 1;
    }
    MatrixPtr sums = Want(), means = Want(), cov = Want(), corr = Want();
    const MatrixPtr passedCorr = corr;
    std::string reason;
    EXPECT_FALSE(M(x)->ReturnStatMatrices(reason, sums, means, cov, corr)) << n;
    EXPECT_NE(reason.find("column 2"), std::string::npos) << reason;
    EXPECT_NE(reason.find("no variance"), std::string::npos) << reason;
    EXPECT_EQ(corr, passedCorr);  // not replaced
    // The covariance of a constant column exists, so it is delivered even though the call as a
    // whole returns false. Callers cannot take false to mean that no output changed.
    EXPECT_EQ(cov->Rows(), 2);
  }
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(StatMatrices, SingleRowCovarianceIsAReportedError) {
  MatrixPtr sums = Want(), means = Want(), cov = Want(), corr;
  const MatrixPtr passedCov = cov;
  std::string reason;
  // One row leaves a divisor of n - 1 = 0. Sums and means are finished before that and stay valid,
  // while the covariance pointer remains the one passed in.
  EXPECT_FALSE(M(DoubleGrid{{1, 2}})->ReturnStatMatrices(reason, sums, means, cov, corr));
  ExpectGrid(sums, DoubleGrid{{1, 2}});
  ExpectGrid(means, DoubleGrid{{1, 2}});
  EXPECT_EQ(cov, passedCov);
  EXPECT_EQ(Reports(), 1u);

  sums = Want();
  // The null matrix fails at its first step, the transposition, with a reason.
  EXPECT_FALSE(Matrix_kel().ReturnStatMatrices(reason, sums, means, cov, corr));
  EXPECT_EQ(reason, "Failed to transpose original matrix...");
}

TEST_F(StatMatrices, SpearmanWorkedExamples) {
  MatrixPtr rho, rankCov = Want(), ranks = Want();
  std::string reason = "untouched";
  ASSERT_TRUE(M(DoubleGrid{{5, 1}, {3, 2}, {5, 4}, {1, 3}})->ReturnSpearmansRho(rho, rankCov, ranks, reason));
  EXPECT_EQ(reason, "untouched");
  // In the first column 1 and 3 take places 1 and 2, and the two fives share places 3 and 4 at (3
  // + 4) / 2 = 3.5.
  ExpectGrid(ranks, DoubleGrid{{3.5, 1}, {2, 2}, {3.5, 4}, {1, 3}});
  // The rank deviations of the first column are 1, -0.5, 1 and -1.5; their squares sum to 4.5, and
  // 4.5 / 3 = 1.5.
  ExpectGrid(rankCov, DoubleGrid{{1.5, -0.16666666666666666}, {-0.16666666666666666, 1.6666666666666665}});
  ExpectGrid(rho, DoubleGrid{{1.0000000000000002, -0.10540925533894598}, {-0.10540925533894598, 1}});

  // Values equal to 15 significant digits are ties.
  MatrixPtr rho2, noCov, ranks2 = Want();
  // 0.1 + 0.2 is 0.30000000000000004 in binary, different from 0.3 yet the same in 15 digits, so
  // both rows get (2 + 3) / 2 = 2.5.
  ASSERT_TRUE(M(DoubleGrid{{0.1 + 0.2, 1}, {0.3, 2}, {0.05, 3}})->ReturnSpearmansRho(rho2, noCov, ranks2, reason));
  ExpectGrid(ranks2, DoubleGrid{{2.5, 1}, {2.5, 2}, {1, 3}});
  EXPECT_FALSE(noCov);

  MatrixPtr rho3, c3, r3;
  EXPECT_FALSE(M(DoubleGrid{{1, 7}, {2, 7}, {3, 7}, {4, 7}})->ReturnSpearmansRho(rho3, c3, r3, reason));
  // The reason of the inner statistics call is kept behind this prefix, so the cause can still be
  // read from it.
  EXPECT_EQ(reason.rfind("Failed in General Statistical Function:  ", 0), 0u) << reason;
  EXPECT_NE(reason.find("no variance"), std::string::npos) << reason;
  EXPECT_EQ(Reports(), 0u);
}

// The ranks by their definition: a group per distinct 15-digit text form,
// groups in ascending order of value, tied rows at the mean of their places.
std::vector<double> RanksByTextKeys(const std::vector<double>& column) {
  // Two maps are needed because the text decides who is tied but cannot give the order: as text
  // "10" sorts before "9". The double of the first row in a group stands for the group in byValue.
  std::map<double, std::vector<size_t>> byValue;
  std::map<std::string, double> firstValue;
  for (size_t i = 0; i < column.size(); ++i) {
    // try_emplace leaves an existing entry alone, so a later value with the same text joins the
    // group under the first value.
    const auto [at, added] = firstValue.try_emplace(os::FormatGeneral(column[i]), column[i]);
    byValue[at->second].push_back(i);
  }
  std::vector<double> ranks(column.size());
  double before = 0;
  for (const auto& [value, rows] : byValue) {
    const double t = static_cast<double>(rows.size());
    // A group of t rows after `before` others fills places before + 1 to before + t, whose mean is
    // this expression: t = 2 and before = 2 give 3.5.
    for (size_t r : rows) ranks[r] = (t + 1) / 2 + before;
    before += t;
  }
  return ranks;
}

TEST_F(StatMatrices, SpearmanRanksAreThoseOfTheTextKeysOnTiesAndNearTies) {
  std::mt19937_64 random(44);
  std::uniform_int_distribution<int> pick(0, 5);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Sizes run from 50 to 810 rows; with just six kinds of value per row, ties of many lengths
    // occur.
    const int32_t n = 50 + 40 * round;
    DoubleGrid data(n, 2);
    for (int32_t i = 0; i < n; ++i) {
      // Repeats, neighbours one or two ulps apart (one text form), values
      // apart in the 14th digit (two forms), signs, zeros and wide ranges.
      const double base = std::ldexp(static_cast<double>(random() % 7) - 3, static_cast<int>(random() % 60) - 30);
      const double v[] = {base,
                          std::nextafter(base, 1e300),
                          std::nextafter(std::nextafter(base, -1e300), -1e300),
                          base * (1 + 3e-14),
                          -0.0,
                          static_cast<double>(random() % 1000) / 7};
      data(i, 0) = v[pick(random)];
      // Rounding to float collapses the close neighbours into base itself, so this column has
      // exact ties where the first one has near ties.
      data(i, 1) = static_cast<float>(v[pick(random)]);
    }
    MatrixPtr rho, noCov, ranks = Want();
    std::string reason;
    if (!M(data)->ReturnSpearmansRho(rho, noCov, ranks, reason)) continue;  // a constant column
    for (int32_t j = 0; j < 2; ++j) {
      std::vector<double> column(n);
      for (int32_t i = 0; i < n; ++i) column[i] = data(i, j);
      const auto expected = RanksByTextKeys(column);
      // Ranks are whole or half numbers, which a double holds exactly, so equality without a
      // tolerance is right.
      for (int32_t i = 0; i < n; ++i) ASSERT_EQ((*ranks->MatrixArray())(i, j), expected[i]) << "row " << i;
    }
  }
}

TEST(RankGroups, KeyLookupAnswersWithoutReporting) {
  quarnel::KeyedCollection<int> groups(true);
  // A missing key is an ordinary answer here; the lookup must return false rather than let an
  // error out.
  EXPECT_FALSE(Matrix_kel::CheckMatrixCollectionForKey(groups, "2.5"));
  groups.Add("2.5", 1);
  EXPECT_TRUE(Matrix_kel::CheckMatrixCollectionForKey(groups, "2.5"));
  EXPECT_FALSE(Matrix_kel::CheckMatrixCollectionForKey(groups, "3"));
}

}  // namespace
