/*
 * Reads a numeric array by index and raises the host's subscript error when the index lies outside
 * it or the array has the other number of dimensions.
 */
#include "tools/import_r/StatsFileRecord.h"

#include "common/ErrorHandling.h"

namespace quarnel {
namespace {
constexpr const char* kNumericArraySource = "Quarnel.NumericArray";
}  // namespace

double NumericArray::At(int64_t index) const {
  if (Dimensions != 1 || index < 0 || index >= Rows)
    RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range", kNumericArraySource);
  return Values[static_cast<size_t>(index)];
}

double NumericArray::At(int64_t row, int64_t column) const {
  if (Dimensions != 2 || row < 0 || row >= Rows || column < 0 || column >= Columns)
    RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range", kNumericArraySource);
  // With 3 columns, row 1 and column 2 give 1 * 3 + 2 = 5.
  return Values[static_cast<size_t>(row * Columns + column)];
}

}  // namespace quarnel
