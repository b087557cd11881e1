#pragma once
// What the 3-, 4- and 6-class slope-position dialogs add to the terrain
// dialog: the class names (remembered in the extension, a default in place
// of an empty one), the threshold boxes with the values the legend shows,
// the rich-text legend and the instructions rebuilt from them, the "Reset
// Class Names" button, and OK's threshold checks with the names and
// thresholds it remembers. A dialog supplies its class family, defaults,
// legend template, instructions, threshold boxes and record.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/RichTextBox.h"
#include "tools/slope_position/ClassNameSettings.h"
#include "tools/tpi/TerrainParameterDialog.h"

namespace quarnel {

class ClassNamesDialog;

// What a slope dialog adds to the terrain dialog's traits.
struct SlopeDialogTraits {
  ClassFamily family;
  std::vector<std::string> defaultNames;  // class 1 first
  // The legend's rich text, one line each; its class headings read
  // "Class k:  " and the caption below, its thresholds "[A]", "[B]", ...
  std::vector<const char*> legendLines;
  std::vector<std::string> legendCaptions;
  // Names the classes by their default names.
  std::string instructions;
};

class SlopeParameterDialog : public TerrainParameterDialog {
 public:
  // Fills the dialog from the map and the remembered settings.
  void ArcApplication(const ToolContext& context);
  // Rebuilds the legend and the instructions from the names and thresholds.
  void RefillClasses();

  forms::RichTextBox rtbClasses;
  forms::Label Label2;
  forms::TextBox txtThreshA;
  forms::Label Label1;
  forms::TextBox txtThreshB;
  forms::CommandButton cmdReset;
  forms::Image imgNbrOptions;

 protected:
  SlopeParameterDialog(const Traits& dialog, SlopeDialogTraits slope);

  // Adds a threshold box after the ones already added; OK checks them in
  // this order. 'S' is the slope threshold (positive keys only, no order);
  // the others are TPI breaks, each to be greater than the one before.
  // `heading` is the letter the "not a number" message names.
  void AddThreshold(forms::TextBox& box, forms::Label& label, char marker, int32_t colour, char heading = 0);

  // The 4- and 6-class design: the legend on the left, the layer, type and
  // neighbourhood column on the right, the output section below.
  void DesignSideBySideLayout();

  std::vector<Anchor> Anchors() override;
  bool ExtraInputsFilled() override;
  bool CompleteRecord(TPIRequest& record) override;

  // The accepted names and thresholds (in the order added) into the record,
  // with its scheme text.
  virtual void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                               const std::vector<double>& thresholds) = 0;
  virtual std::shared_ptr<ClassNamesDialog> NewClassNamesDialog() = 0;
  // What the opening clears last but one: the dialog's own return property.
  virtual void ClearOnOpening() { ClearRequest(); }

 private:
  struct Threshold {
    forms::TextBox* box;
    char marker;
    char heading;
  };

  void cmdReset_Click();
  void ThresholdChanged(size_t index);
  void LoadClassNames(bool storeDefaults);
  std::string InstructionText() const;

  SlopeDialogTraits slope_;
  std::vector<Threshold> thresholds_;
  std::vector<forms::Label*> thresholdLabels_;
  std::vector<double> values_;  // the numbers the legend shows, per threshold
  std::vector<std::string> names_;
};

}  // namespace quarnel
