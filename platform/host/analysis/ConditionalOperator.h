#pragma once
// The conditional choice between two rasters cell by cell.

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class ConditionalOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "ConditionalOperator"; }
  // cond NoData → NoData; cond != 0 → whenTrue's cell; cond == 0 → whenFalse's.
  // Integer when both branches are integer, else Float32.
  std::shared_ptr<Raster> Con(const std::shared_ptr<Object>& cond, const std::shared_ptr<Object>& whenTrue,
                              const std::shared_ptr<Object>& whenFalse);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
