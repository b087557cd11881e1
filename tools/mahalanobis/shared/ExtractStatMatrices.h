#pragma once
// The sampling stages of the statistics jobs: every variable read at every
// sample point, the points where each variable has a value kept, and the
// mean vector, covariance, Pearson and (on request) Spearman correlation of
// those points. A raster category is first turned into one sample point per
// cell centre.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class Application;
class PointCollection;
class RasterDataset;
}  // namespace host

namespace quarnel {

// What the sampling stages give back. MeanVector (1 x n) and Covariance stay
// null matrices (IsNull) when no statistics could be made; Correlation and
// Spearman keep what the caller passed until they are formed.
struct SampleStatistics {
  MatrixPtr MeanVector = std::make_shared<Matrix_kel>();
  MatrixPtr Covariance = std::make_shared<Matrix_kel>();
  MatrixPtr Correlation = std::make_shared<Matrix_kel>();
  // Set to a matrix before the call to have Spearman's rank correlation made.
  MatrixPtr Spearman;
  int32_t PointsUsed = 0;
  // Why a statistic could not be formed, or "Operation Successful".
  std::string Outcome;
  std::string SpearmanOutcome;
};

// Main steps "Extracting Raster Values from Sample Points..." and
// "Calculating Statistical Matrices..." (two steps of the progress job).
// `variables` as UnifyProjections left them; interpolate: bilinear values
// from the four nearest cells of the prepared raster, else the value of the
// variable's own cell under each point (a raster in another reference read
// where it is, at the points taken into its reference, not its projection).
// A stop leaves the results as they stood. Errors go on to the caller.
void ExtractStatMatricesFromPointCollection(const std::shared_ptr<host::PointCollection>& points,
                                            const MahalVariableList& variables, bool interpolate,
                                            SampleStatistics& statistics, clsExtension& extension,
                                            const std::shared_ptr<host::Application>& application,
                                            MahalProgress& progress);

// Main step "Converting Raster Region to Sample Points...", then the point
// stages on the region's cell centres with exact values (three steps).
void ExtractStatMatricesFromRaster(const std::shared_ptr<host::RasterDataset>& region,
                                   const MahalVariableList& variables, SampleStatistics& statistics,
                                   clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                   MahalProgress& progress);

// The rows of the variables' values at the points where none is missing,
// in point order, one column per variable; values[k][i] is variable k at
// point i (Null when missing). No row at all: a grid of 0 rows.
DoubleGrid CompleteRows(const std::vector<std::shared_ptr<host::VariantArray>>& values, int32_t pointCount);

}  // namespace quarnel
