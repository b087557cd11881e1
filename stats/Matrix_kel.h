#pragma once
// The library's matrix: a dense matrix of doubles with its row and column
// counts, a size text ("3 x 4"), a null flag and a shape name. The statistics
// and Mahalanobis tools hold every vector and matrix they compute in it.
//
// A new matrix is the null matrix (0 x 0, "Null"). Members that return a
// matrix return a new one; the receiver is changed only by the members that
// assign elements. Run-time errors (a null matrix used as an array, an
// arithmetic fault) are reported through the error reporter and the member
// returns its default result; arithmetic faults never yield infinite or
// not-a-number elements.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/KeyedCollection.h"
#include "platform/host/Arrays.h"
#include "platform/host/Variant.h"

namespace host {
class Table;
}

namespace quarnel {

// A two-dimensional array of doubles indexed from 0, first index the row.
class DoubleGrid {
 public:
  DoubleGrid() = default;
  DoubleGrid(int32_t rows, int32_t columns, double fill = 0.0);
  // Rows of equal length: {{1, 2}, {3, 4}}.
  DoubleGrid(std::initializer_list<std::initializer_list<double>> rows);

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }
  double& operator()(int32_t row, int32_t column) { return data_[Index(row, column)]; }
  double operator()(int32_t row, int32_t column) const { return data_[Index(row, column)]; }
  bool operator==(const DoubleGrid& other) const = default;

 private:
  // In the header, so that loops over the elements inline it.
  size_t Index(int32_t row, int32_t column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) OutOfRange();
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }
  [[noreturn]] static void OutOfRange();  // error 9
  int32_t rows_ = 0;
  int32_t columns_ = 0;
  std::vector<double> data_;
};

class Matrix_kel;
using MatrixPtr = std::shared_ptr<Matrix_kel>;

class Matrix_kel {
 public:
  Matrix_kel();  // the null matrix

  // --- From a table (one row per record, one column per listed numeric field).
  // A null field list means every field but the object identifier; the list
  // so built is handed back. The table must deliver exactly the records it
  // counts: fewer or more is a failure, never rows of 0.
  // pTable: a host::Table, or a host::StandaloneTable (which also offers the
  // selection that booUseSelected reads).
  void ExtractMatrixFromTable(const std::shared_ptr<os::Object>& pTable, bool booUseSelected,
                              std::shared_ptr<host::LongArray>& pFieldIndices, bool& booSucceed,
                              std::string& strFailure);

  // --- Elements by 1-based position; failure reason 1 bad row, 2 bad column.
  void SetCellValue(int32_t lngRow, int32_t lngColumn, double dblVal, int32_t& lngFailureReason);
  double ReturnCellValue(int32_t lngRow, int32_t lngColumn, int32_t& lngFailureReason) const;

  // --- Arithmetic. Each returns a new matrix; on a size or number mismatch the
  // flag is False and the matrix null; after a run-time error: no matrix.
  MatrixPtr ReturnSumOfColumns(bool& booSucceeded) const;

  // True when the collection holds an item under the key; never reports.
  template <class T>
  static bool CheckMatrixCollectionForKey(const KeyedCollection<T>& colCollection, const std::string& strKey);

  // --- Statistics. The matrix arguments work both ways: non-null on entry
  // asks for that statistic; on exit they hold new matrices (see the .cpp).
  bool ReturnSpearmansRho(MatrixPtr& pSpearmansRho, MatrixPtr& pRankCovMatrix, MatrixPtr& pRankValues,
                          std::string& strFailureReason) const;
  bool ReturnStatMatrices(std::string& strFailureReason, MatrixPtr& pSums, MatrixPtr& pMeanVector,
                          MatrixPtr& pCovMatrix, MatrixPtr& pCorrMatrix) const;

  // --- Text renderings. Precision: Empty/non-numeric is invalid; 0 whole
  // numbers; > 0 that many decimals (rounded half to even); < 0 the general
  // form. The title "defaultTitlezzz" means no title line.
  std::string MakeAvenueCode(const host::Variant& nPrecision) const;
  std::string MakeText(const host::Variant& nPrecision = host::Variant(-9),
                       const std::string& strTitle = "defaultTitlezzz") const;
  std::string MakeTextWithHeaders(const std::shared_ptr<host::StringArray>& pHeaders, bool booColumnHeaders,
                                  bool booRowHeaders, bool& booHasError, const host::Variant& nPrecision,
                                  const std::string& strTitle) const;

