#pragma once
// The class tree of the slope-position tools: cell-by-cell "<=" tests of the
// TPI (and slope) surfaces against constant threshold rasters, combined by
// conditional choices into an integer raster of classes 1 to n. A value equal
// to a threshold belongs to the lower (or gentler) class.

#include <memory>
#include <vector>

namespace host {
class ConditionalOperator;
class ConstantRasterMaker;
class RasterDataset;
class RasterMathOperator;
}  // namespace host

namespace quarnel {

struct SlopeClassThresholds {
  std::vector<double> tpi;  // A, B (3 and 4 classes), A, B, C, D (6 classes)
  double slope = 0.0;       // S in degrees; unused for 3 classes
};

// classCount is 3, 4 or 6; `slope` may be null for 3 classes. The thresholds
// are used as given, whatever their order.
std::shared_ptr<host::RasterDataset> BuildSlopeClassTree(
    int classCount, const std::shared_ptr<host::RasterDataset>& tpi, const std::shared_ptr<host::RasterDataset>& slope,
    const SlopeClassThresholds& thresholds, host::ConstantRasterMaker& constants, host::RasterMathOperator& logical,
    host::ConditionalOperator& conditional);

}  // namespace quarnel
