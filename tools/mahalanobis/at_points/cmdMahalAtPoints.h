#pragma once
// The menu command "Mahalanobis Distances - At &Points": the three-step
// wizard (points and statistics tables, variables, output), then the
// distances at the points with the two-bar meter and the rich-text report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdMahalAtPoints : public CommandBase {
 public:
  cmdMahalAtPoints() : CommandBase("cmdMahalAtPoints", 111, "clsMahalAtPoints") {}
  std::string Name() override { return "Mahalanobis_AtPoints"; }
  std::string Caption() override { return "Mahalanobis Distances - At &Points"; }
  std::string Tooltip() override { return "Mahalanobis - Points"; }
  std::string Message() override { return "Calculate Mahalanobis Distance Values at Sample Points..."; }
  // Meters a run left on the screen go with the command (at shut-down).
  ~cmdMahalAtPoints() override;
  void OnClick() override;
};

}  // namespace quarnel
