#pragma once
// An analysis mask of polygons: cells whose centre lies in no polygon become
// NoData. Computed tile by tile; the polygons meeting a tile are found
// through an STR-tree, so no full-raster buffer is ever made.

#include <string>
#include <vector>

#include "platform/host/engine/Node.h"

namespace host::engine {

// input's cells where their centre lies inside one of the polygons (WKB in
// input's grid and spatial reference; holes are outside), NoData elsewhere.
// Same grid, pixel type and NoData as input. Error 5 for an unreadable
// geometry, 20040 for an input without a grid.
NodePtr MakeFeatureMask(NodePtr input, std::vector<std::string> polygons);

}  // namespace host::engine
