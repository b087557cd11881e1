/*
 * Checks the slope measurement, brings the input onto the output grid and wraps it in an engine
 * slope node.
 */
#include "platform/host/analysis/SurfaceOperator.h"

#include "platform/host/data/raster/Raster.h"
#include "platform/host/engine/Slope.h"

namespace host {

std::shared_ptr<Raster> SurfaceOperator::Slope(const std::shared_ptr<Object>& input, int32_t measurement,
                                               double zFactor) {
  // Must precede the cast below, which would carry any integer into the engine's enum; 3, for
  // instance, throws here.
  if (measurement != slope_measurement::Degrees && measurement != slope_measurement::PercentRise)
    throw Error(err::InvalidArgument, ClassName(), "Unknown slope measurement " + std::to_string(measurement));
  const engine::NodePtr in = NodeOf(input);
  return Result(
      engine::MakeSlope(Align(in, OutputGrid({in})), static_cast<engine::SlopeMeasure>(measurement), zFactor));
}

}  // namespace host
