/*
 * Keeps a dense grid of doubles together with the facts derived from it, and computes new matrices
 * by sums, products, transposition and inversion. The members that set or make elements build a
 * complete grid first and hand it to SetMatrixArray, which refreshes the counts, size text, null
 * flag and shape name in one place. Arithmetic reads the receiver through Elements, which raises
 * an error for the null matrix, and works on local grids. Invert factors the matrix once with
 * MatrixLUDecomp_kel, then calls MatrixFBSub_kel for one column of the identity after another.
 * Errors raised inside a member are caught at its own edge.
 */
#include "stats/Matrix_kel.h"

#include <cfloat>
#include <cmath>

#include "common/ErrorHandling.h"
#include "platform/os/Locale.h"

namespace quarnel {

DoubleGrid::DoubleGrid(int32_t rows, int32_t columns, double fill) : rows_(rows), columns_(columns) {
  // Checked before the casts below, because a negative count cast to size_t would ask for an
  // enormous allocation.
  if (rows < 1 || columns < 1) RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
  data_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), fill);
}

DoubleGrid::DoubleGrid(std::initializer_list<std::initializer_list<double>> rows) {
  rows_ = static_cast<int32_t>(rows.size());
  // The first row fixes the width for all the others; with no rows there is no first row to read,
  // so the grid stays 0 x 0.
  columns_ = rows_ ? static_cast<int32_t>(rows.begin()->size()) : 0;
  for (const auto& row : rows) {
    if (static_cast<int32_t>(row.size()) != columns_) RaiseError(host::err::InvalidArgument, "Rows of unequal length");
    data_.insert(data_.end(), row.begin(), row.end());
  }
}

