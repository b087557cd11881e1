#pragma once
// Features burnt onto a grid, tile by tile.

#include <string>
#include <vector>

#include "platform/host/engine/Node.h"

namespace host::engine {

// One feature: its geometry as WKB in the grid's spatial reference, its
// object ID and its value (null: the cells it covers are NoData).
struct BurnFeature {
  int64_t oid = 0;
  std::string wkb;
  double value = 0.0;
  bool null = false;
};

// A polygon covers a cell when it contains the cell's centre; a line covers
// the cells it passes through; a point the cell containing it. Where
// features overlap the highest object ID wins. Cells no feature covers are
// NoData. pixelType: Int32 or Float32. Error 5 for a geometry OGR cannot read.
NodePtr MakeRasterize(GridSpec grid, std::vector<BurnFeature> features, int32_t pixelType);

}  // namespace host::engine
