#pragma once
// The message box with a list of check boxes between the message and the
// buttons. The answer, a CheckListResult, goes to the extension's
// frmDocsListBoxResponse: [0 Cancel or closed | 1 OK | 2 No, the checked
// entries after OK]. The caller clears that property after reading it.

#include <memory>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "ui/messages/MessageBoxForm.h"
#include "ui/messages/MessageBoxRecords.h"

namespace quarnel {

class frmDocsListBox : public MessageBoxForm {
 public:
  frmDocsListBox();

  // Set on a new box before showing it: resets the answer, loads and places
  // the box, applies the layout and lists the entries, all unchecked.
  void theParameters(const CheckListRequest& request);

  // OK is enabled exactly while at least one entry is checked.
  void CheckEnable();

  forms::TextBox txtMessage;
  forms::ListBox lbxList;
  forms::CommandButton cmdYes;
  forms::CommandButton cmdNo;
  forms::CommandButton cmdCancel;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;

 private:
  void lbxList_Click();
  void cmdYes_Click();
  void cmdNo_Click();
  void cmdCancel_Click();
  void Answer(int16_t answer, std::shared_ptr<std::vector<std::string>> checked, const char* procedure);
};

}  // namespace quarnel
