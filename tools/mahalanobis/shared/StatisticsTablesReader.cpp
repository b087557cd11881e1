#include "tools/mahalanobis/shared/StatisticsTablesReader.h"

#include <algorithm>
#include <cmath>

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/host/Error.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Table.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"

namespace quarnel {

StatisticsFromTables ReadStatisticsTables(const MatrixTablesRecord& tables, int32_t variableCount) {
  if (!tables.MeanVector || !tables.Covariance) RaiseError(host::err::ObjectNotSet, "The tables source has no tables");
  StatisticsFromTables result;
  const struct {
    const std::shared_ptr<host::StandaloneTable>& table;
    MatrixPtr& matrix;
    const char* failure;
  } reads[] = {{tables.MeanVector, result.MeanVector, "Failed to Convert Mean Vector Table to Matrix..."},
               {tables.Covariance, result.Covariance, "Failed to Convert Covariance Table to Matrix..."}};
  for (const auto& read : reads) {
    read.matrix = std::make_shared<Matrix_kel>();
    std::shared_ptr<host::LongArray> allFields;
    bool succeeded = false;
    std::string reason;
    read.matrix->ExtractMatrixFromTable(read.table->Table(), false, allFields, succeeded, reason);
    if (!succeeded) {
      result.Failure = FailureHead() + read.failure + kCrLf + "Error Message = " + reason;
      return result;
    }
  }
  result.Failure = StatisticsTablesMisfit(*result.MeanVector, *result.Covariance, variableCount,
                                          tables.MeanVector->Name(), tables.Covariance->Name());
  if (result.Failure.empty()) result.Failure = CovarianceProblem(*result.Covariance, tables.Covariance->Name());
  return result;
}

std::string CovarianceProblem(const Matrix_kel& matrix, const std::string& tableName) {
  const int32_t n = matrix.Rows();
  DoubleGrid covariance(n, n);
  int32_t reason = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) covariance(i, j) = matrix.ReturnCellValue(i + 1, j + 1, reason);
  // The tables keep eight decimals, so a symmetric matrix read back may
  // differ in its last decimal, or in a millionth of its largest variance.
  double largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(covariance(i, i)));
  const double tolerance = 1e-6 * largest + 1e-8;
  auto refusal = [&](const std::string& reason) {
    return FailureHead() + "The covariance table " + tableName + " cannot be used:" + kCrLf + "  --> " + reason + kCrLf;
  };
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < i; ++j)
      if (!(std::fabs(covariance(i, j) - covariance(j, i)) <= tolerance))
        return refusal("it is not symmetric: row " + std::to_string(i + 1) + ", column " + std::to_string(j + 1) +
                       " differs from row " + std::to_string(j + 1) + ", column " + std::to_string(i + 1) + ".");
  // A covariance matrix is positive semi-definite: its Cholesky pivots are
  // never below 0, and a pivot of 0 (a variable without variance, or one
  // that the others determine) leaves nothing in the rest of its column.
  // Through the inverse of a table that breaks either, some "squared"
  // distances come out negative. A semi-definite table is singular where a
  // pivot is 0, and that is left to the inversion, which names it itself.
  const std::string notSemiDefinite =
      "it is not positive semi-definite, as a covariance matrix is: squared distances through its inverse "
      "would be negative.";
  DoubleGrid factor(n, n);
  for (int32_t j = 0; j < n; ++j) {
    double pivot = covariance(j, j);
    for (int32_t k = 0; k < j; ++k) pivot -= factor(j, k) * factor(j, k);
    if (!(pivot >= -1e-9 * largest)) return refusal(notSemiDefinite);
    const bool zeroPivot = pivot <= 1e-12 * largest;
    if (!zeroPivot) factor(j, j) = std::sqrt(pivot);
    for (int32_t i = j + 1; i < n; ++i) {
      double sum = covariance(i, j);
      for (int32_t k = 0; k < j; ++k) sum -= factor(i, k) * factor(j, k);
      if (!zeroPivot)
        factor(i, j) = sum / factor(j, j);
      else if (!(std::fabs(sum) <= tolerance))
        return refusal(notSemiDefinite);
    }
  }
  return "";
}

std::string StatisticsTablesMisfit(const Matrix_kel& means, const Matrix_kel& covariance, int32_t n,
                                   const std::string& meanTableName, const std::string& covarianceTableName) {
  if (means.Rows() == n && means.Columns() == 1 && covariance.Rows() == n && covariance.Columns() == n) return "";
  auto size = [](const Matrix_kel& m) { return std::to_string(m.Rows()) + " x " + std::to_string(m.Columns()); };
  return FailureHead() + "The statistics tables do not fit the " + std::to_string(n) +
         " Mahalanobis variables:" + kCrLf + "  --> Mean Vector (" + meanTableName + ") is " + size(means) +
         ", expected " + std::to_string(n) + " x 1" + kCrLf + "  --> Covariance Matrix (" + covarianceTableName +
         ") is " + size(covariance) + ", expected " + std::to_string(n) + " x " + std::to_string(n) + kCrLf;
}

}  // namespace quarnel
