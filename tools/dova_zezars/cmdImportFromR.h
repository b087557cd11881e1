#pragma once
// The menu command "Land Facet &Clusters from 'R'...": runs the four-step
// import wizard that collects the R cluster results and the classification
// settings in the extension, then classifies the landscape into land facets.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdImportFromR : public CommandBase {
 public:
  cmdImportFromR() : CommandBase("cmdImportFromR", 117) {}
  std::string Name() override { return "Import_From_R"; }
  std::string Caption() override { return "Land Facet &Clusters from 'R'..."; }
  std::string Message() override { return "Classify the landscape according to fuzzy cluster rules developed in R..."; }
  void OnClick() override;
};

}  // namespace quarnel
