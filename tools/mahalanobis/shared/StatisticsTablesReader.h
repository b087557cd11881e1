#pragma once
// Reading an existing mean vector and covariance matrix back from the tables
// the statistics tools wrote (or any tables of that shape), for a
// computation over n variables. Both Mahalanobis tools read their tables
// through this one step, so a table that does not convert or does not fit
// the variables ends either run with the same text.

#include <cstdint>
#include <string>

#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

struct StatisticsFromTables {
  MatrixPtr MeanVector;  // n x 1 when Failure is empty
  MatrixPtr Covariance;  // n x n when Failure is empty
  // Empty when both tables were read and fit; otherwise the whole failure
  // text the run ends with ("Operation Failed:" ...).
  std::string Failure;
};

// Reads the mean-vector table, then the covariance table (every field but
// the object identifier a column, every record a row), and checks both
// against `variableCount` and the covariance for a covariance matrix. Errors of the tables themselves go on to the
// caller; a null table in the record is an ObjectNotSet error.
StatisticsFromTables ReadStatisticsTables(const MatrixTablesRecord& tables, int32_t variableCount);

// Empty when the mean vector is n x 1 and the covariance n x n; otherwise
// the failure text naming both sizes: tables of another size than the
// variables would give wrong distances without any sign of it.
std::string StatisticsTablesMisfit(const Matrix_kel& means, const Matrix_kel& covariance, int32_t n,
                                   const std::string& meanTableName, const std::string& covarianceTableName);

// Empty for a symmetric, positive semi-definite matrix (a singular one is
// left to the inversion); otherwise the failure text naming the table and
// the reason. An edited table of either kind would be inverted and give
// wrong, even negative, squared distances.
std::string CovarianceProblem(const Matrix_kel& covariance, const std::string& tableName);

}  // namespace quarnel
