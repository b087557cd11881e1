#pragma once
// The dialog " Rename Classes:" of the 3-class slope-position tool: three
// boxes with the remembered names of classes 1 (low TPI) to 3 (high TPI).
// OK stores them in the extension as typed; Cancel leaves them.

#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"

namespace quarnel {

class frmClassNames3 : public forms::Form {
 public:
  frmClassNames3();

  // Keeps the context and shows the remembered names.
  void theParameters(const ToolContext& context);
  // OK only while all three names are non-empty.
  void CheckEnable();

  forms::Image imgBack;
  forms::Label lblClass1;
  forms::Label lbl2;
  forms::Label lbl3;
  forms::TextBox txt1;
  forms::TextBox txt2;
  forms::TextBox txt3;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdYes;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void cmdYes_Click();
  void cmdCancel_Click();
  void cmdManual_Click();
  void CheckEnableHandler(const char* procedure);

  ToolContext context_;
};

}  // namespace quarnel