  // --- Shape and elements.
  const std::string& MatrixType() const { return matrixType_; }
  bool IsNull() const { return isNull_; }
  const std::string& Dimension() const { return dimension_; }
  // Stores a copy. An empty dimension is a run-time error (reported).
  void SetMatrixArray(const DoubleGrid& vData);
  // Elements of any kind: a numeric first element converts every element to
  // a double; any other first element makes the null matrix.
  void SetMatrixArray(const std::vector<std::vector<host::Variant>>& vData);
  // A copy of the elements; none for the null matrix.
  std::optional<DoubleGrid> MatrixArray() const;
  int32_t Columns() const { return columns_; }
  bool MakeConstant(const host::Variant& aValue, const host::Variant& NumRows, const host::Variant& NumCols);
  bool MakeIdentity(int32_t Size);

  MatrixPtr Subtract(const MatrixPtr& aSubtractMatrix, bool& FunctionSucceeded) const;
  MatrixPtr Add(const MatrixPtr& anAddMatrix, bool& FunctionSucceeded) const;
  MatrixPtr Multiply(const MatrixPtr& aMultiplyMatrix, bool& MultiplySucceeded) const;
  MatrixPtr MultByConst(const host::Variant& aConstant, bool& OperationSucceeded) const;
  MatrixPtr Clone() const;
  MatrixPtr Transpose(bool& TransposeSucceeded) const;

  // --- Inversion by Crout's LU decomposition with implicit partial pivoting.
  // Status 0 inverted, 1 not square, 2 singular (a zero row, or a pivot that
  // is zero or negligible against its row's scale), 3 substitution failed.
  MatrixPtr Invert(uint8_t& InvertSucceeded) const;
  // Solves LU x = P b in place; 10 solved, 3 failed.
  uint8_t MatrixFBSub_kel(const DoubleGrid& theDecomp, const std::vector<double>& theIndexVec,
                          std::vector<double>& theBVec) const;
  int32_t Rows() const { return rows_; }
  // 0 decomposed, 1 not square, 2 singular.
  uint8_t MatrixLUDecomp_kel(DoubleGrid& theSaveMatrix, std::vector<double>& theIndexVector) const;

  // Sorts narray[inLow..inHi] ascending (Hoare partition, not stable) and
  // applies every exchange to varObjArray.
  template <class T>
  static void SortDoubleAscendingWithObjects(std::vector<double>& narray, std::vector<T>& varObjArray, int32_t inLow,
                                             int32_t inHi);

 private:
  void SetMatrixType();
  void BecomeNull();
  // The elements as an array; the null matrix is a type mismatch (error 13).
  const DoubleGrid& Elements() const;

  int32_t rows_ = 0;
  int32_t columns_ = 0;
  std::optional<DoubleGrid> matrixArray_;
  std::string dimension_ = "0 x 0";
  bool isNull_ = true;
  std::string matrixType_ = "Null";
};

// The module of the matrix class and its members in error reports.
inline constexpr const char* kMatrixKelModule = "Matrix_kel";

// Error number of a division by zero.
inline constexpr int32_t kDivisionByZeroNumber = 11;

// A double operation's result, or a run-time error (6 overflow, 11 division
// by zero) where it would be infinite or not a number.
double CheckedResult(double value, bool divisionByZero = false);

template <class T>
bool Matrix_kel::CheckMatrixCollectionForKey(const KeyedCollection<T>& colCollection, const std::string& strKey) {
  try {
    colCollection.Item(strKey);
    return true;
  } catch (...) {
    return false;
  }
}

template <class T>
void Matrix_kel::SortDoubleAscendingWithObjects(std::vector<double>& narray, std::vector<T>& varObjArray, int32_t inLow,
                                                int32_t inHi) {
  if (inLow < 0 || inHi >= static_cast<int32_t>(narray.size()) || inHi >= static_cast<int32_t>(varObjArray.size())) {
    if (inLow >= inHi) return;
    throw host::Error(host::err::SubscriptOutOfRange, "Matrix_kel");
  }
  int32_t low = inLow;
  int32_t high = inHi;
  // The midpoint rounded half to even, as the integer conversion does.
  const int32_t sum = inLow + inHi;
  int32_t middle = sum / 2;
  if (sum % 2 != 0 && middle % 2 != 0) middle += 1;
  const double pivot = narray[middle];
  while (low <= high) {
    while (narray[low] < pivot && low < inHi) ++low;
    while (pivot < narray[high] && high > inLow) --high;
    if (low <= high) {
      std::swap(narray[low], narray[high]);
      std::swap(varObjArray[low], varObjArray[high]);
      ++low;
      --high;
    }
  }
  if (inLow < high) SortDoubleAscendingWithObjects(narray, varObjArray, inLow, high);
  if (low < inHi) SortDoubleAscendingWithObjects(narray, varObjArray, low, inHi);
}

}  // namespace quarnel
