#pragma once
// The chi-square upper tail for one number of degrees of freedom, evaluated
// over and over (a raster of distances). For the degrees of freedom a
// Mahalanobis analysis uses, the tail has a closed form of a few terms,
//   even k = 2m:  Q = e^-y * sum_{i<m} y^i / i!
//   odd  k = 2m+1: Q = erfc(sqrt y) + e^-y * sum_{i=1..m} y^(i-1/2) / Gamma(i+1/2)
// with y = x / 2: sums of positive terms, exact to a few rounding steps and
// many times faster than the incomplete gamma function, which stays the
// answer for large degrees of freedom and for x so large that e^-y would
// underflow before the sum is applied.

#include <cstdint>

#include "stats/StatProcs.h"

namespace quarnel {

class ChiSquareTail {
 public:
  explicit ChiSquareTail(int32_t degreesOfFreedom);
  // ChiSquareUpperTail(x, degrees of freedom, warnings), faster.
  double Upper(double x, StatWarnings* warnings = nullptr) const;

 private:
  int32_t df_;
  bool closedForm_;
};

}  // namespace quarnel
