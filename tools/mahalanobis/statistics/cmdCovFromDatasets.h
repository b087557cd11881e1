#pragma once
// The menu command "&Statistical Matrices, Vector and Raster Inputs": the
// three-step wizard (sample source, variables, tables to save), then the
// statistics computation with its two-bar meter and the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdCovFromDatasets : public CommandBase {
 public:
  cmdCovFromDatasets()
      : CommandBase("cmdCovFromDatasets", 112, "general_tools\\Mahalanobis\\Code\\clsCovFromDatasets") {}
  std::string Name() override { return "Mahalanobis_CalcStatsFromDatasets"; }
  std::string Caption() override { return "&Statistical Matrices, Vector and Raster Inputs"; }
  std::string Tooltip() override { return "Statistical Matrices, Vector and Raster Inputs"; }
  std::string Message() override {
    return "Calculate Statistical Matrices from Multiple Vector and Raster Datasets...";
  }
  // Meters a run left on the screen go with the command (at shut-down).
  ~cmdCovFromDatasets() override;
  void OnClick() override;
};

}  // namespace quarnel
