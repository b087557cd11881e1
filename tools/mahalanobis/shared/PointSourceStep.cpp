/*
 * Keeps the source-layer state of a wizard step from the tool context to its release. TakeContext
 * stores the host and document, FillPointLayers lists the layers of the document's focus map, and
 * a chosen row becomes the two counts. A row number of the list box is also the index into
 * PointLayers, so both must keep the same order. The derived step's CheckEnable runs after
 * loading, after the instructions and after counting.
 */
#include "tools/mahalanobis/shared/PointSourceStep.h"

#include "platform/forms/Buttons.h"
#include "platform/forms/RichTextBox.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"

namespace quarnel {

void PointSourceStep::LoadStep(forms::CommandButton& ok, std::initializer_list<Anchor> anchors) {
  PlaceStep();
  FitHeightToButton(*this, ok);
  RegisterAnchors(anchors);
  CheckEnable();
}

void PointSourceStep::Form_Activate() {
  Guard("Form_Activate", [this] { Extension().SetShouldContinue(false); });
}

void PointSourceStep::TakeContext(const ToolContext& context) {
  KeepContext(context);
  HostApplication = context.Application;
  MapDocument = HostApplication->Document();
  Extension().SetShouldContinue(false);
}

void PointSourceStep::ShowInstructions(forms::RichTextBox& message, const std::string& rtf) {
  message.SetTextRTF(rtf);
  Extension().SetShouldContinue(false);
  CheckEnable();
}

void PointSourceStep::ReleaseSourceStep() {
  MapDocument.reset();
  HostApplication.reset();
  PointLayers.clear();
  ReleaseStep();
}

// Needs TakeContext first, as MapDocument is dereferenced here.
void PointSourceStep::FillPointLayers() { PointLayers = FillPointSourceList(MapDocument->FocusMap(), PointSource()); }

void PointSourceStep::ShowChosenPointCounts() {
  const int32_t row = PointSource().layers.ListIndex();
  // With no row chosen the index is negative: the earlier counts stay and only CheckEnable runs.
  if (row >= 0) {
    const PointCounts counts = ShowPointCounts(*PointLayers.at(static_cast<size_t>(row)), PointSource());
    PointCount = counts.all;
    SelectedPointCount = counts.selected;
  }
  CheckEnable();
}

}  // namespace quarnel
