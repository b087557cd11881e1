#pragma once
// Step 2 of the Mahalanobis raster wizard, " Mahalanobis Variables [Step 2
// of 2]:": the variables step of the statistics wizard (the ordered raster
// and polygon variables, exact or interpolated values at sample points) with
// the output raster below it. When step 1 chose existing tables a third tab
// shows their variable order. OK checks the spatial references, that the
// variables fit the tables and that the output can be written (an ESRI GRID
// of a new, valid name in a folder that opens), then leaves a
// VariablesResult in frmGridLayersReturn and ends the wizard.

#include <cstdint>
#include <memory>
#include <string>

#include "tools/mahalanobis/shared/frmGridLayersBasic.h"

namespace host {
class Workspace;
}

namespace quarnel {

class frmGridLayers : public frmGridLayersBasic {
 public:
  frmGridLayers();

  // Set once per run, before the wizard shows its first step: the lists and
  // the default output, a free name beside the map document.
  void ArcApplication(const ToolContext& context);

  // Where the raster goes, as the output text last gave it.
  const std::string& OutputFolder() const { return outputFolder_; }
  const std::string& OutputName() const { return outputName_; }
  int32_t OutputKind() const { return outputKind_; }
  const std::shared_ptr<host::Workspace>& OutputWorkspace() const { return outputWorkspace_; }

  forms::Image imgBackBottom;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& cancel) override;
  void cmdOK_Click() override;

 private:
  void SetDefaultOutput();
  void txtOutput_Change();
  void cmdGetWorkspace_Click();
  // The message that refuses the output, or "" when it can be written.
  std::string OutputProblem() const;
  // The message that refuses variables the existing tables do not describe,
  // or "" when they fit (or the statistics come from samples).
  std::string TableFitProblem() const;

  std::string outputFolder_;
  std::string outputName_;
  int32_t outputKind_ = 32;
  std::shared_ptr<host::Workspace> outputWorkspace_;
};

}  // namespace quarnel
