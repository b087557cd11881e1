/*
 * Shows one text box per class, filled with the remembered names, and writes the texts back only
 * when OK is pressed. The constructor builds the controls from a layout and wires their events.
 * theParameters must run before OK can store, because it supplies the context through which names
 * are read and written. A change in a box leads to CheckEnable, which decides whether OK is
 * available. Event procedures catch their own errors and report them under the form's name.
 */
#include "tools/slope_position/ClassNamesDialog.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "tools/tpi/TerrainParameterDialog.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

// The outer size of a fixed dialog exceeds its client area by its border
// and title.
constexpr int32_t kBorderWidth = 90;
constexpr int32_t kBorderHeight = 420;

void DesignAt(forms::ControlState& state, const DesignRect& r) { DesignBox(state, r.left, r.top, r.width, r.height); }

}  // namespace

// Needs 1 to 10 rows, since kTops holds ten positions and kTops[rows - 1] is read without a check.
// Everything below the rows follows from the last top: 4 rows give a background height of 1545 +
// 435 = 1980 and buttons at 2025. clientHeight is passed on as given and is not derived from the
// rows.
ClassNamesLayout StackedClassNamesLayout(int rows, int32_t clientHeight) {
  static constexpr int32_t kTops[] = {165, 630, 1080, 1545, 1995, 2460, 2910, 3375, 3825, 4290};
  ClassNamesLayout layout{};
  layout.clientWidth = 3525;
  layout.clientHeight = clientHeight;
  for (int k = 0; k < rows; ++k) {
    const int32_t top = kTops[k];
    // The labels' right edges line up 60 twips left of the boxes.
    layout.labels.push_back(k < 9 ? DesignRect{225, top + 45, 690, 195} : DesignRect{120, top + 45, 795, 195});
    layout.boxes.push_back({975, top, 2445, 300});
  }
  const int32_t backHeight = kTops[rows - 1] + 435;
  layout.back = {0, 0, 3525, backHeight};
  const int32_t buttons = backHeight + 45;
  layout.cancel = {330, buttons, 915, 345};
  layout.manual = {1275, buttons, 1065, 345};
  layout.yes = {2370, buttons, 825, 345};
  return layout;
}

ClassNamesDialog::ClassNamesDialog(const char* formName, ClassFamily family, const ClassNamesLayout& layout)
    : forms::Form(formName),
      imgBack(this, "imgBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdYes(this, "cmdYes"),
      source_(formName),
      family_(family) {
  auto& f = Design();
  f.Caption = " Rename Classes:";
  f.BorderStyle = 3;
  f.MinButton = false;
  f.MaxButton = false;
  f.ShowInTaskbar = false;
  f.Width = layout.clientWidth + kBorderWidth;
  f.Height = layout.clientHeight + kBorderHeight;

  const int rows = ClassCount(family);
  DesignAt(imgBack.Design(), layout.back);
  imgBack.Design().BorderStyle = 1;
  imgBack.Design().TabIndex = rows + 3;
  // The class count of the family sets the number of rows, and at() throws if the layout has
  // fewer. Controls live in deques because emplace_back there never moves the elements already
  // made, so references to them stay valid. With 4 rows the tab order is boxes 0 to 3, buttons 4
  // to 6, background 7 and labels 8 to 11.
  for (int k = 1; k <= rows; ++k) {
    const size_t i = static_cast<size_t>(k) - 1;
    auto& label = labels_.emplace_back(this, k == 1 ? std::string("lblClass1") : "lbl" + std::to_string(k));
    DesignAt(label.Design(), layout.labels.at(i));
    label.Design().Caption = "Class " + std::to_string(k) + ":";
    label.Design().Alignment = 1;
    label.Design().Font.Bold = true;
    label.Design().TabIndex = rows + 3 + k;
    auto& box = boxes_.emplace_back(this, "txt" + std::to_string(k));
    DesignAt(box.Design(), layout.boxes.at(i));
    box.Design().TabIndex = k - 1;
    // k is captured by value, as the loop variable is gone when the event fires; the built name
    // serves only the error report.
    box.Change = [this, k] { CheckEnableHandler("txt" + std::to_string(k) + "_Change"); };
  }
  DesignButton(cmdCancel, layout.cancel.left, layout.cancel.top, layout.cancel.width, layout.cancel.height, "Cancel",
               rows);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, layout.manual.left, layout.manual.top, layout.manual.width, layout.manual.height, "Manual",
               rows + 1);
  DesignButton(cmdYes, layout.yes.left, layout.yes.top, layout.yes.width, layout.yes.height, "OK", rows + 2);
  cmdYes.Design().Default = true;  // Enter while typing a name stores the names

  cmdYes.Click = [this] { cmdYes_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

// Raises an error instead of returning a null reference, so callers must be inside a try block, as
// both are here.
clsExtension& ClassNamesDialog::Extension() const {
  if (!context_.Extension) RaiseError(host::err::ObjectNotSet, "The dialog has no extension", "Quarnel." + source_);
  return *context_.Extension;
}

void ClassNamesDialog::Form_Load() {
  try {
    SetTopmost(true);
    // Its middle at two thirds of the screen's height.
    PlaceOnScreen(*this, 2.0 / 3.0, 0.5);
    FitHeightToButton(*this, cmdYes);
  } catch (...) {
    HandleProcedureError(true, "Form_Load", source_);
  }
}

void ClassNamesDialog::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    // After this, theParameters has to supply a context again before names can be stored.
    context_ = ToolContext{};
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", source_);
  }
}

void ClassNamesDialog::theParameters(const ToolContext& context) {
  try {
    // The context must be kept first, because Extension() reads it from the member.
    context_ = context;
    auto& ext = Extension();
    for (int k = 1; k <= RowCount(); ++k) Box(k).SetText(StoredClassName(ext, family_, k));
  } catch (...) {
    HandleProcedureError(true, "theParameters", source_);
  }
}

void ClassNamesDialog::CheckEnableHandler(const std::string& procedure) {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, procedure, source_);
  }
}

void ClassNamesDialog::CheckEnable() {
  try {
    // A name of blanks counts as given.
    std::string why;
    // The first empty box gives the reason: with boxes 2 and 4 empty it reads "txt2 is empty".
    for (auto& box : boxes_)
      if (why.empty() && box.Text().empty()) why = box.Name() + " is empty";
    cmdYes.SetEnabled(why.empty());
    SetDisabledReason(cmdYes, why);
  } catch (...) {
    HandleProcedureError(true, "CheckEnable", source_);
  }
}

void ClassNamesDialog::cmdYes_Click() {
  try {
    auto& ext = Extension();
    for (int k = 1; k <= RowCount(); ++k) StoreClassName(ext, family_, k, Box(k).Text());
    // Reached only when every name was stored; an exception above skips the unload.
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdYes_Click", source_);
  }
}

void ClassNamesDialog::cmdCancel_Click() {
  try {
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", source_);
  }
}

void ClassNamesDialog::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", source_);
  }
}

}  // namespace quarnel