void DoubleGrid::OutOfRange() { RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range"); }

// Catches infinities and NaN alike. The flag only chooses which error is raised: a caller that
// divides passes whether its divisor was zero, and without the flag even a NaN counts as an
// overflow.
double CheckedResult(double value, bool divisionByZero) {
  if (std::isfinite(value)) return value;
  if (divisionByZero) RaiseError(kDivisionByZeroNumber, "Division by zero");
  RaiseError(host::err::Overflow, "Overflow");
}

Matrix_kel::Matrix_kel() = default;

// Resets the elements and everything derived from them together, so that the counts, texts and
// null flag agree with the absent grid.
void Matrix_kel::BecomeNull() {
  rows_ = 0;
  columns_ = 0;
  dimension_ = "0 x 0";
  isNull_ = true;
  matrixType_ = "Null";
  matrixArray_.reset();
}

const DoubleGrid& Matrix_kel::Elements() const {
  if (!matrixArray_) RaiseError(host::err::TypeMismatch, "Type mismatch");
  return *matrixArray_;
}

void Matrix_kel::SetMatrixType() {
  if (!matrixArray_) {
    matrixType_ = "Null";
    return;
  }
  const int32_t r = matrixArray_->Rows();
  const int32_t c = matrixArray_->Columns();
  if (r == 1 && c == 1) {
    matrixType_ = "Number";
  } else if (r >= 2 && c == 1) {
    matrixType_ = "Column Vector";
  } else if (r == 1 && c >= 2) {
    matrixType_ = "Row Vector";
  } else if (r >= 2 && c >= 2) {
    matrixType_ = "Matrix";
  } else {
    // Reached only when a dimension is 0, which SetMatrixArray rejects before it gets here.
    matrixType_ = "Null";
  }
}

void Matrix_kel::SetMatrixArray(const DoubleGrid& vData) {
  try {
    // Tested before the first assignment, so a rejected grid leaves the previous matrix and its
    // derived fields as they were.
    if (vData.Rows() < 1 || vData.Columns() < 1) RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
    rows_ = vData.Rows();
    columns_ = vData.Columns();
    dimension_ = std::to_string(rows_) + " x " + std::to_string(columns_);
    isNull_ = false;
    matrixArray_ = vData;
    // Must follow the assignment of matrixArray_, since the shape name is worked out from the
    // stored grid and not from rows_ and columns_.
    SetMatrixType();
  } catch (...) {
    HandleProcedureError(true, "MatrixArray", kMatrixKelModule);
  }
}

void Matrix_kel::SetMatrixArray(const std::vector<std::vector<host::Variant>>& vData) {
  try {
    const int32_t rows = static_cast<int32_t>(vData.size());
    const int32_t columns = rows ? static_cast<int32_t>(vData[0].size()) : 0;
    if (rows < 1 || columns < 1) RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
    const host::Variant& first = vData[0][0];
    // The first element alone decides how the whole array is treated; text that reads as a number
    // counts as numeric.
    const bool numeric = first.IsNumeric() || (first.Type() == host::VarType::BSTR && os::IsNumeric(first.ToString()));
    if (!numeric) {
      // A non-numeric first element is not an error: the previous matrix is dropped and the null
      // matrix takes its place.
      BecomeNull();
      return;
    }
    // Converted completely before anything is stored, so a failure keeps the
    // previous matrix whole.
    DoubleGrid grid(rows, columns);
    for (int32_t r = 0; r < rows; ++r) {
      // The width came from the first row, so a longer or shorter row is refused instead of being
      // cut or padded.
      if (static_cast<int32_t>(vData[r].size()) != columns)
        RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
      for (int32_t c = 0; c < columns; ++c) grid(r, c) = vData[r][c].ToDouble();
    }
    SetMatrixArray(grid);
  } catch (...) {
    HandleProcedureError(true, "MatrixArray", kMatrixKelModule);
  }
}

std::optional<DoubleGrid> Matrix_kel::MatrixArray() const { return matrixArray_; }

void Matrix_kel::SetCellValue(int32_t lngRow, int32_t lngColumn, double dblVal, int32_t& lngFailureReason) {
  try {
    // Works on a copy, so the change goes back through SetMatrixArray. The null matrix raises
    // here, before lngFailureReason is written.
    DoubleGrid copy = Elements();
    int32_t reason = 0;
    // Positions count from 1: in a grid of 3 rows, row 3 gives 2 > 2, which is false, and is
    // accepted, while 4 and 0 are refused. The row is tested first, so when both positions are bad
    // the reason is 1.
    if (lngRow - 1 > copy.Rows() - 1 || lngRow < 1) {
      reason = 1;
    } else if (lngColumn - 1 > copy.Columns() - 1 || lngColumn < 1) {
      reason = 2;
    } else {
      copy(lngRow - 1, lngColumn - 1) = dblVal;
    }
    lngFailureReason = reason;
    // Also runs after a bad position; the copy is then unchanged and storing it has no effect on
    // the elements.
    SetMatrixArray(copy);
  } catch (...) {
    HandleProcedureError(true, "SetCellValue", kMatrixKelModule);
  }
}

double Matrix_kel::ReturnCellValue(int32_t lngRow, int32_t lngColumn, int32_t& lngFailureReason) const {
  try {
    const DoubleGrid& a = Elements();
    if (lngRow - 1 > a.Rows() - 1 || lngRow < 1) {
      lngFailureReason = 1;
      return 0;
    }
    if (lngColumn - 1 > a.Columns() - 1 || lngColumn < 1) {
      lngFailureReason = 2;
      return 0;
    }
    lngFailureReason = 0;
    return a(lngRow - 1, lngColumn - 1);
  } catch (...) {
    HandleProcedureError(true, "ReturnCellValue", kMatrixKelModule);
    return 0;
  }
}

namespace {
bool IsNumericVariant(const host::Variant& v) {
  return v.IsNumeric() || (v.Type() == host::VarType::BSTR && os::IsNumeric(v.ToString()));
}
}  // namespace

// Non-numeric arguments give false without an error report and leave the matrix alone. Counts
// below 1 raise in the DoubleGrid constructor instead, and are reported.
bool Matrix_kel::MakeConstant(const host::Variant& aValue, const host::Variant& NumRows, const host::Variant& NumCols) {
  try {
    if (!IsNumericVariant(aValue) || !IsNumericVariant(NumRows) || !IsNumericVariant(NumCols)) return false;
    const int32_t rows = NumRows.ToInt32();
    const int32_t columns = NumCols.ToInt32();
    const DoubleGrid grid(rows, columns, aValue.ToDouble());
    SetMatrixArray(grid);
    return true;
  } catch (...) {
    HandleProcedureError(true, "MakeConstant", kMatrixKelModule);
    return false;
  }
}

bool Matrix_kel::MakeIdentity(int32_t Size) {
  try {
    // Starts filled with 0, so only the diagonal needs writing. A Size below 1 raises here, before
    // the current matrix is touched.
    DoubleGrid grid(Size, Size);
    for (int32_t i = 0; i < Size; ++i) grid(i, i) = 1;
    SetMatrixArray(grid);
    return true;
  } catch (...) {
    HandleProcedureError(true, "MakeIdentity", kMatrixKelModule);
    return false;
  }
}

MatrixPtr Matrix_kel::Clone() const {
  try {
    auto copy = std::make_shared<Matrix_kel>();
    copy->SetMatrixArray(Elements());
    return copy;
  } catch (...) {
    HandleProcedureError(true, "Clone", kMatrixKelModule);
    return nullptr;
  }
}

// ---------------------------------------------------------------- arithmetic

namespace {
// Returns a copy of the argument's elements, and separates a missing object from a null matrix by
// raising different errors.
DoubleGrid ArgumentElements(const MatrixPtr& m) {
  if (!m) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  auto grid = m->MatrixArray();
  if (!grid) RaiseError(host::err::TypeMismatch, "Type mismatch");
  return *grid;
}
}  // namespace

MatrixPtr Matrix_kel::Add(const MatrixPtr& anAddMatrix, bool& FunctionSucceeded) const {
  try {
    const DoubleGrid& a = Elements();
    const DoubleGrid b = ArgumentElements(anAddMatrix);
    auto result = std::make_shared<Matrix_kel>();
    // Both dimensions must match; 2 x 3 with 3 x 2 is refused although the element counts are
    // equal. The caller then gets the still-null result, not a null pointer.
    if (b.Rows() != a.Rows() || b.Columns() != a.Columns()) {
      FunctionSucceeded = false;
      return result;
    }
    DoubleGrid sum(a.Rows(), a.Columns());
    for (int32_t i = 0; i < a.Rows(); ++i)
      for (int32_t j = 0; j < a.Columns(); ++j) sum(i, j) = CheckedResult(b(i, j) + a(i, j));
    FunctionSucceeded = true;
    result->SetMatrixArray(sum);
    return result;
  } catch (...) {
    HandleProcedureError(true, "Add", kMatrixKelModule);
    return nullptr;
  }
}

MatrixPtr Matrix_kel::Subtract(const MatrixPtr& aSubtractMatrix, bool& FunctionSucceeded) const {
  try {
    const DoubleGrid& a = Elements();
    const DoubleGrid b = ArgumentElements(aSubtractMatrix);
    auto result = std::make_shared<Matrix_kel>();
    if (b.Rows() != a.Rows() || b.Columns() != a.Columns()) {
      FunctionSucceeded = false;
      return result;
    }
    DoubleGrid difference(a.Rows(), a.Columns());
    for (int32_t i = 0; i < a.Rows(); ++i)
      for (int32_t j = 0; j < a.Columns(); ++j) difference(i, j) = CheckedResult(a(i, j) - b(i, j));
    FunctionSucceeded = true;
    result->SetMatrixArray(difference);
    return result;
  } catch (...) {
    HandleProcedureError(true, "Subtract", kMatrixKelModule);
    return nullptr;
  }
}

MatrixPtr Matrix_kel::Multiply(const MatrixPtr& aMultiplyMatrix, bool& MultiplySucceeded) const {
  try {
    const DoubleGrid& a = Elements();
    const DoubleGrid b = ArgumentElements(aMultiplyMatrix);
    auto result = std::make_shared<Matrix_kel>();
    const int32_t n = a.Columns();
    // The inner sizes must agree: 2 x 3 times 3 x 4 gives 2 x 4, while 2 x 3 times 2 x 3 is
    // refused.
    if (b.Rows() != n) {
      MultiplySucceeded = false;
      return result;
    }
    DoubleGrid product(a.Rows(), b.Columns());
    for (int32_t i = 0; i < a.Rows(); ++i) {
      for (int32_t j = 0; j < b.Columns(); ++j) {
        double s = 0;
        // The running sum is checked at each step, so an overflow partway is an error even if
        // later terms would have the opposite sign.
        for (int32_t k = 0; k < n; ++k) s = CheckedResult(b(k, j) * a(i, k) + s);
        product(i, j) = s;
      }
    }
    MultiplySucceeded = true;
    result->SetMatrixArray(product);
    return result;
  } catch (...) {
    HandleProcedureError(true, "Multiply", kMatrixKelModule);
    return nullptr;
  }
}

MatrixPtr Matrix_kel::MultByConst(const host::Variant& aConstant, bool& OperationSucceeded) const {
  try {
    auto result = std::make_shared<Matrix_kel>();
    // Tested before the elements are read, so a non-numeric constant clears the flag without a
    // report even on the null matrix.
    if (!IsNumericVariant(aConstant)) {
      OperationSucceeded = false;
      return result;
    }
    const double k = aConstant.ToDouble();
    // A copy scaled in place; the receiver keeps its own elements.
    DoubleGrid a = Elements();
    for (int32_t i = 0; i < a.Rows(); ++i)
      for (int32_t j = 0; j < a.Columns(); ++j) a(i, j) = CheckedResult(k * a(i, j));
    OperationSucceeded = true;
    result->SetMatrixArray(a);
    return result;
  } catch (...) {
    HandleProcedureError(true, "MultByConst", kMatrixKelModule);
    return nullptr;
  }
}

MatrixPtr Matrix_kel::Transpose(bool& TransposeSucceeded) const {
  // Cleared first, so that an error anywhere below leaves it false.
  TransposeSucceeded = false;
  try {
    auto result = std::make_shared<Matrix_kel>();
    const DoubleGrid& a = Elements();
    DoubleGrid t(a.Columns(), a.Rows());
    for (int32_t i = 0; i < a.Rows(); ++i)
      for (int32_t j = 0; j < a.Columns(); ++j) t(j, i) = a(i, j);
    result->SetMatrixArray(t);
    TransposeSucceeded = true;
    return result;
  } catch (...) {
    HandleProcedureError(true, "Transpose", kMatrixKelModule);
    return nullptr;
  }
}

MatrixPtr Matrix_kel::ReturnSumOfColumns(bool& booSucceeded) const {
  try {
    const DoubleGrid& a = Elements();
    // One row with a total for each column: {{1, 2}, {3, 4}} gives {{4, 6}}. rows_ and columns_
    // can serve as limits because SetMatrixArray keeps them equal to the grid's sizes.
    DoubleGrid sums(1, columns_);
    for (int32_t i = 0; i < columns_; ++i) {
      double s = 0;
      for (int32_t j = 0; j < rows_; ++j) s = CheckedResult(s + a(j, i));
      sums(0, i) = s;
    }
    auto result = std::make_shared<Matrix_kel>();
    result->SetMatrixArray(sums);
    booSucceeded = true;
    return result;
  } catch (...) {
    booSucceeded = false;  // reports nothing
    return nullptr;
  }
}

// ----------------------------------------------------------------- inversion

namespace {
// A pivot this small against the largest element of its row is rounding
// noise of a singular matrix, not information.
double NegligiblePivot(int32_t size) { return 16.0 * size * DBL_EPSILON; }
}  // namespace

// Factors a row-permuted copy into L and U packed in one grid: U on and above the diagonal, L
// below it with its diagonal of ones implied. Both output arguments are written only when the
// status is 0.
uint8_t Matrix_kel::MatrixLUDecomp_kel(DoubleGrid& theSaveMatrix, std::vector<double>& theIndexVector) const {
  try {
    const DoubleGrid& a = Elements();
    const int32_t n = a.Rows() - 1;
    std::vector<double> index(n + 1, 0.0);
    std::vector<double> scale(n + 1, 0.0);
    if (a.Columns() - 1 != n) return 1;
    DoubleGrid lu = a;
    for (int32_t i = 0; i <= n; ++i) {
      double big = 0;
      for (int32_t j = 0; j <= n; ++j) {
        if (std::fabs(a(i, j)) > big) big = std::fabs(a(i, j));
      }
      // A row of zeros makes the matrix singular, and it would also make the reciprocal below a
      // division by zero.
      if (big == 0) return 2;
      // Candidates are later compared relative to their row's largest element, so multiplying a
      // whole row by a constant doesn't win it the pivot. For {{0, 2}, {4, 2}} the scales are 1/2
      // and 1/4.
      scale[i] = CheckedResult(1 / big);
    }
    int32_t imax = 0;
    for (int32_t j = 0; j <= n; ++j) {
      // Elements of U above the diagonal. They go from the top down because each one uses the
      // finished values above it in the same column.
      for (int32_t i = 0; i < j; ++i) {
        double s = lu(i, j);
        for (int32_t k = 0; k < i; ++k) s = CheckedResult(s - lu(k, j) * lu(i, k));
        lu(i, j) = s;
      }
      double big = 0;
      for (int32_t i = j; i <= n; ++i) {
        double s = lu(i, j);
        for (int32_t k = 0; k < j; ++k) s = CheckedResult(s - lu(k, j) * lu(i, k));
        lu(i, j) = s;
        const double candidate = std::fabs(s) * scale[i];
        // With >=, ties go to the lowest row, and imax is set to a row at or below j even if all
        // candidates are 0. In {{0, 2}, {4, 2}} column 0 gives 0 and then 4 * 1/4 = 1, so row 1 is
        // chosen.
        if (candidate >= big) {
          big = candidate;
          imax = i;
        }
      }
      if (imax != j) {
        // Whole rows are exchanged, including the multipliers of L already stored at the left, so
        // both factors describe the same row order.
        for (int32_t k = 0; k <= n; ++k) std::swap(lu(imax, k), lu(j, k));
        // Row j is finished after this step, so only the scale of the row moved down to imax is
        // still needed.
        scale[imax] = scale[j];
      }
      // Records the exchange made at step j, not a final permutation; MatrixFBSub_kel must replay
      // the exchanges in the same order.
      index[j] = imax;
      // The scaled pivot is the pivot measured against its row's largest
      // element: zero or negligible means the matrix is singular, and a
      // substitute pivot would turn that into huge, meaningless elements.
      if (big <= NegligiblePivot(n + 1)) return 2;
      // The last column has nothing below its diagonal to divide by the pivot.
      if (j < n) {
        const double r = CheckedResult(1 / lu(j, j));
        for (int32_t i = j + 1; i <= n; ++i) lu(i, j) = r * lu(i, j);
      }
    }
    theSaveMatrix = lu;
    theIndexVector = index;
    return 0;
  } catch (...) {
    HandleProcedureError(true, "MatrixLUDecomp_kel", kMatrixKelModule);
    return 3;
  }
}

// Expects the grid and exchange list of a successful MatrixLUDecomp_kel. The right-hand side is
// overwritten with the solution, and may be partly overwritten when 3 is returned.
uint8_t Matrix_kel::MatrixFBSub_kel(const DoubleGrid& theDecomp, const std::vector<double>& theIndexVec,
                                    std::vector<double>& theBVec) const {
  try {
    const int32_t n = theDecomp.Rows() - 1;
    if (static_cast<int32_t>(theIndexVec.size()) != n + 1 || static_cast<int32_t>(theBVec.size()) != n + 1) {
      RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
    }
    std::vector<double>& b = theBVec;
    // One more than the position of the first non-zero element, with 0 for none so far. It lets
    // the forward pass skip leading zeros: for {0, 1, 0} without exchanges it becomes 2 at i = 1,
    // and row 2 then starts at j = 1.
    int32_t first = 0;
    for (int32_t i = 0; i <= n; ++i) {
      const auto p = static_cast<int32_t>(theIndexVec[i]);
      if (p < 0 || p > n) RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range");
      // Replays exchange i while substituting forward. No division follows, because the diagonal
      // of L is all ones.
      double s = b[p];
      b[p] = b[i];
      if (first != 0) {
        for (int32_t j = first - 1; j <= i - 1; ++j) s = CheckedResult(s - theDecomp(i, j) * b[j]);
      } else if (s != 0) {
        first = i + 1;
      }
      b[i] = s;
    }
    // Back substitution through U, from the last row up, since each unknown needs those after it.
    // With {{0, 2}, {4, 2}} and b = {1, 0}, the forward pass gives {0, 1}, then 1 / 2 = 0.5 and (0
    // - 2 * 0.5) / 4 = -0.25.
    for (int32_t i = n; i >= 0; --i) {
      double s = b[i];
      for (int32_t j = i + 1; j <= n; ++j) s = CheckedResult(s - theDecomp(i, j) * b[j]);
      b[i] = CheckedResult(s / theDecomp(i, i), theDecomp(i, i) == 0);
    }
    // Success is 10 here and not 0 as in MatrixLUDecomp_kel, so the two statuses can't be tested
    // alike.
    return 10;
  } catch (...) {
    HandleProcedureError(true, "MatrixFBSub_kel", kMatrixKelModule);
    return 3;
  }
}

MatrixPtr Matrix_kel::Invert(uint8_t& InvertSucceeded) const {
  try {
    auto result = std::make_shared<Matrix_kel>();
    const DoubleGrid& a = Elements();
    const int32_t n = a.Rows() - 1;
    DoubleGrid lu;
    std::vector<double> index;
    const uint8_t status = MatrixLUDecomp_kel(lu, index);
    if (status != 0) {
      // Passes on the decomposition's status, with the null matrix as the result.
      InvertSucceeded = status;
      return result;
    }
    DoubleGrid x(n + 1, n + 1);
    for (int32_t i = 0; i <= n; ++i) {
      // A fresh unit vector for each column, because the solver overwrites it with column i of the
      // inverse.
      std::vector<double> b(n + 1, 0.0);
      b[i] = 1;
      if (MatrixFBSub_kel(lu, index, b) != 10) {
        InvertSucceeded = 3;
        return result;
      }
      for (int32_t k = 0; k <= n; ++k) x(k, i) = b[k];
    }
    result->SetMatrixArray(x);
    InvertSucceeded = 0;
    return result;
  } catch (...) {
    HandleProcedureError(true, "Invert", kMatrixKelModule);
    return nullptr;
  }
}

}  // namespace quarnel
