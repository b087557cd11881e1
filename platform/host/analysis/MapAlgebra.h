#pragma once
// Map algebra expressions over bound rasters: + - * / , unary minus,
// parentheses, numbers and [name] references.

#include <map>
#include <string>

#include "platform/host/analysis/AnalysisEnvironment.h"

namespace host {

class MapAlgebra : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "MapAlgebra"; }

  // Names are matched ASCII case-insensitively; binding a name again
  // replaces the raster. The raster is resolved when an expression runs.
  void BindRaster(const std::shared_ptr<Object>& geodataset, const std::string& name);
  void UnbindRaster(const std::string& name);
  // The expression's result on the environment's output grid over every
  // raster it names. Unknown names and syntax errors → error 20041 with
  // the (1-based) character position.
  std::shared_ptr<Raster> Execute(const std::string& expression);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }

 private:
  std::map<std::string, std::shared_ptr<Object>> bound_;  // keyed by lower-case name
};

}  // namespace host
