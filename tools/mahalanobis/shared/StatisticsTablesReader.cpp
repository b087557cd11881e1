#include "tools/mahalanobis/shared/StatisticsTablesReader.h"

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/Error.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Table.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"

namespace quarnel {

namespace {
constexpr const char* kStatisticsTablesReaderCrLf = "\r\n";
}  // namespace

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
      result.Failure = FailureHead() + read.failure + kStatisticsTablesReaderCrLf + "Error Message = " + reason;
      return result;
    }
  }
  result.Failure = StatisticsTablesMisfit(*result.MeanVector, *result.Covariance, variableCount,
                                          tables.MeanVector->Name(), tables.Covariance->Name());
  return result;
}

std::string StatisticsTablesMisfit(const Matrix_kel& means, const Matrix_kel& covariance, int32_t n,
                                   const std::string& meanTableName, const std::string& covarianceTableName) {
  if (means.Rows() == n && means.Columns() == 1 && covariance.Rows() == n && covariance.Columns() == n) return "";
  auto size = [](const Matrix_kel& m) { return std::to_string(m.Rows()) + " x " + std::to_string(m.Columns()); };
  return FailureHead() + "The statistics tables do not fit the " + std::to_string(n) +
         " Mahalanobis variables:" + kStatisticsTablesReaderCrLf + "  --> Mean Vector (" + meanTableName + ") is " +
         size(means) + ", expected " + std::to_string(n) + " x 1" + kStatisticsTablesReaderCrLf +
         "  --> Covariance Matrix (" + covarianceTableName + ") is " + size(covariance) + ", expected " +
         std::to_string(n) + " x " + std::to_string(n) + kStatisticsTablesReaderCrLf;
}

}  // namespace quarnel
