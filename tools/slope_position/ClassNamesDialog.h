#pragma once
// The " Rename Classes:" dialog of the slope-position and landform tools: one
// box per class with the name the extension remembers. OK, enabled only
// while every box holds a text, stores the texts as typed; Cancel and the
// close box store nothing. The dialogs for 3, 4, 6 and 10 classes differ in
// their rows, their layout and the properties they edit.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"
#include "tools/slope_position/ClassNameSettings.h"

namespace quarnel {

struct DesignRect {
  int32_t left, top, width, height;
};

struct ClassNamesLayout {
  int32_t clientWidth, clientHeight;  // as designed; the load fits the height
  DesignRect back;
  std::vector<DesignRect> labels;  // one per class, class 1 first
  std::vector<DesignRect> boxes;
  DesignRect cancel, manual, yes;
};

// The design of the 4-, 6- and 10-row dialogs: rows of 300-twip boxes on a
// 3525-twip-wide client area, the buttons right under the rows.
ClassNamesLayout StackedClassNamesLayout(int rows, int32_t clientHeight);

class ClassNamesDialog : public forms::Form {
 public:
  // Keeps the context and shows the remembered names, class 1 first.
  void theParameters(const ToolContext& context);
  // OK only while no box is empty.
  void CheckEnable();

  // The box of class k (from 1).
  forms::TextBox& Box(int k) { return boxes_.at(static_cast<size_t>(k) - 1); }
  int RowCount() const { return static_cast<int>(boxes_.size()); }

  forms::Image imgBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdYes;

 protected:
  // `formName` also names the dialog in error reports.
  ClassNamesDialog(const char* formName, ClassFamily family, const ClassNamesLayout& layout);

  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void cmdYes_Click();
  void cmdCancel_Click();
  void cmdManual_Click();
  void CheckEnableHandler(const std::string& procedure);
  clsExtension& Extension() const;

  std::string source_;
  ClassFamily family_;
  std::deque<forms::Label> labels_;
  std::deque<forms::TextBox> boxes_;
  ToolContext context_;
};

}  // namespace quarnel
