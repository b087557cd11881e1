// The chi-square distribution and the incomplete gamma function.

#include "stats/StatProcs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quarnel;

TEST(ChiSquare, WorkedValues) {
  const struct {
    double x;
    int32_t df;
    double cdf;
    double tolerance;
  } cases[] = {
      {0, 1, 0, 0},
      {0, 7, 0, 0},
      {2, 2, 0.6321205588285577, 1e-11},
      {1, 1, 0.682689492137, 1e-11},
      {3.84, 1, 0.94995648, 1e-8},
      {5.991, 2, 0.94998838, 1e-8},
  };
  for (const auto& c : cases) {
    StatWarnings warnings;
    EXPECT_NEAR(CDF_ChiSquare(c.x, c.df, &warnings), c.cdf, c.tolerance) << c.x << ", " << c.df;
    EXPECT_NEAR(ChiSquareUpperTail(c.x, c.df, &warnings), 1 - c.cdf, c.tolerance) << c.x << ", " << c.df;
    EXPECT_FALSE(warnings.Any());
  }
  EXPECT_NEAR(ReturnNaturalLogGammaEstimation(10), 12.801827480081469, 1e-10);
  EXPECT_NEAR(ReturnNaturalLogGammaEstimation(0.5), 0.57236494292, 1e-10);
}

TEST(ChiSquare, BranchBoundaryIsContinuous) {
  // x = a + 1 takes the continued fraction, just below it the series.
  const double a = 2.5;
  const double atBoundary = Kel_ReturnIncompleteGammaP(a, a + 1);
  const double below = Kel_ReturnIncompleteGammaP(a, std::nextafter(a + 1, 0.0));
  EXPECT_NEAR(atBoundary, below, 1e-12);
}

// Invalid arguments are counted, not shown: a raster loop reports them once.
TEST(ChiSquare, InvalidArgumentsAreCountedForOneReport) {
  StatWarnings warnings;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(CDF_ChiSquare(1, 0, &warnings), 0);
  EXPECT_EQ(CDF_ChiSquare(-1, 3, &warnings), 0);
  EXPECT_EQ(ChiSquareUpperTail(-1, 3, &warnings), 1);
  EXPECT_EQ(ReturnIncompleteGammaSeries(1, -2, &warnings), 0);
  EXPECT_EQ(warnings.invalidArguments, 1003);
  EXPECT_EQ(warnings.firstMessage, "Invalid arguments in routine 'Kel_ReturnincompleteGammaP'...");
  EXPECT_NE(warnings.Report().find("1003"), std::string::npos);
  EXPECT_EQ(CDF_ChiSquare(1, 0), 0);  // without a collector: still no dialog
}

// Large degrees of freedom converge (no fixed term cap turning into P = 0),
// and the upper tail keeps its precision where 1 - CDF would be 0.
TEST(ChiSquare, LargeDegreesOfFreedomAndFarTail) {
  StatWarnings warnings;
  const double p = CDF_ChiSquare(99000, 100000, &warnings);
  EXPECT_FALSE(warnings.Any()) << warnings.Report();
  EXPECT_NEAR(p, 0.01247831564, 1e-10);  // R: pchisq(99000, 100000)
  EXPECT_NEAR(p + ChiSquareUpperTail(99000, 100000, &warnings), 1, 1e-9);

  const double tail = ChiSquareUpperTail(200, 3, &warnings);
  EXPECT_GT(tail, 0);
  EXPECT_NEAR(tail / 4.218541107e-43, 1, 1e-8);  // R: pchisq(200, 3, lower.tail = FALSE)
  EXPECT_EQ(1 - CDF_ChiSquare(200, 3, &warnings), 0);
  EXPECT_FALSE(warnings.Any());
}

}  // namespace
