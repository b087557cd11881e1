#include "tools/slope_position/frmClassNames3.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "tools/tpi/TerrainParameterDialog.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

constexpr const char* kSource = "frmClassNames3";

clsExtension& ExtensionOf(const ToolContext& context) {
  if (!context.Extension) RaiseError(91, "The dialog has no extension", "Quarnel.frmClassNames3");
  return *context.Extension;
}

}  // namespace

frmClassNames3::frmClassNames3()
    : forms::Form("frmClassNames3"),
      imgBack(this, "imgBack"),
      lblClass1(this, "lblClass1"),
      lbl2(this, "lbl2"),
      lbl3(this, "lbl3"),
      txt1(this, "txt1"),
      txt2(this, "txt2"),
      txt3(this, "txt3"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdYes(this, "cmdYes") {
  auto& f = Design();
  f.Caption = " Rename Classes:";
  f.BorderStyle = 3;
  f.MinButton = false;
  f.MaxButton = false;
  f.ShowInTaskbar = false;
  f.Width = 4530;
  f.Height = 2700;

  Place(imgBack, 60, 60, 4290, 1440, 10);
  struct Row {
    forms::Label* label;
    const char* caption;
    forms::TextBox* box;
  };
  const Row rows[] = {{&lblClass1, "Class 1:", &txt1}, {&lbl2, "Class 2:", &txt2}, {&lbl3, "Class 3:", &txt3}};
  int32_t top = 180;
  int32_t tab = 0;
  for (const auto& row : rows) {
    Place(*row.label, 180, top + 30, 960, 255, 11 + tab);
    row.label->Design().Caption = row.caption;
    row.label->Design().Alignment = 1;
    row.label->Design().Font.Bold = true;
    Place(*row.box, 1260, top, 2970, 315, tab++);
    top += 420;
  }
  Place(cmdCancel, 240, 1620, 1215, 375, 3);
  cmdCancel.Design().Caption = "Cancel";
  Place(cmdManual, 1560, 1620, 1215, 375, 4);
  cmdManual.Design().Caption = "Manual";
  Place(cmdYes, 2880, 1620, 1215, 375, 5);
  cmdYes.Design().Caption = "OK";

  txt1.Change = [this] { CheckEnableHandler("txt1_Change"); };
  txt2.Change = [this] { CheckEnableHandler("txt2_Change"); };
  txt3.Change = [this] { CheckEnableHandler("txt3_Change"); };
  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

void frmClassNames3::Form_Load() {
  try {
    SetTopmost(true);
    // Its centre at two thirds of the screen's height.
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    FitHeightToButton(*this, cmdYes);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
}

void frmClassNames3::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    context_ = ToolContext{};
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kSource);
  }
}

void frmClassNames3::theParameters(const ToolContext& context) {
  try {
    context_ = context;
    auto& ext = ExtensionOf(context_);
    txt1.SetText(ext.Slope3Name1());
    txt2.SetText(ext.Slope3Name2());
    txt3.SetText(ext.Slope3Name3());
  } catch (...) {
    HandleProcedureError(true, "theParameters", kSource);
  }
}

void frmClassNames3::CheckEnableHandler(const char* procedure) {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, procedure, kSource);
  }
}

void frmClassNames3::CheckEnable() {
  try {
    cmdYes.SetEnabled(!txt1.Text().empty() && !txt2.Text().empty() && !txt3.Text().empty());
  } catch (...) {
    HandleProcedureError(true, "CheckEnable", kSource);
  }
}

void frmClassNames3::cmdYes_Click() {
  try {
    auto& ext = ExtensionOf(context_);
    ext.SetSlope3Name1(txt1.Text());
    ext.SetSlope3Name2(txt2.Text());
    ext.SetSlope3Name3(txt3.Text());
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdYes_Click", kSource);
  }
}

void frmClassNames3::cmdCancel_Click() {
  try {
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", kSource);
  }
}

void frmClassNames3::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", kSource);
  }
}

}  // namespace quarnel
