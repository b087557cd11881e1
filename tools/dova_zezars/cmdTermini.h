#pragma once
// The menu command "Identify &Termini Polygons...": the termini dialog, then
// CalcLandFacetTermini on the request it left in the extension, the report,
// the clearing of the request and the document update.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdTermini : public CommandBase {
 public:
  cmdTermini() : CommandBase("cmdTermini", 118) {}
  std::string Name() override { return "Dova_Zezar_Termini"; }
  std::string Caption() override { return "Identify &Termini Polygons..."; }
  std::string Message() override {
    return "Identify Land Facet Termini polygons located in both Wildland Block polygons...";
  }
  void OnClick() override;
};

}  // namespace quarnel
