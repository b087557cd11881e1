/*
 * Supplies dialogs whose handlers record what happened in public fields, so a test can show a
 * form, let a driver work it and then read the counts. Constructors set the initial state through
 * Design() and attach the handlers. In the wizard each button leaves the number of the following
 * step in next, and RunWizard reads it after Show returns to choose which form comes up.
 */
#pragma once
// Small dialogs used by the forms tests: one with a control of every kind the
// event rules cover, and a two-step wizard.

#include <string>
#include <vector>

#include "platform/forms/Forms.h"

namespace formstest {

class frmEvents : public forms::Form {
 public:
  forms::Label lblTitle{this, "lblTitle"};
  forms::TextBox txtName{this, "txtName"};
  forms::TextBox txtNbr{this, "txtNbr"};
  forms::ListBox lstLayers{this, "lstLayers"};
  forms::ListBox lstMulti{this, "lstMulti"};
  forms::ListBox lstChecks{this, "lstChecks"};
  forms::ComboBox cbxList{this, "cbxList"};
  forms::ComboBox cbxEdit{this, "cbxEdit"};
  forms::CheckBox chkNull{this, "chkNull"};
  forms::Frame fraA{this, "fraA"};
  // optA1 and optA2 are placed in the frame, while optB1 sits directly on the form. fraA is
  // declared first, so it is constructed before the buttons that receive its address.
  forms::OptionButton optA1{this, "optA1", &fraA};
  forms::OptionButton optA2{this, "optA2", &fraA};
  forms::OptionButton optB1{this, "optB1"};
  forms::TabStrip tabPages{this, "tabPages"};
  forms::RichTextBox rtbReport{this, "rtbReport"};
  forms::Timer tmrTick{this, "tmrTick"};
  forms::CommandButton cmdOK{this, "cmdOK"};
  forms::CommandButton cmdCancel{this, "cmdCancel"};
  forms::CommandButton cmdHidden{this, "cmdHidden"};

  int loads = 0;
  int okClicks = 0;
  int cancelClicks = 0;
  int ticks = 0;
  // Stays -1 until Form_QueryUnload has run.
  int lastQueryMode = -1;
  bool refuseUnload = false;
  std::string typedLog;

  frmEvents() : Form("frmEvents") {
    Design().Caption = "Events";
    lblTitle.Design().Caption = "Title";
    lblTitle.Design().TabIndex = 0;
    txtName.Design().Text = "design";
    txtName.Design().TabIndex = 1;
    txtNbr.Design().TabIndex = 2;
    // This list selects several rows and lstChecks below ticks boxes; a script must use "select"
    // for the one and "check" for the other, or the driver reports an error.
    lstMulti.Design().MultiSelect = 1;
    lstChecks.Design().Style = 1;
    cbxList.Design().Style = 2;
    for (const char* s : {"dem", "slope", "tpi"}) {
      lstLayers.Design().items.push_back({s});
      lstMulti.Design().items.push_back({s});
      lstChecks.Design().items.push_back({s});
      cbxList.Design().items.push_back({s});
      cbxEdit.Design().items.push_back({s});
    }
    tabPages.Design().tabs = {{"Input", "in", 1, true}, {"Output", "out", 2, false}};
    tabPages.Design().selected = 1;
    tmrTick.Design().Interval = 1000;
    // Starts disabled, so ticks stays 0 until a test turns the timer on.
    tmrTick.Design().Enabled = false;
    cmdOK.Design().Caption = "OK";
    cmdOK.Design().Default = true;
    cmdOK.Design().TabIndex = 10;
    cmdCancel.Design().Caption = "Cancel";
    cmdCancel.Design().Cancel = true;
    cmdCancel.Design().TabIndex = 11;
    cmdHidden.Design().Visible = false;

    // OK only hides the form, whereas Cancel unloads it.
    cmdOK.Click = [this] {
      ++okClicks;
      Hide();
    };
    cmdCancel.Click = [this] {
      ++cancelClicks;
      forms::Unload(*this);
    };
    tmrTick.Timer = [this] { ++ticks; };
    // Digits only; letters are upper-cased.
    txtNbr.KeyPress = [this](int& key) {
      // Logged before the filter below changes the key, so refused keys appear in the log too.
      typedLog += static_cast<char>(key);
      if (key >= 'a' && key <= 'z') key -= 32;
      // Backspace (8), digits and the decimal point pass; any other key is refused by setting it
      // to 0 through the reference.
      if (key != 8 && !(key >= '0' && key <= '9') && key != '.') key = 0;
    };
  }

