#pragma once
// The squared Mahalanobis distance of every cell, built only from the host's
// raster analysis: each matrix value becomes a constant raster, the
// deviations x - m come from one subtraction per variable, and the two sums
// of products are map-algebra expressions:
//
//   D2 = sum_j ( sum_k (x_k - m_k) * S^-1(k, j) ) * (x_j - m_j)
//
// For n variables that is n subtractions, n + n^2 constants and n + 1
// expressions; no cell passes through this code (the engine evaluates the
// whole chain once, when the result is saved or its statistics are taken).
//
// The steps report into the two-bar meter of the extension's
// ProgressMeterForm (when there is one) and can be stopped from it: a stop
// leaves the rich-text cancel note in the progress state, sets Stopped and
// the step returns nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace os {
class Object;
}
namespace host {
class Application;
class Raster;
}  // namespace host

namespace quarnel {

class Matrix_kel;
class clsExtension;
struct MahalProgress;

// A matrix of rasters (bands or analysis results), rows of elements counted
// from 0; the column count is that of row 0.
using RasterMatrix = std::vector<std::vector<std::shared_ptr<os::Object>>>;

// The n x 1 matrix of the prepared variables' bands, in the list's order.
RasterMatrix MakeRasterMatrix(const MahalVariableList& variables);

// The n x 1 matrix of deviation rasters, band minus a constant of its mean
// (one main step). Nothing after a stop, after an error (reported here) or
// when a mean cannot be read (failed set, failureText says why).
std::optional<RasterMatrix> ReturnXMinusMeans(const RasterMatrix& bands, const Matrix_kel& means, bool& failed,
                                              std::string& failureText, clsExtension& extension,
                                              const std::shared_ptr<host::Application>& application,
                                              MahalProgress& progress);

// Rows and columns exchanged; the same raster objects, no copies.
RasterMatrix TransposeRasterMatrix(const RasterMatrix& matrix);

// The 1 x n row of sum_k deviation_k * S^-1(k, j), one expression and one
// main step per column j. Nothing after a stop.
std::optional<RasterMatrix> MahalStep1(const RasterMatrix& deviationRow, const Matrix_kel& inverse,
                                       clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                       MahalProgress& progress);

// The distance raster, sum_j step1_j * deviation_j (the last main step).
// Null after a stop.
std::shared_ptr<host::Raster> MahalStep2(const RasterMatrix& step1Row, const RasterMatrix& deviations,
                                         clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                         MahalProgress& progress);

// The expressions of the two steps for n variables:
// ([Mean0] * [Var0]) + ... and ([Step1_0] * [Mean_0]) + ...
std::string MahalStep1Expression(int32_t n);
std::string MahalStep2Expression(int32_t n);

}  // namespace quarnel
