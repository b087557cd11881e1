#pragma once
// Features burnt onto a grid, tile by tile.

#include <vector>

#include "platform/host/engine/FeatureBurn.h"
#include "platform/host/engine/Node.h"

namespace host::engine {

// A polygon covers a cell when it contains the cell's centre; a line covers
// the cells it passes through; a point the cell containing it. Where
// features overlap the highest object ID wins. Cells no feature covers are
// NoData. pixelType: Int32 or Float32. Error 5 for a geometry OGR cannot read.
NodePtr MakeRasterize(GridSpec grid, std::vector<BurnFeature> features, int32_t pixelType);

}  // namespace host::engine
