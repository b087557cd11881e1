#pragma once
// The computations of the density, diversity and invert tools. Each writes
// a new single-band raster of 32-bit floats (NoData -9999) on the input
// band's grid, adds it to the map and returns the plain-text report, or
// "Function failed..." after reporting an error.

#include <memory>
#include <string>

#include "common/ToolContext.h"
#include "tools/raster_tools/RasterToolRequests.h"

namespace host {
class AlgorithmicColorRamp;
}

namespace quarnel {

// The share of the circle around each cell whose value is one of the
// category's raster values, rounded to 5 decimals.
std::string CreateDensityRaster(const ToolContext& context, const DensityRequest& request);

// Shannon's index of the values in the circle around each cell.
std::string CreateDiversityRaster(const ToolContext& context, const DiversityRequest& request);

// 1 / (x + c) of every cell; NoData where x is NoData, the sum is exactly 0
// or the reciprocal is beyond what a 32-bit float holds.
std::string InvertRaster(const ToolContext& context, const InvertRequest& request);

// The density layer's ramp: 130 colours from white to a colour whose red,
// green and blue each lie from 50 to 150, drawn anew from the system's
// random numbers (seeded from the clock) at every call.
std::shared_ptr<host::AlgorithmicColorRamp> WhiteToRandomColorRamp();

// The value an inverted cell gets: -9999 for NoData.
float InvertedCell(double value, bool valid, double add);

}  // namespace quarnel
