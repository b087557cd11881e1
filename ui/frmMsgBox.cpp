/*
 * Shows a message with one to three buttons and leaves the user's choice in the extension.
 * theParameters finds the extension, stores Cancel as the starting response and arranges the
 * buttons; a click then overwrites the response through Answer and unloads the form. Since the
 * response lives in the extension, it can still be read after the form has gone.
 */
#include "ui/frmMsgBox.h"

#include "platform/host/Application.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {
constexpr const char* kSource = "frmMsgBox";

void DesignButton(forms::CommandButton& b, int32_t left, const char* caption, int32_t tab, int32_t width) {
  auto& d = b.Design();
  d.Left = left;
  d.Top = 2850;
  d.Width = width;
  d.Height = 345;
  d.Caption = caption;
  d.TabIndex = tab;
}
}  // namespace

frmMsgBox::frmMsgBox()
    : forms::Form("frmMsgBox"),
      cmdNo(this, "cmdNo"),
      cmdYes(this, "cmdYes"),
      txtMessage(this, "txtMessage"),
      cmdCancel(this, "cmdCancel"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Message";
  f.BorderStyle = 2;
  f.Width = 6930 + 120;
  f.Height = 3195 + 450;
  DesignButton(cmdNo, 15, "No", 0, 825);
  DesignButton(cmdYes, 3053, "OK", 1, 825);
  DesignButton(cmdCancel, 3428, "Cancel", 3, 915);
  auto& t = txtMessage.Design();
  t.Left = -15;
  t.Top = 0;
  t.Width = 6945;
  t.Height = 2805;
  t.MultiLine = true;
  t.ScrollBars = 2;
  t.TabIndex = 2;
  DesignCornerGrip(imgCornerBars, 6705, 2970);

  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdNo.Click = [this] { cmdNo_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void frmMsgBox::theParameters(const MessageBoxRequest& request) {
  try {
    application_ = request.application;
    if (!extension_) {
      extension_ = FindQuarnelExtension(application_);
      // Closing the window without a button leaves this response, so it counts as Cancel. It is
      // stored together with the first lookup, not on later calls while extension_ is still held.
      extension_->SetMessageBoxResponse(kAnswerCancel);
    }
    // The first control access loads the form before the layout applies.
    switch (request.buttonLayout) {
      case kLayoutYes:
        cmdYes.SetCaption("Yes");
        cmdYes.SetLeft(1495);
        cmdNo.SetLeft(2365);
        cmdNo.SetVisible(false);
        cmdCancel.SetLeft(0);
        cmdCancel.SetVisible(false);
        break;
      // OK runs from 2588 to 2588 + 825 = 3413, so Cancel at 3428 sits 15 to its right.
      case kLayoutOKCancel:
        cmdYes.SetCaption("OK");
        cmdYes.SetLeft(2588);
        cmdNo.SetLeft(0);
        cmdNo.SetVisible(false);
        cmdCancel.SetLeft(3428);
        cmdCancel.SetVisible(true);
        break;
      // Left to right: Yes ends at 1025 + 825 = 1850 before No at 1875, which ends at 2700 before
      // Cancel at 2730.
      case kLayoutYesNoCancel:
        cmdYes.SetCaption("Yes");
        cmdYes.SetLeft(1025);
        cmdNo.SetLeft(1875);
        cmdNo.SetVisible(true);
        cmdCancel.SetLeft(2730);
        cmdCancel.SetVisible(true);
        break;
      case kLayoutOK:
        cmdYes.SetCaption("OK");
        // Centres the button in the inner width: (6930 - 825) / 2 = 3052.5, rounded up.
        cmdYes.SetLeft(3053);
        cmdNo.SetLeft(0);
        cmdNo.SetVisible(false);
        cmdCancel.SetLeft(0);
        cmdCancel.SetVisible(false);
        break;
      default:
        cmdYes.Left();  // loads the box; the design layout stays
        break;
    }
    SetCaption(request.caption);
    txtMessage.SetText(request.message);
  } catch (...) {
    HandleProcedureError(true, "theParameters", kSource);
  }
}

void frmMsgBox::Form_Load() {
  try {
    // Placement comes first, and the anchors receive the form last, after each control has been
    // given its entry.
    SetTopmost(true);
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    anchors_ = std::make_unique<AnchorObjectList>();
    anchors_->Item(cmdNo).SetAnchors(2, 5);
    anchors_->Item(cmdYes).SetAnchors(2, 5);
    anchors_->Item(cmdCancel).SetAnchors(2, 5);
    anchors_->Item(imgCornerBars).SetAnchors(5, 5);
    anchors_->Item(txtMessage).SetAnchors(3, 3);
    anchors_->SetForm(this);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
}

// The common end of the three buttons; `procedure` is the handler named if something fails.
void frmMsgBox::Answer(int32_t answer, const char* procedure) {
  try {
    // The extension is found in theParameters, so that call must come first. Otherwise the error
    // is reported and the form is not unloaded.
    if (!extension_) throw host::Error(host::err::ObjectNotSet, "frmMsgBox");
    // Stored before Unload, because Form_Unload releases extension_.
    extension_->SetMessageBoxResponse(answer);
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, procedure, kSource);
  }
}

void frmMsgBox::cmdYes_Click() { Answer(kAnswerOK, "cmdYes_Click"); }
void frmMsgBox::cmdNo_Click() { Answer(kAnswerNo, "cmdNo_Click"); }
void frmMsgBox::cmdCancel_Click() { Answer(kAnswerCancel, "cmdCancel_Click"); }

// Leaves `cancel` untouched, so the form never holds up its own closing, and drops the shared
// references it took in theParameters.
void frmMsgBox::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    anchors_.reset();
    application_.reset();
    extension_.reset();
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kSource);
  }
}

}  // namespace quarnel
