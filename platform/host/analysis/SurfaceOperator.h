#pragma once
// Surface derivatives of an elevation raster.

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

// How Slope measures the slope.
namespace slope_measurement {
inline constexpr int32_t Degrees = 1;
inline constexpr int32_t PercentRise = 2;
}  // namespace slope_measurement

class SurfaceOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "SurfaceOperator"; }
  // Horn's slope in a slope_measurement (error 5 otherwise).
  std::shared_ptr<Raster> Slope(const std::shared_ptr<Object>& input, int32_t measurement, double zFactor = 1.0);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
