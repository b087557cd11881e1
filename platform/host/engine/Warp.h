#pragma once
// Reprojection of a node through the GDAL warper, tile by tile.

#include <string>

#include "platform/host/engine/Node.h"

namespace host::engine {

enum class WarpResample : int32_t { Nearest = 0, Bilinear = 1, Cubic = 2 };

// How two grid spatial references (WKT, empty when missing) relate: the same
// reference, two references a transformation joins, or no way between them
// (exactly one missing, or a local one against another).
enum class SRRelation { Same, Projectable, Impossible };
SRRelation RelateSpatialReferences(const std::string& from, const std::string& to);

// The grid GDAL suggests for `input` in the spatial reference `wkt`: square
// cells of `cellSize` when it is > 0, else the mean of the suggested x and y
// resolutions; the suggested extent enlarged to whole cells. Error 20020
// when no transformation exists.
GridSpec SuggestWarpGrid(const NodePtr& input, const std::string& wkt, double cellSize);

// input on the target grid. A file source is warped from its file; any other
// node from the rows of it that the tile needs. Interpolating kernels use
// only valid source cells; a target cell whose centre falls in a NoData
// source cell is NoData. Output type: the input's, Float32 for bilinear or
// cubic on integer input. Error 20020 when the spatial references cannot be
// joined, 20040 for an input without a grid.
NodePtr MakeWarp(NodePtr input, GridSpec target, WarpResample resample);

}  // namespace host::engine
