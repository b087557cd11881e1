#pragma once
// A stand-alone analysis environment (settings only, no operations).

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class RasterAnalysisEnvironment : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "RasterAnalysisEnvironment"; }

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
