// Column sums, mean vector, sample covariance, Pearson correlation and
// Spearman's rank correlation of a sample matrix (one observation per row,
// one variable per column).

#include <cmath>
#include <map>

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
    HandleProcedureError(true, "ReturnStatMatrices", __FILE__);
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
    struct Group {
      double value;
      std::vector<int32_t> rows;
    };
    for (int32_t j = 0; j < m; ++j) {
      // Values that agree in their 15-digit text form are ties.
      std::vector<Group> groups;
      std::map<std::string, size_t> byKey;
      for (int32_t i = 0; i < n; ++i) {
        const std::string key = os::FormatGeneral(b(i, j));
        const auto found = byKey.find(key);
        if (found != byKey.end()) {
          groups[found->second].rows.push_back(i);
        } else {
          byKey.emplace(key, groups.size());
          groups.push_back({b(i, j), {i}});
        }
      }
      std::vector<double> values;
      for (const Group& g : groups) values.push_back(g.value);
      SortDoubleAscendingWithObjects(values, groups, 0, static_cast<int32_t>(groups.size()) - 1);
      double before = 0;
      for (const Group& g : groups) {
        const double t = static_cast<double>(g.rows.size());
        const double rank = (t + 1) / 2 + before;
        before += t;
        for (int32_t r : g.rows) ranks(r, j) = rank;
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
    HandleProcedureError(true, "ReturnSpearmansRho", __FILE__);
    return false;
  }
}

}  // namespace quarnel
