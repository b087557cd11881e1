#pragma once
// What the first steps of the statistics and Mahalanobis wizards share: the
// map and the host they take from the tool context, the point-layer list
// with its all/selected counts, their loading, activation and unloading.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tools/mahalanobis/shared/PointSourceChoice.h"
#include "tools/mahalanobis/shared/WizardStep.h"

namespace forms {
class CommandButton;
class RichTextBox;
}  // namespace forms

namespace host {
class Application;
class FeatureLayer;
class MapDocument;
}  // namespace host

namespace quarnel {

class PointSourceStep : public WizardStep {
 protected:
  using WizardStep::WizardStep;

  // Form_Load: placed, fitted to the OK button, the anchors registered in
  // order, then CheckEnable.
  void LoadStep(forms::CommandButton& ok, std::initializer_list<Anchor> anchors);
  void Form_Activate() override;
  // The start of ArcApplication: keeps the context, takes the host and its
  // document, and leaves ShouldContinue False.
  void TakeContext(const ToolContext& context);
  // The end of ArcApplication: the instructions shown, ShouldContinue False
  // again, then CheckEnable.
  void ShowInstructions(forms::RichTextBox& message, const std::string& rtf);
  // Form_Unload's share: the host, the map, the point layers, the anchors.
  void ReleaseSourceStep();

  virtual void CheckEnable() = 0;
  virtual PointSourceControls PointSource() = 0;
  void FillPointLayers();
  // The counts of the chosen point layer (lbxPointLayers' Click).
  void ShowChosenPointCounts();

  std::shared_ptr<host::MapDocument> MapDocument;
  std::shared_ptr<host::Application> HostApplication;
  std::vector<std::shared_ptr<host::FeatureLayer>> PointLayers;
  int32_t PointCount = 0;
  int32_t SelectedPointCount = 0;
};

}  // namespace quarnel
