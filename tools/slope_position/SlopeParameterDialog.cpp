/*
 * Runs the slope-position dialogs' common part: class names, thresholds, a live legend and the
 * checks behind OK. Opening reads names and thresholds from the extension into names_ and values_;
 * after that each valid edit updates one value and rebuilds the legend and instructions from the
 * templates in slope_. AddThreshold alone fills thresholds_, thresholdLabels_ and values_, side by
 * side, so one index serves all three. OK parses the boxes afresh, and CompleteRecord stores
 * nothing until every check has passed.
 */
#include "tools/slope_position/SlopeParameterDialog.h"

#include <utility>

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/RichText.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/slope_position/ClassNamesDialog.h"
#include "tools/slope_position/ClassificationScheme.h"

namespace quarnel {
namespace {

std::string Bracketed(double threshold) {
  std::string text = "[";
  text += ThresholdText(threshold);
  text += ']';
  return text;
}

std::string Marker(char letter) { return std::string("[") + letter + "]"; }

// The heading letter appears only in the first line and the marker in the sentence below it, so
// the two can differ; 'S' has a fixed text and ignores the heading.
std::string NotANumberText(char marker, char heading) {
  if (marker == 'S') return "Invalid Slope Threshold:\r\n\r\nPlease enter a numeric value for Slope Threshold 'S'...";
  return std::string("Invalid Threshold ") + heading + ":\r\n\r\nPlease enter a numeric value for Threshold '" +
         marker + "'...";
}

std::string OutOfOrderText(char lower, char upper) {
  return std::string("Invalid Threshold Values:\r\n\r\n Threshold '") + upper + "' should be greater than threshold '" +
         lower + "'...";
}

}  // namespace

// slope_ is declared before names_, so the default names are in place when names_ copies them;
// that copy also fixes the number of classes. A and B are added here, so thresholds added by a
// derived constructor start at index 2.
SlopeParameterDialog::SlopeParameterDialog(const Traits& dialog, SlopeDialogTraits slope)
    // Every slope-position dialog writes class values.
    : TerrainParameterDialog([&] {
        Traits classes = dialog;
        classes.cells = OutputCells::ClassValues;
        return classes;
      }()),
      rtbClasses(this, "rtbClasses"),
      Label2(this, "Label2"),
      txtThreshA(this, "txtThreshA"),
      Label1(this, "Label1"),
      txtThreshB(this, "txtThreshB"),
      cmdReset(this, "cmdReset"),
      imgNbrOptions(this, "imgNbrOptions"),
      slope_(std::move(slope)),
      names_(slope_.defaultNames) {
  cmdReset.Design().Caption = "Reset Class Names";
  imgNbrOptions.Design().BorderStyle = 1;
  AddThreshold(txtThreshA, Label2, 'A', forms::RGB(255, 0, 0));
  AddThreshold(txtThreshB, Label1, 'B', forms::RGB(0, 0, 255));
  cmdReset.Click = [this] { cmdReset_Click(); };
}

void SlopeParameterDialog::AddThreshold(forms::TextBox& box, forms::Label& label, char marker, int32_t colour,
                                        char heading) {
  auto& l = label.Design();
  l.Caption = Marker(marker) + " =";
  l.ForeColor = colour;
  l.Font.Size = 9.75;
  l.Font.Bold = true;
  l.Alignment = 1;
  box.Design().Alignment = 2;

  // The Change handler keeps the index, not a reference to the entry, because later push_backs may
  // move the entries. The box is held by address and has to stay where it is.
  const size_t index = thresholds_.size();
  thresholds_.push_back({&box, marker, heading ? heading : marker});
  thresholdLabels_.push_back(&label);
  values_.push_back(0.0);
  const std::string name = std::string("txtThresh") + marker;
  box.Change = [this, index, name] {
    try {
      ThresholdChanged(index);
    } catch (...) {
      HandleProcedureError(true, name + "_Change", Source());
    }
  };
  // TPI breaks may be negative; a slope in degrees may not.
  const bool slope = marker == 'S';
  box.KeyPress = [&box, slope, name, this](int& key) {
    try {
      if (slope)
        CheckNumericRealPositive(key, box);
      else
        CheckNumericReal(key, box);
    } catch (...) {
      HandleProcedureError(true, name + "_KeyPress", Source());
    }
  };
}

std::vector<TerrainParameterDialog::Anchor> SlopeParameterDialog::Anchors() {
  std::vector<Anchor> anchors = {
      {&cbxLayers, 5, 2},       {&lblLayer, 5, 2},        {&cbxTPIOption, 5, 2},
      {&lblSelTPIType, 5, 2},   {&cbxNbrHoodType, 5, 2},  {&cbxSizeUnits, 5, 2},
      {&lblNbrOptions, 5, 2},   {&lblNbrhoodShape, 5, 2}, {&lblNbrhoodSizeUnits, 5, 2},
      {&lblParam1, 5, 2},       {&lblParam2, 5, 2},       {&lblParam3, 5, 2},
      {&txtNbr1, 5, 2},         {&txtNbr2, 5, 2},         {&txtNbr3, 5, 2},
      {&imgNbrOptions, 5, 3},   {&rtbClasses, 3, 3},      {&imgNbrhoodParams, 3, 3},
      {&txtMessage, 3, 2},      {&imgBackTop, 3, 2},      {&cbxFormat, 3, 5},
      {&chkNull, 3, 5},         {&txtOutput, 3, 5},       {&imgParamsBack, 3, 5},
      {&cmdReset, 2, 5},        {&lblFormat, 2, 5},       {&lblOutputName, 2, 5},
      {&cmdCancel, 5, 5},       {&cmdManual, 5, 5},       {&cmdOK, 5, 5},
      {&cmdGetWorkspace, 5, 5}, {&imgCornerBars, 5, 5},
  };
  for (size_t i = 0; i < thresholds_.size(); ++i) {
    anchors.push_back({thresholdLabels_[i], 2, 5});
    anchors.push_back({thresholds_[i].box, 2, 5});
  }
  return anchors;
}

void SlopeParameterDialog::ArcApplication(const ToolContext& context) {
  try {
    FillCommon(context);
    auto& ext = Extension();
    LoadClassNames(true);
    txtMessage.SetText(InstructionText());
    // All values are read before any box is set, since setting a box can rebuild the legend from
    // the whole of values_; in a single loop the first rebuild would show 0 for the later
    // thresholds.
    for (size_t i = 0; i < thresholds_.size(); ++i) values_[i] = StoredSplit(ext, slope_.family, thresholds_[i].marker);
    // Each box's change reads its number back, so the values end as their
    // shown text gives them.
    for (size_t i = 0; i < thresholds_.size(); ++i) thresholds_[i].box->SetText(os::FormatGeneral(values_[i]));
    RefillClasses();
    CheckEnable();
    ClearOnOpening();
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", Source());
  }
}

// Class numbers in the extension start at 1, so names_[0] is class 1. An empty stored name gets
// the default; on opening that default is also written back, while after a rename it stays in
// names_ until OK stores it.
void SlopeParameterDialog::LoadClassNames(bool storeDefaults) {
  auto& ext = Extension();
  for (size_t k = 0; k < names_.size(); ++k) {
    const int number = static_cast<int>(k) + 1;
    names_[k] = StoredClassName(ext, slope_.family, number);
    if (!names_[k].empty()) continue;
    names_[k] = slope_.defaultNames[k];
    if (storeDefaults) StoreClassName(ext, slope_.family, number, names_[k]);
  }
}

std::string SlopeParameterDialog::InstructionText() const {
  // In class order, so a class named after a later class's default shows
  // that class's name.
  std::string text = slope_.instructions;
  // Each pass works on the result of the last: with class 1 renamed "Lower Slopes" and class 2's
  // default "Slopes" renamed "Flats", class 1 reads "Lower Flats".
  for (size_t k = 0; k < names_.size(); ++k) text = ReplaceAll(std::move(text), slope_.defaultNames[k], names_[k]);
  return text;
}

void SlopeParameterDialog::RefillClasses() {
  try {
    // Starts from the template each time, because a filled legend no longer holds the markers to
    // replace.
    std::string rtf;
    for (const char* line : slope_.legendLines) (rtf += line) += "\r\n";
    // The names are escaped: a "{", "}" or "\" in a name must not break the
    // legend's rich text. They go in before the thresholds, so "[A]" in a
    // name shows the value.
    for (size_t k = 0; k < names_.size(); ++k) {
      // The prefix ties each replacement to its own heading, so a class 1 named "Ridges" is not
      // renamed again when class 3's caption "Ridges" is replaced.
      const std::string prefix = "Class " + std::to_string(k + 1) + ":  ";
      rtf = ReplaceAll(std::move(rtf), prefix + slope_.legendCaptions[k], prefix + forms::RtfEscapeText(names_[k]));
    }
    for (size_t i = 0; i < thresholds_.size(); ++i)
      rtf = ReplaceAll(std::move(rtf), Marker(thresholds_[i].marker), Bracketed(values_[i]));
    rtbClasses.SetTextRTF(rtf);
    txtMessage.SetText(InstructionText());
  } catch (...) {
    HandleProcedureError(true, "RefillClasses", Source());
  }
}

void SlopeParameterDialog::ThresholdChanged(size_t index) {
  // A text that is no number (yet) leaves the threshold and the legend as
  // they were.
  if (auto value = os::ParseNumber(thresholds_[index].box->Text())) {
    values_[index] = *value;
    RefillClasses();
  }
}

void SlopeParameterDialog::cmdReset_Click() {
  try {
    const ToolContext fresh{Context().Application, Context().Document, Context().Extension};
    {
      // The modal Show returns once the dialog is closed, and the block releases the dialog before
      // the names are read.
      auto dialog = NewClassNamesDialog();
      dialog->theParameters(fresh);
      dialog->Show(forms::vbModal, this);
    }
    // The rename dialog does not say how it ended: the names are read again
    // either way.
    LoadClassNames(false);
    RefillClasses();
  } catch (...) {
    HandleProcedureError(true, "cmdReset_Click", Source());
  }
}

// Asks only for some text in each box; whether it is a number is left to CompleteRecord, so a lone
// "-" counts as filled.
bool SlopeParameterDialog::ExtraInputsFilled() {
  for (const auto& t : thresholds_)
    if (t.box->Text().empty()) return false;
  return true;
}

bool SlopeParameterDialog::CompleteRecord(TPIRequest& record) {
  auto refuse = [](const std::string& text, forms::TextBox& focus) {
    forms::MsgBox(text, forms::vbOKOnly, "Invalid Threshold:");
    focus.SetFocus();
    return false;
  };
  std::vector<double> numbers;
  for (const auto& t : thresholds_) {
    // Parses the boxes rather than using values_, which still holds the last valid number when the
    // present text is none.
    const auto value = os::ParseNumber(t.box->Text());
    if (!value) return refuse(NotANumberText(t.marker, t.heading), *t.box);
    numbers.push_back(*value);
  }
  // The TPI breaks rise strictly; the slope threshold takes any number.
  const Threshold* previous = nullptr;
  double previousValue = 0;
  for (size_t i = 0; i < thresholds_.size(); ++i) {
    if (thresholds_[i].marker == 'S') continue;
    // Negating > refuses equal values too: A = 1 with B = 1 fails, A = -1 with B = 1 passes. 'S'
    // is skipped above and never becomes the previous break.
    if (previous && !(numbers[i] > previousValue))
      return refuse(OutOfOrderText(previous->marker, thresholds_[i].marker), *thresholds_[i].box);
    previous = &thresholds_[i];
    previousValue = numbers[i];
  }

  auto& ext = Extension();
  // Nothing is refused past this point, so a rejected OK leaves the remembered settings as they
  // were.
  for (size_t k = 0; k < names_.size(); ++k) StoreClassName(ext, slope_.family, static_cast<int>(k) + 1, names_[k]);
  for (size_t i = 0; i < thresholds_.size(); ++i) StoreSplit(ext, slope_.family, thresholds_[i].marker, numbers[i]);
  FillSlopeRecord(record, names_, numbers);
  return true;
}

}  // namespace quarnel
