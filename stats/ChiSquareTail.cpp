#include "stats/ChiSquareTail.h"

#include <cmath>
#include <numbers>

namespace quarnel {
namespace {
// Beyond these the terms or e^-y leave the range of a double; the
// incomplete gamma function takes over.
constexpr int32_t kMaxClosedFormDf = 200;
constexpr double kMaxClosedFormHalfX = 700;
}  // namespace

ChiSquareTail::ChiSquareTail(int32_t degreesOfFreedom)
    : df_(degreesOfFreedom), closedForm_(degreesOfFreedom >= 1 && degreesOfFreedom <= kMaxClosedFormDf) {}

double ChiSquareTail::Upper(double x, StatWarnings* warnings) const {
  const double y = x / 2;
  if (!closedForm_ || !(y >= 0) || y > kMaxClosedFormHalfX) return ChiSquareUpperTail(x, df_, warnings);
  const int32_t m = df_ / 2;
  double sum = 0;
  if (df_ % 2 == 0) {
    double term = 1;
    for (int32_t i = 0; i < m; ++i) {
      sum += term;
      term *= y / (i + 1);
    }
    return std::exp(-y) * sum;
  }
  const double root = std::sqrt(y);
  double term = 2 * root / std::sqrt(std::numbers::pi);  // y^(1/2) / Gamma(3/2)
  for (int32_t i = 1; i <= m; ++i) {
    sum += term;
    term *= y / (i + 0.5);
  }
  return std::erfc(root) + std::exp(-y) * sum;
}

}  // namespace quarnel
