// The closed-form upper tail against the incomplete gamma function over the
// degrees of freedom and distances the transform meets, across the switch
// to the gamma function (large degrees of freedom, far tail) and at its edges.
#include <gtest/gtest.h>

#include <cmath>

#include "stats/ChiSquareTail.h"
#include "stats/StatProcs.h"

namespace quarnel {
namespace {

TEST(ChiSquareTail, AgreesWithTheIncompleteGammaFunction) {
  for (const int32_t df : {1, 2, 3, 4, 5, 6, 7, 10, 11, 29, 30, 59, 60, 199, 200, 201, 1000}) {
    const ChiSquareTail tail(df);
    for (double x = 0; x <= 2000; x = x < 1 ? x + 0.0625 : x * 1.07) {
      StatWarnings warnings;
      const double reference = ChiSquareUpperTail(x, df, &warnings);
      ASSERT_FALSE(warnings.Any()) << x << ", " << df;
      const double p = tail.Upper(x, &warnings);
      EXPECT_FALSE(warnings.Any());
      if (reference > 1e-300)
        EXPECT_NEAR(p, reference, 1e-9 * reference) << "x " << x << ", df " << df;
      else
        EXPECT_LT(p, 1e-290) << "x " << x << ", df " << df;
    }
  }
}

TEST(ChiSquareTail, WorkedValuesAndInvalidArguments) {
  EXPECT_EQ(ChiSquareTail(3).Upper(0), 1);
  EXPECT_NEAR(ChiSquareTail(2).Upper(2), std::exp(-1.0), 1e-15);
  EXPECT_NEAR(ChiSquareTail(1).Upper(3.841458820694124), 0.05, 1e-12);
  EXPECT_NEAR(ChiSquareTail(5).Upper(11.070497693516351), 0.05, 1e-12);
  // What the gamma function refuses stays refused, counted.
  StatWarnings warnings;
  EXPECT_EQ(ChiSquareTail(0).Upper(4, &warnings), 1);
  EXPECT_EQ(ChiSquareTail(4).Upper(-1, &warnings), 1);
  EXPECT_EQ(warnings.invalidArguments, 2);
}

}  // namespace
}  // namespace quarnel
