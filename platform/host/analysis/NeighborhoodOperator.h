#pragma once
// Focal statistics over a neighbourhood.

#include "platform/host/analysis/AnalysisEnvironment.h"
#include "platform/host/analysis/Neighborhood.h"

namespace host {

class NeighborhoodOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "NeighborhoodOperator"; }
  // statistic 3 mean, 8 standard deviation (population); others → error
  // 20040 "Unsupported focal statistic <n>". Float32 on the input's grid
  // (or the environment's, when set). An empty neighbourhood → error 20040.
  std::shared_ptr<Raster> FocalStatistics(const std::shared_ptr<Object>& input, int32_t statistic,
                                          const Neighborhood& neighborhood, bool ignoreNoData);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
