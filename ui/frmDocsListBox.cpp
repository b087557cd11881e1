/*
 * Shows a message above a list of check boxes and hands back the button pressed together with the
 * ticked texts. theParameters fills the box and puts a new CheckListResult in the extension; a
 * button click then replaces it through Answer and unloads the form. The result therefore outlives
 * the form, and closing the window without a button leaves the prepared one in place. The yes
 * button, whatever its caption, is enabled while at least one entry is ticked.
 */
#include "ui/frmDocsListBox.h"

#include "platform/host/Application.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {
constexpr const char* kSource = "frmDocsListBox";

void DesignButton(forms::CommandButton& b, int32_t left, const char* caption, int32_t tab, int32_t width) {
  auto& d = b.Design();
  d.Left = left;
  d.Top = 2820;
  d.Width = width;
  d.Height = 330;
  d.Caption = caption;
  d.TabIndex = tab;
}
}  // namespace

frmDocsListBox::frmDocsListBox()
    : forms::Form("frmDocsListBox"),
      txtMessage(this, "txtMessage"),
      lbxList(this, "lbxList"),
      cmdYes(this, "cmdYes"),
      cmdNo(this, "cmdNo"),
      cmdCancel(this, "cmdCancel"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Message";
  f.BorderStyle = 2;
  // The text box and the list both start at -15 and are 5715 wide, so they end at 5700, the first
  // term of this width.
  f.Width = 5700 + 120;
  f.Height = 3150 + 450;
  auto& t = txtMessage.Design();
  t.Left = -15;
  t.Top = 0;
  t.Width = 5715;
  t.Height = 660;
  t.MultiLine = true;
  t.ScrollBars = 2;
  t.TabIndex = 0;
  auto& l = lbxList.Design();
  l.Left = -15;
  l.Top = 690;
  l.Width = 5715;
  l.Height = 2085;
  // Style 1 gives the entries check boxes, so SelCount and Selected speak of ticked entries rather
  // than the highlighted one.
  l.Style = 1;
  l.TabIndex = 1;
  DesignButton(cmdYes, 2903, "OK", 2, 825);
  DesignButton(cmdNo, 255, "No", 3, 825);
  DesignButton(cmdCancel, 1973, "Cancel", 4, 915);
  DesignCornerGrip(imgCornerBars, 5475, 2925);

  lbxList.Click = [this] { lbxList_Click(); };
  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdNo.Click = [this] { cmdNo_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

// Call this on a new box, before it is shown: it appends the entries without clearing the list,
// and Answer needs the extension found here.
void frmDocsListBox::theParameters(const CheckListRequest& request) {
  try {
    application_ = request.application;
    if (!extension_) extension_ = FindQuarnelExtension(application_);
    // Stored before the user can act, so that the answer to an earlier box cannot be taken for the
    // answer to this one.
    extension_->SetfrmDocsListBoxResponse(std::make_shared<CheckListResult>());
    switch (request.buttonLayout) {
      case kLayoutYes:
        cmdYes.SetCaption("Yes");
        cmdYes.SetLeft(1297);
        cmdNo.SetLeft(2152);
        cmdNo.SetVisible(false);
        cmdCancel.SetLeft(0);
        cmdCancel.SetVisible(false);
        break;
      // The yes and cancel buttons keep their design places: Cancel runs from 1973 to 1973 + 915 =
      // 2888, just left of OK at 2903.
      case kLayoutOKCancel:
        cmdYes.SetCaption("OK");
        cmdNo.SetLeft(0);
        cmdNo.SetVisible(false);
        cmdCancel.SetVisible(true);
        break;
      case kLayoutYesNoCancel:
        cmdYes.SetCaption("Yes");
        cmdYes.SetLeft(825);
        cmdNo.SetLeft(1680);
        cmdNo.SetVisible(true);
        cmdCancel.SetLeft(2535);
        cmdCancel.SetVisible(true);
        break;
      case kLayoutOK:
        cmdYes.SetCaption("OK");
        cmdYes.SetLeft(1725);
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
    for (const std::string& entry : request.entries) lbxList.AddItem(entry);
    lbxList.SetListIndex(-1);
    // Runs after the entries are in, so the yes button starts out matching the ticks.
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "theParameters", kSource);
  }
}

void frmDocsListBox::CheckEnable() {
  try {
    cmdYes.SetEnabled(lbxList.SelCount() > 0);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kSource);
  }
}

void frmDocsListBox::lbxList_Click() {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxList_Click", kSource);
  }
}

void frmDocsListBox::Form_Load() {
  try {
    // The window is placed and its height fitted first; the anchors get the form last, once each
    // control has its entry.
    SetTopmost(true);
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    FitHeightToButton(*this, cmdYes);
    anchors_ = std::make_unique<AnchorObjectList>();
    anchors_->Item(cmdNo).SetAnchors(2, 5);
    anchors_->Item(cmdYes).SetAnchors(2, 5);
    anchors_->Item(cmdCancel).SetAnchors(2, 5);
    anchors_->Item(imgCornerBars).SetAnchors(5, 5);
    anchors_->Item(txtMessage).SetAnchors(3, 2);
    anchors_->Item(lbxList).SetAnchors(3, 3);
    anchors_->SetForm(this);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
}

// The common end of the three buttons. `checked` is null for No and Cancel, while the yes button
// passes a list; `procedure` names the calling handler in error reports.
void frmDocsListBox::Answer(int16_t answer, std::shared_ptr<std::vector<std::string>> checked, const char* procedure) {
  try {
    // Without a prior theParameters call there is nowhere to store the answer. The error is
    // reported below and the form is not unloaded.
    if (!extension_) throw host::Error(host::err::ObjectNotSet, "frmDocsListBox");
    auto result = std::make_shared<CheckListResult>();
    result->answer = answer;
    result->checked = std::move(checked);
    // Must come before Unload, because Form_Unload drops extension_.
    extension_->SetfrmDocsListBoxResponse(result);
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, procedure, kSource);
  }
}

void frmDocsListBox::cmdYes_Click() {
  auto checked = std::make_shared<std::vector<std::string>>();
  try {
    // Collects in list order: with A, B and C listed and A and C ticked, the result is A, C.
    for (int32_t i = 0; i < lbxList.ListCount(); ++i) {
      if (lbxList.Selected(i)) checked->push_back(lbxList.List(i));
    }
  } catch (...) {
    HandleProcedureError(true, "cmdYes_Click", kSource);
    // A failed collection sends no answer, so a partial list never reaches the extension.
    return;
  }
  Answer(static_cast<int16_t>(kAnswerOK), checked, "cmdYes_Click");
}

void frmDocsListBox::cmdNo_Click() { Answer(static_cast<int16_t>(kAnswerNo), nullptr, "cmdNo_Click"); }
void frmDocsListBox::cmdCancel_Click() { Answer(static_cast<int16_t>(kAnswerCancel), nullptr, "cmdCancel_Click"); }

void frmDocsListBox::Form_Unload(int& cancel) {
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
