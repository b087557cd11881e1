/*
 * Shows a text with up to three buttons and leaves a number for the button pressed in the
 * extension. theParameters connects the box to the extension, presets the answer and fills the
 * controls, which loads the form and so runs Form_Load. Each button then passes its constant
 * through Answer to the base class, which writes it and unloads the box.
 */
#include "ui/messages/frmMsgBox.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"
#include "ui/messages/MessageBoxButtons.h"

namespace quarnel {

namespace {
constexpr const char* kMsgBoxSource = "frmMsgBox";
constexpr int32_t kMsgBoxButtonTop = 2850;
constexpr int32_t kMsgBoxButtonHeight = 345;
// Yes, No and Cancel lefts in the Yes, OK Cancel, Yes No Cancel and OK layouts.
const ButtonLayoutPlaces kMsgBoxPlaces{{1495, 2365, 0}, {2588, 0, 3428}, {1025, 1875, 2730}, {3053, 0, 0}};
}  // namespace

frmMsgBox::frmMsgBox()
    : MessageBoxForm("frmMsgBox", kMsgBoxSource),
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
  DesignButton(cmdNo, 15, kMsgBoxButtonTop, 825, kMsgBoxButtonHeight, "No", 0);
  // The design left suits a lone OK button: centring 825 in a width of 6930 gives (6930 - 825) / 2
  // = 3052.5, rounded to 3053.
  DesignButton(cmdYes, 3053, kMsgBoxButtonTop, 825, kMsgBoxButtonHeight, "OK", 1);
  DesignButton(cmdCancel, 3428, kMsgBoxButtonTop, 915, kMsgBoxButtonHeight, "Cancel", 3);
  auto& t = txtMessage.Design();
  DesignBox(t, -15, 0, 6945, 2805);
  t.MultiLine = true;
  t.ScrollBars = 2;
  t.TabIndex = 2;
  DesignCornerGrip(imgCornerBars, 6705, 2970);

  SetMessageControl(&txtMessage);
  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdNo.Click = [this] { cmdNo_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

void frmMsgBox::theParameters(const MessageBoxRequest& request) {
  try {
    application_ = request.application;
    // The lookup and the reset happen only while no extension is held. A second call on the same
    // box would change buttons and text but leave the stored answer as it was.
    if (!extension_) {
      extension_ = FindQuarnelExtension(application_);
      // Presetting Cancel makes closing the window without a button read as 0, because unloading
      // writes no answer of its own.
      extension_->SetMessageBoxResponse(kAnswerCancel);
    }
    ApplyButtonLayout(request.buttonLayout, kMsgBoxPlaces, cmdYes, cmdNo, cmdCancel);
    SetCaption(request.caption);
    txtMessage.SetText(request.message);
  } catch (...) {
    HandleProcedureError(true, "theParameters", kMsgBoxSource);
  }
}

void frmMsgBox::Form_Load() {
  try {
    SetTopmost(true);
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    // Creates the anchor list that the next two lines use, so it has to come first.
    AnchorButtons(cmdNo, cmdYes, cmdCancel, imgCornerBars);
    anchors_->Item(txtMessage).SetAnchors(3, 3);
    anchors_->SetForm(this);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kMsgBoxSource);
  }
}

void frmMsgBox::Answer(int32_t answer, const char* procedure) {
  WriteAnswer([answer](clsExtension& extension) { extension.SetMessageBoxResponse(answer); }, procedure);
}

void frmMsgBox::cmdYes_Click() { Answer(kAnswerOK, "cmdYes_Click"); }
void frmMsgBox::cmdNo_Click() { Answer(kAnswerNo, "cmdNo_Click"); }
void frmMsgBox::cmdCancel_Click() { Answer(kAnswerCancel, "cmdCancel_Click"); }

}  // namespace quarnel
