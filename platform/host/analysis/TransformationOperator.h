#pragma once
// Reprojection of a raster into another spatial reference, and a raster
// brought onto an analysis grid as it is.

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
  // The input on the environment's output grid (cell size, extent and snap
  // raster, output spatial reference, mask), each cell taking the input cell
  // that holds its centre: its pixel type, its NoData and every value
  // unchanged, the extremes of its type included, which map algebra's
  // 32-bit integers and floats keep for NoData. Lazy, as ProjectFast.
  std::shared_ptr<Raster> Resample(const std::shared_ptr<Object>& geodataset);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
