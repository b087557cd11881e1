#pragma once
// The 3-class dialog " 3-Category Slope Position Parameters:": everything the
// TPI dialog asks for, plus the TPI thresholds [A] and [B], the names of the
// three classes (renamed through frmClassNames3) and a rich-text legend that
// follows every change of them. Its OK leaves a Slope3Request in
// frmSlope3Return.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/RichTextBox.h"
#include "tools/slope_position/SlopeRequests.h"
#include "tools/tpi/TerrainParameterDialog.h"

namespace quarnel {

class frmSlope3 : public TerrainParameterDialog {
 public:
  frmSlope3();

  // Fills the dialog from the map and the remembered settings.
  void ArcApplication(const ToolContext& context);
  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<Slope3Request> ReturnArray() const { return std::static_pointer_cast<Slope3Request>(Record()); }
  // Rebuilds the legend and the instructions from the names and thresholds.
  void RefillClasses();

  forms::RichTextBox rtbClasses;
  forms::Label Label2;
  forms::TextBox txtThreshA;
  forms::Label Label1;
  forms::TextBox txtThreshB;
  forms::CommandButton cmdReset;
  forms::Image imgNbrOptions;

 protected:
  std::vector<Anchor> Anchors() override;
  bool ExtraInputsFilled() override;
  std::shared_ptr<TPIRequest> NewRecord() override;
  bool CompleteRecord(TPIRequest& record) override;
  void StoreRequest(const TPIRequest& record) override;
  void ClearRequest() override;

 private:
  void cmdReset_Click();
  void ThresholdChanged(forms::TextBox& box, double& threshold, const char* procedure);
  // The remembered names, a default in place of an empty one.
  void LoadClassNames(bool storeDefaults);
  std::string InstructionText() const;

  std::array<std::string, 3> ClassNames;
  double ThresholdA = 0;
  double ThresholdB = 0;
};

}  // namespace quarnel
