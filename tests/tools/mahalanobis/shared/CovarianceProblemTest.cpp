// Which covariance tables the distance tools refuse before inverting them:
// those that are not symmetric or not positive semi-definite, whose inverse
// would give negative "squared" distances. A semi-definite table that is
// singular passes here and is refused by the inversion, which names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/StatisticsTablesReader.h"

namespace quarnel {
namespace {

Matrix_kel Table(const std::vector<std::vector<double>>& rows) {
  const auto n = static_cast<int32_t>(rows.size());
  DoubleGrid grid(n, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) grid(i, j) = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
  Matrix_kel m;
  m.SetMatrixArray(grid);
  return m;
}

TEST(CovarianceProblem, RefusesTablesThatAreNotSymmetricOrNotPositiveSemiDefinite) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
    const char* reason;  // nullptr: accepted
  } cases[] = {
      {"definite", {{4, 2, 0}, {2, 3, 1}, {0, 1, 2}}, nullptr},
      {"read back with eight decimals", {{2.00000001, 1}, {0.99999999, 1}}, nullptr},
      {"singular: a constant variable", {{4, 0, 0}, {0, 0, 0}, {0, 0, 2}}, nullptr},
      {"singular: the third the sum of the others", {{1, 0, 1}, {0, 1, 1}, {1, 1, 2}}, nullptr},
      {"a negative pivot", {{67600, 4000, 0}, {4000, 169, 0}, {0, 0, 1}}, "not positive semi-definite"},
      {"a negative variance", {{1, 0}, {0, -1}}, "not positive semi-definite"},
      // Invertible, but one direction has variance -1: the zero variance of
      // the first variable leaves its covariance with the second unexplained.
      {"no variance but a covariance", {{0, 1}, {1, 0}}, "not positive semi-definite"},
      {"a zero pivot later on", {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, "not positive semi-definite"},
      {"not symmetric", {{2, 1}, {0.5, 2}}, "not symmetric: row 2, column 1"},
  };
  for (const Case& c : cases) {
    const std::string problem = CovarianceProblem(Table(c.rows), "cov");
    if (!c.reason) {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_NE(problem.find("The covariance table cov cannot be used:"), std::string::npos) << c.what;
      EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace quarnel
