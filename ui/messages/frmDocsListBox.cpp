/*
 * Shows a message with a check list and hands back the button pressed and the checked entries.
 * theParameters finds the extension, stores an empty result there and fills the controls; its
 * first control access triggers Form_Load, which places and anchors the box. Each click on the
 * list re-evaluates the first button, and the three buttons end in Answer, which replaces the
 * stored result and unloads the box.
 */
#include "ui/messages/frmDocsListBox.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"
#include "ui/messages/MessageBoxButtons.h"

namespace quarnel {

namespace {
constexpr const char* kDocsListBoxSource = "frmDocsListBox";
constexpr int32_t kButtonTop = 2820;
constexpr int32_t kButtonHeight = 330;
// Yes, No and Cancel lefts in the Yes, OK Cancel, Yes No Cancel and OK
// layouts; OK Cancel keeps OK and Cancel where the design puts them.
const ButtonLayoutPlaces kPlaces{{1297, 2152, 0}, {std::nullopt, 0, std::nullopt}, {825, 1680, 2535}, {1725, 0, 0}};
}  // namespace

frmDocsListBox::frmDocsListBox()
    : MessageBoxForm("frmDocsListBox", kDocsListBoxSource),
      txtMessage(this, "txtMessage"),
      lbxList(this, "lbxList"),
      cmdYes(this, "cmdYes"),
      cmdNo(this, "cmdNo"),
      cmdCancel(this, "cmdCancel"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Message";
  f.BorderStyle = 2;
  f.Width = 5700 + 120;
  f.Height = 3150 + 450;
  auto& t = txtMessage.Design();
  DesignBox(t, -15, 0, 5715, 660);
  t.MultiLine = true;
  t.ScrollBars = 2;
  t.TabIndex = 0;
  auto& l = lbxList.Design();
  DesignBox(l, -15, 690, 5715, 2085);
  l.Style = 1;
  l.TabIndex = 1;
  // The design lefts serve the OK Cancel layout: Cancel spans 1973 to 2888, and OK starts 15 twips
  // further right at 2903.
  DesignButton(cmdYes, 2903, kButtonTop, 825, kButtonHeight, "OK", 2);
  DesignButton(cmdNo, 255, kButtonTop, 825, kButtonHeight, "No", 3);
  DesignButton(cmdCancel, 1973, kButtonTop, 915, kButtonHeight, "Cancel", 4);
  DesignCornerGrip(imgCornerBars, 5475, 2925);

  lbxList.Click = [this] { lbxList_Click(); };
  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdNo.Click = [this] { cmdNo_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  SetMessageControl(&txtMessage);
}

void frmDocsListBox::theParameters(const CheckListRequest& request) {
  try {
    application_ = request.application;
    if (!extension_) extension_ = FindQuarnelExtension(application_);
    // Stored before the box can be answered. Closing the window without a button writes nothing,
    // so the caller then finds this result: answer 0 and a null list.
    extension_->SetfrmDocsListBoxResponse(std::make_shared<CheckListResult>());
    ApplyButtonLayout(request.buttonLayout, kPlaces, cmdYes, cmdNo, cmdCancel);
    SetCaption(request.caption);
    txtMessage.SetText(request.message);
    for (const std::string& entry : request.entries) lbxList.AddItem(entry);
    lbxList.SetListIndex(-1);
    // Nothing is checked yet, so this disables the first button. With no entries it stays
    // disabled, whatever caption the layout gave it.
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "theParameters", kDocsListBoxSource);
  }
}

void frmDocsListBox::CheckEnable() {
  try {
    cmdYes.SetEnabled(lbxList.SelCount() > 0);
  } catch (...) {
    // The false passes the error on, so the handler of the calling method is the one that shows
    // it.
    HandleProcedureError(false, "CheckEnable", kDocsListBoxSource);
  }
}

void frmDocsListBox::lbxList_Click() {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxList_Click", kDocsListBoxSource);
  }
}

void frmDocsListBox::Form_Load() {
  try {
    SetTopmost(true);
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    FitHeightToButton(*this, cmdYes);
    // This call creates the anchor list, so it must come before the two Item calls below; a list
    // filled earlier would be replaced by a new one.
    AnchorButtons(cmdNo, cmdYes, cmdCancel, imgCornerBars);
    anchors_->Item(txtMessage).SetAnchors(3, 2);
    anchors_->Item(lbxList).SetAnchors(3, 3);
    anchors_->SetForm(this);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kDocsListBoxSource);
  }
}

void frmDocsListBox::Answer(int16_t answer, std::shared_ptr<std::vector<std::string>> checked, const char* procedure) {
  // Capturing checked by reference works because WriteAnswer runs the lambda before it returns.
  // The move then hands the list to the result without copying the strings.
  WriteAnswer(
      [answer, &checked](clsExtension& extension) {
        auto result = std::make_shared<CheckListResult>();
        result->answer = answer;
        result->checked = std::move(checked);
        extension.SetfrmDocsListBoxResponse(result);
      },
      procedure);
}

void frmDocsListBox::cmdYes_Click() {
  // The entries are gathered before Answer is called, since that unloads the box. With A, B and C
  // listed and A and C checked, the result is A, C. If reading the list fails, the early return
  // keeps a partial selection from being stored and the box is not unloaded here.
  auto checked = std::make_shared<std::vector<std::string>>();
  try {
    for (int32_t i = 0; i < lbxList.ListCount(); ++i) {
      if (lbxList.Selected(i)) checked->push_back(lbxList.List(i));
    }
  } catch (...) {
    HandleProcedureError(true, "cmdYes_Click", kDocsListBoxSource);
    return;
  }
  Answer(static_cast<int16_t>(kAnswerOK), checked, "cmdYes_Click");
}

// No and Cancel pass a null list, not an empty one, so a reader must look at the answer before
// using the entries.
void frmDocsListBox::cmdNo_Click() { Answer(static_cast<int16_t>(kAnswerNo), nullptr, "cmdNo_Click"); }
void frmDocsListBox::cmdCancel_Click() { Answer(static_cast<int16_t>(kAnswerCancel), nullptr, "cmdCancel_Click"); }

}  // namespace quarnel
