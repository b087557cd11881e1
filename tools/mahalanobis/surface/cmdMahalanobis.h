#pragma once
// The menu command "Mahalanobis &Distances - Create Raster Surface": the
// two-step wizard (statistics source with its table-saving options, then the
// variables and the output raster), the distance surface with its two-bar
// meter, and the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdMahalanobis : public CommandBase {
 public:
  cmdMahalanobis() : CommandBase("cmdMahalanobis", 110, "clsQuarnel") {}
  std::string Name() override { return "Mahalanobis_CalcDistance"; }
  std::string Caption() override { return "Mahalanobis &Distances - Create Raster Surface"; }
  std::string Tooltip() override { return "Mahalanobis - Raster"; }
  std::string Message() override { return "Generate Raster of Mahalanobis Distances..."; }
  // Meters a run left on the screen go with the command (at shut-down).
  ~cmdMahalanobis() override;
  void OnClick() override;
};

}  // namespace quarnel
