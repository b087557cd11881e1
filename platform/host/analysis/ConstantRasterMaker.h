#pragma once
// Constant rasters: one number everywhere, costing no memory.

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class ConstantRasterMaker : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "ConstantRasterMaker"; }
  // integer: Int32, the value truncated toward zero (error 6 outside int32);
  // else Float32. The grid is the maker's environment when cell size and
  // extent are set; otherwise the constant takes the grid of whatever it is
  // combined with. NoData only outside the maker's mask.
  std::shared_ptr<Raster> MakeConstant(double value, bool integer);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
