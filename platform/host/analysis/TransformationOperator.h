#pragma once
// Reprojection of a raster into another spatial reference.

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class TransformationOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "TransformationOperator"; }
  // resample 0 nearest, 1 bilinear, 2 cubic (error 5 otherwise). cellSize a
  // number gives square cells of that size; Empty takes the mean of GDAL's
  // suggested resolutions. An input already in sr comes back unchanged.
  // Lazy: warped tile by tile when the result is read or saved.
  std::shared_ptr<Raster> ProjectFast(const std::shared_ptr<Object>& geodataset,
                                      const std::shared_ptr<SpatialReference>& sr, int32_t resample,
                                      const Variant& cellSize = Variant());

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