 protected:
  void Form_Load() override {
    ++loads;
    txtNbr.SetText("5");  // a Change fired from inside Form_Load
  }
  void Form_QueryUnload(int& cancel, int mode) override {
    // The mode is noted before the refusal, so a test can read it even when the form stays loaded.
    lastQueryMode = mode;
    if (refuseUnload) cancel = 1;
  }
};

// Two steps: Next hides step 1 and shows step 2; Back hides step 2 and the
// controller shows step 1 again; Cancel unloads and ends the wizard.
class frmStep1 : public forms::Form {
 public:
  forms::TextBox txtName{this, "txtName"};
  forms::CommandButton cmdNext{this, "cmdNext"};
  forms::CommandButton cmdCancel{this, "cmdCancel"};
  int next = 0;
  int activations = 0;

  frmStep1() : Form("frmStep1") {
    cmdNext.Design().Default = true;
    cmdCancel.Design().Cancel = true;
    cmdNext.Click = [this] {
      next = 2;
      Hide();
    };
    cmdCancel.Click = [this] {
      next = 0;
      forms::Unload(*this);
    };
  }

 protected:
  // Counts each time the step comes up: Next, Back and then Cancel gives 2.
  void Form_Activate() override { ++activations; }
};

class frmStep2 : public forms::Form {
 public:
  forms::CheckBox chkOpen{this, "chkOpen"};
  forms::CommandButton cmdBack{this, "cmdBack"};
  forms::CommandButton cmdFinish{this, "cmdFinish"};
  forms::CommandButton cmdCancel{this, "cmdCancel"};
  int next = 0;

  frmStep2() : Form("frmStep2") {
    // Finish starts disabled with a reason attached. chkOpen.Click changes both together, so that
    // the reason is empty whenever the button is enabled.
    cmdFinish.Design().Enabled = false;
    SetDisabledReason(cmdFinish, "chkOpen is not checked");
    chkOpen.Click = [this] {
      cmdFinish.SetEnabled(chkOpen.Value() == 1);
      SetDisabledReason(cmdFinish, chkOpen.Value() == 1 ? "" : "chkOpen is not checked");
    };
    cmdBack.Click = [this] {
      next = 1;
      Hide();
    };
    cmdFinish.Click = [this] {
      next = 3;
      // Only Yes hides the form; after any other answer step 2 stays up for another button.
      if (forms::MsgBox("Create the output?", forms::vbYesNo + forms::vbQuestion, "Wizard") == forms::vbYes) Hide();
    };
    cmdCancel.Click = [this] {
      next = 0;
      forms::Unload(*this);
    };
  }
};

// Runs the wizard; returns the last step reached (0 cancelled, 3 finished).
inline int RunWizard(frmStep1& s1, frmStep2& s2) {
  int step = 1;
  // Any value other than 1 or 2 ends the loop. Next, Back, Next, Cancel moves step through 2, 1, 2
  // and 0.
  while (step == 1 || step == 2) {
    if (step == 1) {
      // Cleared before each showing, so a form that closes without one of its buttons counts as
      // cancelled instead of reusing the step from its last visit.
      s1.next = 0;
      s1.Show(1);
      step = s1.next;
    } else {
      s2.next = 0;
      s2.Show(1);
      step = s2.next;
    }
  }
  return step;
}

}  // namespace formstest
