// The statistics library against R on random data: covariance, correlation,
// Spearman's rank correlation, the inverse covariance, and the chi-square
// distribution over a sweep of values and degrees of freedom.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "stats/Matrix_kel.h"
#include "stats/StatProcs.h"
#include "tests/fixtures/Commands.h"
#include "tests/stats/StatsTestSupport.h"

namespace {

using quarnel::DoubleGrid;
using quarnel::Matrix_kel;
using quarnel::MatrixPtr;

// Runs an R script and returns the numbers it printed, or nothing when R
// is not installed.
std::optional<std::vector<double>> RunR(const std::string& script) {
  // An empty optional is kept for a missing Rscript, so that callers can skip; unreadable output
  // gives an empty vector, which fails their size check.
  if (!fixtures::HaveProgram("Rscript")) return std::nullopt;
  // The process id keeps test processes running side by side from overwriting each other's script.
  const std::string path = "/tmp/quarnel-stats-" + std::to_string(::getpid()) + ".R";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before R reads it.
  std::ofstream(path) << script;
  // Error output is merged in, so a failure shows R's own message.
  const fixtures::CommandRun run = fixtures::RunCommand("Rscript --vanilla " + path + " 2>&1");
  const std::string& output = run.output;
  std::remove(path.c_str());
  // EXPECT, since the fatal ASSERT macros only compile in functions that return void.
  EXPECT_EQ(run.status, 0) << output;
  std::vector<double> numbers;
  std::istringstream in(output);
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    numbers.push_back(std::strtod(token.c_str(), &end));
    // strtod stops at the first character it cannot use, so anything left over, such as a word of
    // an R message, means the token is no number.
    if (*end != '\0') {
      ADD_FAILURE() << "R printed '" << token << "':\n" << output.substr(0, 2000);
      return std::vector<double>{};
    }
  }
  return numbers;
}

void AppendListItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

// Seventeen significant digits bring a double back exactly, so R computes on the same values.
std::string Literal(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The reference holds several matrices end to end, and at carries the position from one call to
// the next. The tolerance is relative above 1 and absolute below: at 1e-12, a reference of 225
// allows 2.25e-10 and one of 0.001 allows 1e-12.
void ExpectClose(const MatrixPtr& m, const std::vector<double>& reference, size_t& at, double relative) {
  ASSERT_TRUE(m);
  const DoubleGrid got = *m->MatrixArray();
  // R prints matrices column by column.
  for (int32_t c = 0; c < got.Columns(); ++c)
    for (int32_t r = 0; r < got.Rows(); ++r, ++at) {
      ASSERT_LT(at, reference.size());
      EXPECT_NEAR(got(r, c), reference[at], relative * std::max(1.0, std::fabs(reference[at])))
          << "(" << r << ", " << c << ")";
    }
}

class AgainstR : public statstest::WithDriver {};

TEST_F(AgainstR, CovarianceCorrelationSpearmanAndInverse) {
  std::mt19937 random(20261215);
  std::normal_distribution<double> normal(0, 1);
  const int32_t n = 60, m = 4;
  DoubleGrid x(n, m);
  for (int32_t i = 0; i < n; ++i) {
    const double a = normal(random), b = normal(random), c = normal(random);
    x(i, 0) = 100 + 15 * a;
    x(i, 1) = 0.5 * a + b;
    // The rounding also keeps the covariance invertible: without it the four columns would be
    // linear combinations of just three draws.
    x(i, 2) = std::round(3 * (b - c));  // ties for the ranks
    x(i, 3) = 1e-3 * c + 2e-3 * a;
  }
  std::string values;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < m; ++j) AppendListItem(values, Literal(x(i, j)));
  // By default cat prints 7 significant digits, too few for these tolerances, hence the digits
  // option.
  const auto reference = RunR("x <- matrix(c(" + values + "), ncol = " + std::to_string(m) +
                              ", byrow = TRUE)\n"
                              "options(digits = 17)\n"
                              "cat(cov(x), cor(x), cor(x, method = 'spearman'), solve(cov(x)), sep = '\\n')\n");
  if (!reference) GTEST_SKIP() << "Rscript is not installed";
  ASSERT_EQ(reference->size(), 4u * m * m);

  const MatrixPtr data = statstest::M(x);
  MatrixPtr sums, means, cov = std::make_shared<Matrix_kel>(), corr = std::make_shared<Matrix_kel>();
  std::string reason;
  ASSERT_TRUE(data->ReturnStatMatrices(reason, sums, means, cov, corr)) << reason;
  MatrixPtr rho, rankCov, ranks;
  ASSERT_TRUE(data->ReturnSpearmansRho(rho, rankCov, ranks, reason)) << reason;
  // Preset to a value other than 0, so the check below proves that Invert wrote the status.
  uint8_t status = 9;
  const MatrixPtr inverse = cov->Invert(status);
  ASSERT_EQ(status, 0);

  size_t at = 0;
  // These four calls must follow the order of the cat call; with 16 numbers per matrix they start
  // at 0, 16, 32 and 48.
  ExpectClose(cov, *reference, at, 1e-12);
  ExpectClose(corr, *reference, at, 1e-12);
  ExpectClose(rho, *reference, at, 1e-12);
  // Looser than the others, because inversion magnifies rounding errors.
  ExpectClose(inverse, *reference, at, 1e-9);
  EXPECT_EQ(Reports(), 0u);
}

