#pragma once
// Step 4 of the import wizard, " Classify Land Facets, Step 4 of 4:": the
// fuzziness parameter (typed, or loaded from R's one-line file) and the
// confusion-index threshold. Both live in the extension, which keeps them
// with the map document; OK ends the wizard for the classification.

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "tools/import_r/ImportStepDialog.h"

namespace quarnel {

// The values a step opens with when the stored one is not above 0.
inline constexpr double kDefaultFuzzinessParam = 1.5;
inline constexpr double kDefaultFuzzinessThreshold = 0.6;

class frmRImport_4 : public ImportStepDialog {
 public:
  frmRImport_4();

  void ArcApplication(const ToolContext& context);

  forms::RichTextBox rtbInstructions;
  forms::Image imgBack;
  forms::Image Image2;
  forms::Image Image1;
  forms::Image imgParams;
  forms::Label lblClass1;
  forms::TextBox txt1;
  forms::CommandButton cmdLoad;
  forms::Label lbl2;
  forms::TextBox txt2;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;
  forms::CommonDialog cdlg;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void CheckEnable();
  void txt1_Change();
  void txt2_Change();
  void cmdLoad_Click();
  void cmdOK_Click();
  void cmdBack_Click();
  void cmdCancel_Click();
};

}  // namespace quarnel
