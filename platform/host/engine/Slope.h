#pragma once
// Surface slope by Horn's method.

#include "platform/host/engine/Node.h"

namespace host::engine {

enum class SlopeMeasure : int32_t { Degrees = 1, PercentRise = 2 };

// Float32 on the input's grid. A NoData processing cell gives NoData; a
// neighbour that is NoData or outside the raster takes the processing
// cell's value, so edge cells get a slope. On a geographic grid each row's
// spacing is measured in metres at its latitude on the reference's
// ellipsoid (and in the reference's vertical unit, when it gives one).
NodePtr MakeSlope(NodePtr input, SlopeMeasure measure, double zFactor);

}  // namespace host::engine
