#pragma once
// Focal statistics over a neighbourhood.

#include "platform/host/analysis/AnalysisEnvironment.h"
#include "platform/host/analysis/Neighborhood.h"

namespace host {

// The focal statistics FocalStatistics computes.
namespace focal_statistic {
inline constexpr int32_t Mean = 3;
inline constexpr int32_t StandardDeviation = 8;  // population (divisor n)
}  // namespace focal_statistic

class NeighborhoodOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "NeighborhoodOperator"; }
  // statistic: a focal_statistic code; others → error
  // 20040 "Unsupported focal statistic <n>". Float32 on the input's grid
  // (or the environment's, when set). An empty neighbourhood → error 20040.
  std::shared_ptr<Raster> FocalStatistics(const std::shared_ptr<Object>& input, int32_t statistic,
                                          const Neighborhood& neighborhood, bool ignoreNoData);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