TEST(ChiSquareAgainstR, SweepOfValuesAndDegreesOfFreedom) {
  const std::vector<int32_t> dfs{1, 2, 3, 4, 5, 7, 10, 15, 30, 50, 100, 250, 500, 999, 1000};
  // Multiples of df, the mean of the distribution, so each df is tested in both tails and around
  // the centre: df 10 gives x from 0.01 to 50.
  const std::vector<double> factors{0.001, 0.05, 0.2, 0.5, 0.8, 0.95, 0.999, 1.0, 1.001, 1.05, 1.2, 1.5, 2, 3, 5};
  std::vector<std::pair<double, int32_t>> cases;
  for (int32_t df : dfs) {
    for (double f : factors) cases.push_back({f * df, df});
    // Just around the series / continued-fraction switch at x / 2 = df / 2 + 1.
    cases.push_back({df + 2.0, df});
    // For df 10 the pair is 12, where x / 2 is exactly 6, and the largest double below it, so both
    // branches are taken.
    cases.push_back({std::nextafter(df + 2.0, 0.0), df});
  }
  std::string xs, ks;
  for (const auto& [x, df] : cases) {
    AppendListItem(xs, Literal(x));
    AppendListItem(ks, std::to_string(df));
  }
  // pchisq works element by element on both vectors, so one R process serves all cases; the lower
  // tails come first, then the upper ones.
  const auto reference = RunR("x <- c(" + xs + ")\nk <- c(" + ks +
                              ")\noptions(digits = 17)\n"
                              "cat(pchisq(x, k), pchisq(x, k, lower.tail = FALSE), sep = '\\n')\n");
  if (!reference) GTEST_SKIP() << "Rscript is not installed";
  ASSERT_EQ(reference->size(), 2 * cases.size());
  quarnel::StatWarnings warnings;
  double worst = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto [x, df] = cases[i];
    const double lower = quarnel::CDF_ChiSquare(x, df, &warnings);
    const double upper = quarnel::ChiSquareUpperTail(x, df, &warnings);
    EXPECT_LT(std::fabs(lower - (*reference)[i]), 1e-9) << "x " << x << " df " << df;
    // The upper tail of case i lies one full block of lower tails further on.
    EXPECT_LT(std::fabs(upper - (*reference)[cases.size() + i]), 1e-9) << "x " << x << " df " << df;
    worst = std::max({worst, std::fabs(lower - (*reference)[i]), std::fabs(upper - (*reference)[cases.size() + i])});
  }
  EXPECT_FALSE(warnings.Any()) << warnings.Report();
  // Goes into the test's XML report, so the accuracy can be read even when the test passes.
  RecordProperty("worst_absolute_error", Literal(worst));
}

}  // namespace
