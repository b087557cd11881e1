#pragma once
// Reprojection of a file band through the GDAL warper, tile by tile.

#include "platform/host/engine/Node.h"

namespace host::engine {

enum class WarpResample : int32_t { Nearest = 0, Bilinear = 1, Cubic = 2 };

// The grid GDAL suggests for the file source `input` in the spatial
// reference `wkt`: square cells of `cellSize` when it is > 0, else the mean
// of the suggested x and y resolutions; the suggested extent enlarged to
// whole cells. Error 20020 when no transformation exists.
GridSpec SuggestWarpGrid(const NodePtr& input, const std::string& wkt, double cellSize);

// input must be a file source (error 5 otherwise). Interpolating kernels use
// only valid source cells; a target cell whose centre falls in a NoData
// source cell is NoData. Output type: the input's, Float32 for bilinear or
// cubic on integer input.
NodePtr MakeWarp(NodePtr input, GridSpec target, WarpResample resample);

}  // namespace host::engine
