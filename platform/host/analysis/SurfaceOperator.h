#pragma once
// Surface derivatives of an elevation raster.

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class SurfaceOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "SurfaceOperator"; }
  // Horn's slope: measurement 1 degrees, 2 percent rise (error 5 otherwise).
  std::shared_ptr<Raster> Slope(const std::shared_ptr<Object>& input, int32_t measurement, double zFactor = 1.0);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
