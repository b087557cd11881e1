#pragma once
// The squared Mahalanobis distance of every point that has a value for
// every variable, D² = (x - m) S⁻¹ (x - m)ᵀ, from the values the sampling
// step read; a point missing a value gets none and is listed by variable.
// No square root is taken.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarnel {

class Matrix_kel;
struct PointValuesResult;

struct PointDistancesOutcome {
  int32_t Written = 0;  // points whose distance went to `write`
  // The object identifiers of the other points, in point order.
  std::vector<int32_t> WithoutDistance;
  bool DataMissing = false;  // some point lacked a value
  // The rich-text block of the report: its heading, then one line per
  // missing value, in point and then variable order.
  std::string MissingList;
};

// `meanRow` is the 1 x n mean row vector, `inverse` S⁻¹. The working text
// gains each point's values ("0.000"; -9999 for a missing one) and, for a
// complete point, its vectors and "Mahalanobis Value = ". `step` runs once
// per point before it is read; `write` gets (object identifier, D²).
PointDistancesOutcome DistancesAtPoints(const PointValuesResult& values, const Matrix_kel& meanRow,
                                        const Matrix_kel& inverse, std::string& workingText,
                                        const std::function<void()>& step,
                                        const std::function<void(int32_t, double)>& write);

}  // namespace quarnel
