/*
 * Turns the values sampled at each point into a squared Mahalanobis distance, one point at a time
 * and in point order. The outer function lays a point's values out as a row vector, notes what is
 * missing, and hands complete rows to the helper, which does the matrix work. Results leave
 * through the write callback, while the outcome collects the counts and the points left out. Both
 * functions append to the same working text, so its lines follow the order of the calculation.
 */
#include "tools/mahalanobis/at_points/PointDistances.h"

#include <memory>
#include <optional>

#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/os/Locale.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/PointValues.h"

namespace quarnel {
namespace {

// D² of one complete point's values; the working text gains its vectors and
// the value. Nothing when a product fails.
std::optional<double> Distance(const DoubleGrid& values, const MatrixPtr& mean, const MatrixPtr& inverse,
                               std::string& workingText) {
  auto x = std::make_shared<Matrix_kel>();
  x->SetMatrixArray(values);
  workingText += x->MakeText() + kCrLf;
  bool ok = false;
  // For a difference of (1, 2) and an identity inverse, the product is (1, 2) again and the last
  // multiplication gives 1·1 + 2·2 = 5. Each operation reports through ok, which is tested before
  // its result is used.
  const auto difference = x->Subtract(mean, ok);
  if (!ok) return std::nullopt;
  workingText += difference->MakeText() + kCrLf;
  const auto product = difference->Multiply(inverse, ok);
  if (!ok) return std::nullopt;
  const auto transposed = difference->Transpose(ok);
  if (!ok) return std::nullopt;
  const auto distance = product->Multiply(transposed, ok);
  if (!ok) return std::nullopt;
  int32_t reason = 0;
  // Row times square matrix times column leaves one cell, addressed here from 1, unlike the grid
  // filled by the caller, which counts from 0.
  const double squared = distance->ReturnCellValue(1, 1, reason);
  if (reason != 0) return std::nullopt;
  workingText += "Mahalanobis Value = " + os::FormatGeneral(squared) + kCrLf + kCrLf;
  return squared;
}

}  // namespace

PointDistancesOutcome DistancesAtPoints(const PointValuesResult& values, const Matrix_kel& meanRow,
                                        const Matrix_kel& inverse, std::string& workingText,
                                        const std::function<void()>& step,
                                        const std::function<void(int32_t, double)>& write) {
  PointDistancesOutcome outcome;
  outcome.MissingList = std::string("\\par -------------------------------") + kCrLf +
                        "\\par\\b WARNING:\\b0  Missing data for the following Point OID values:" + kCrLf;
  const auto mean = meanRow.Clone();
  const auto inverted = inverse.Clone();
  const int32_t k = inverse.Columns();
  const auto& variables = values.Variables;
  const int32_t count = static_cast<int32_t>(values.PointSet.Oids.size());
  for (int32_t i = 0; i < count; ++i) {
    if (step) step();
    const int32_t oid = values.PointSet.Oids[static_cast<size_t>(i)];
    const std::string id = std::to_string(oid);
    workingText += " --> Point ID " + id + "] ";
    DoubleGrid row(1, k);
    bool complete = true;
    for (size_t j = 0; j < variables.size(); ++j) {
      const auto& variable = *variables[j];
      // A variable whose values could not be read at all counts as missing
      // at every point, never as zero.
      const bool present = variable.PointValues && i < variable.PointValues->Count() &&
                           !variable.PointValues->Element(i).IsNull() && !variable.PointValues->Element(i).IsEmpty();
      // -9999 reaches the working text alone; a point with a missing value does not get to the
      // matrix work.
      double shown = -9999;
      if (!present) {
        outcome.DataMissing = true;
        outcome.MissingList += "\\par    -- POINT OID = " + id + "] Missing " + variable.DisplayName + kCrLf;
        complete = false;
      } else {
        shown = variable.PointValues->Element(i).ToDouble();
        if (static_cast<int32_t>(j) < k) row(0, static_cast<int32_t>(j)) = shown;
      }
      workingText += "[" + os::FormatNumber(shown, "0.000") + "], ";
    }
    // Drops the separator after the last value; with no variables the text ends in "] " and stays
    // as it is.
    if (workingText.size() >= 2 && workingText.compare(workingText.size() - 2, 2, ", ") == 0)
      workingText.resize(workingText.size() - 2);
    workingText += kCrLf;
    // A failed product also puts the point in WithoutDistance, yet leaves DataMissing and
    // MissingList untouched, so those two speak of absent values alone.
    const auto squared = complete ? Distance(row, mean, inverted, workingText) : std::nullopt;
    if (!squared) {
      outcome.WithoutDistance.push_back(oid);
      continue;
    }
    if (write) write(oid, *squared);
    ++outcome.Written;
  }
  return outcome;
}

}  // namespace quarnel
