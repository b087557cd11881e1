#pragma once
// The library's own message box: a caption, a scrollable message and one of
// four button layouts. The answer goes to the extension's MessageBoxResponse:
// 0 Cancel or closed, 1 OK or Yes, 2 No.
//
//   auto box = forms::MakeForm<frmMsgBox>();
//   box->theParameters({application, kLayoutOKCancel, " Note:", message});
//   box->Show(forms::vbModal);
//   if (extension->MessageBoxResponse() == kAnswerOK) ...

#include <memory>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/TextControls.h"
#include "ui/messages/MessageBoxForm.h"
#include "ui/messages/MessageBoxRecords.h"

namespace quarnel {

class frmMsgBox : public MessageBoxForm {
 public:
  frmMsgBox();

  // Set once, on a new box, before showing it: resets the answer to 0, loads
  // and places the box and applies the layout, caption and message.
  void theParameters(const MessageBoxRequest& request);

  forms::CommandButton cmdNo;
  forms::CommandButton cmdYes;
  forms::TextBox txtMessage;
  forms::CommandButton cmdCancel;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;

 private:
  void cmdYes_Click();
  void cmdNo_Click();
  void cmdCancel_Click();
  void Answer(int32_t answer, const char* procedure);
};

}  // namespace quarnel
