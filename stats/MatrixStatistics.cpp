// Column sums, mean vector, sample covariance, Pearson correlation and
// Spearman's rank correlation of a sample matrix (one observation per row,
// one variable per column).

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/os/Locale.h"
#include "stats/Matrix_kel.h"

namespace quarnel {

namespace {

// The first column whose values are all exactly equal, or -1. Such a column
// has no variance; its correlations would be rounding noise or 0 / 0.
int32_t ConstantColumn(const DoubleGrid& x) {
  for (int32_t j = 0; j < x.Columns(); ++j) {
    bool constant = true;
    for (int32_t i = 1; i < x.Rows() && constant; ++i) constant = x(i, j) == x(0, j);
    if (constant) return j;
  }
  return -1;
}

// Whether two neighbouring values of a sorted column are ties: equal, or
// equal in their general text form (15 significant digits). Two values of
// one text form lie within 1e-14 of each other relative to their size, so
// values further apart are told apart without formatting them.
bool SameRankGroup(double lower, double higher) {
  if (lower == higher) return true;
  if (higher - lower > 1e-13 * std::max(std::fabs(lower), std::fabs(higher))) return false;
  return os::FormatGeneral(lower) == os::FormatGeneral(higher);
}

}  // namespace

bool Matrix_kel::ReturnStatMatrices(std::string& strFailureReason, MatrixPtr& pSums, MatrixPtr& pMeanVector,
                                    MatrixPtr& pCovMatrix, MatrixPtr& pCorrMatrix) const {
  try {
    if (!pSums && !pMeanVector && !pCovMatrix && !pCorrMatrix) {
      strFailureReason = "No Statistical Matrices Specified!";
      return false;
    }
    strFailureReason = "Operation Successful";
    bool transposed = false;
    Transpose(transposed);
    if (!transposed) {
      strFailureReason = "Failed to transpose original matrix...";
      return false;
    }
    const int32_t n = rows_;
    bool ok = false;
    const bool wantMeans = pMeanVector || pCovMatrix || pCorrMatrix;
    const bool wantCov = pCovMatrix || pCorrMatrix;
    const bool wantCorr = static_cast<bool>(pCorrMatrix);

    pSums = ReturnSumOfColumns(ok);
    if (!ok) {
      strFailureReason = "Failed to create sum of columns...";
      return false;
    }
    if (!wantMeans) return true;

    const double reciprocal = 1.0 / n;
    pMeanVector = pSums->MultByConst(host::Variant(reciprocal), ok);
    if (!pMeanVector || !ok) {
      strFailureReason = "Failed to create mean vector...";
      return false;
    }
    if (!wantCov) return true;

    if (n < 2) RaiseError(kDivisionByZeroNumber, "Division by zero");
    const DoubleGrid& x = Elements();
    const DoubleGrid means = *pMeanVector->MatrixArray();
    const int32_t m = means.Columns();
    DoubleGrid c(m, m);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < m; ++j)
        for (int32_t k = 0; k < m; ++k)
          c(j, k) = CheckedResult(c(j, k) + (x(i, j) - means(0, j)) * (x(i, k) - means(0, k)));
    Matrix_kel cross;
    cross.SetMatrixArray(c);
    pCovMatrix = cross.MultByConst(host::Variant(1.0 / (n - 1)), ok);
    if (!pCovMatrix || !ok) {
      strFailureReason = "Failed to create Covariance Matrix...";
      return false;
    }
    if (!wantCorr) return true;

    const int32_t constant = ConstantColumn(x);
    if (constant >= 0) {
      strFailureReason = "Failed to create Correlation Matrix: the variable in column " + std::to_string(constant + 1) +
                         " has the same value in every row, so it has no variance and no correlation...";
      return false;
    }
    const DoubleGrid s = *pCovMatrix->MatrixArray();
    DoubleGrid r(m, m);
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t j = 0; j < m; ++j) {
        const double denominator = std::sqrt(s(i, i)) * std::sqrt(s(j, j));
        r(i, j) = CheckedResult(s(i, j) / denominator, denominator == 0);
      }
    }
    pCorrMatrix = std::make_shared<Matrix_kel>();
    pCorrMatrix->SetMatrixArray(r);
    return true;
  } catch (...) {
    HandleProcedureError(true, "ReturnStatMatrices", kMatrixKelModule);
    return false;
  }
}

bool Matrix_kel::ReturnSpearmansRho(MatrixPtr& pSpearmansRho, MatrixPtr& pRankCovMatrix, MatrixPtr& pRankValues,
                                    std::string& strFailureReason) const {
  try {
    const DoubleGrid& b = Elements();
    const int32_t n = b.Rows();
    const int32_t m = b.Columns();
    DoubleGrid ranks(n, m);
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::vector<double> column(static_cast<size_t>(n));
    for (int32_t j = 0; j < m; ++j) {
      // Sorted by value, the values of one 15-digit text form (the ties)
      // stand together: rounding to 15 digits never reverses an order.
      for (int32_t i = 0; i < n; ++i) column[i] = b(i, j);
      std::iota(order.begin(), order.end(), 0);
      std::sort(order.begin(), order.end(), [&](int32_t a, int32_t c) { return column[a] < column[c]; });
      double before = 0;
      for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && SameRankGroup(column[order[end - 1]], column[order[end]])) ++end;
        const double t = static_cast<double>(end - first);
        const double rank = (t + 1) / 2 + before;
        before += t;
        for (size_t k = first; k < end; ++k) ranks(order[k], j) = rank;
        first = end;
      }
    }
    auto rankMatrix = std::make_shared<Matrix_kel>();
    rankMatrix->SetMatrixArray(ranks);
    MatrixPtr sums = std::make_shared<Matrix_kel>();
    MatrixPtr means = std::make_shared<Matrix_kel>();
    MatrixPtr cov = std::make_shared<Matrix_kel>();
    MatrixPtr corr = std::make_shared<Matrix_kel>();
    std::string inner;
    if (!rankMatrix->ReturnStatMatrices(inner, sums, means, cov, corr)) {
      strFailureReason = "Failed in General Statistical Function:  " + inner;
      return false;
    }
    pSpearmansRho = corr;
    if (pRankValues) pRankValues = rankMatrix;
    if (pRankCovMatrix) pRankCovMatrix = cov;
    return true;
  } catch (...) {
    HandleProcedureError(true, "ReturnSpearmansRho", kMatrixKelModule);
    return false;
  }
}

}  // namespace quarnel
