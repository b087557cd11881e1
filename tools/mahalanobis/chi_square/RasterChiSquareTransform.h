#pragma once
// The chi-square transform: a raster of squared Mahalanobis distances becomes
// a raster of chi-square p-values (the upper tail for the request's degrees
// of freedom), 32-bit floats on the input's grid with NoData -9999, added to
// the map as a red-to-green stretched layer. Returns the plain-text report,
// or "Function failed..." after the error has been reported; a failed run
// leaves no output behind and the progress bar hidden.

#include <cstdint>
#include <string>

#include "common/RasterToolRun.h"
#include "common/ToolContext.h"

namespace quarnel {

struct ChiSquareRequest;
class ChiSquareTail;
struct StatWarnings;

inline constexpr float kChiSquareNoData = kRasterToolNoData;

// One cell: the p-value of a distance x >= 0, else NoData (no data, NaN,
// negative). A value the distribution cannot evaluate (a warning counted in
// `warnings`) is NoData too, never a made-up p-value.
float ChiSquarePValueCell(double x, bool valid, const ChiSquareTail& tail, StatWarnings& warnings);

std::string RasterChiSquareTransform(const ToolContext& context, const ChiSquareRequest& request);

}  // namespace quarnel
