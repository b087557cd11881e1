#include "tools/slope_position/frmSlope3.h"

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/RichText.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/slope_position/ClassificationScheme.h"
#include "tools/slope_position/frmClassNames3.h"
#include "ui/CornerGrip.h"

namespace quarnel {
namespace {

constexpr const char* kSource = "frmSlope3";
constexpr int32_t kRed = 255;           // legend colour 1, threshold A
constexpr int32_t kBlue = 255 * 65536;  // legend colour 2, threshold B
const std::array<std::string, 3> kDefaultNames = Slope3Request{}.ClassNames;

// The remembered name of class k (0-based); a switch, not a table of member
// pointers, which the sanitizer build misreads.
std::string RememberedName(const clsExtension& ext, size_t k) {
  switch (k) {
    case 0:
      return ext.Slope3Name1();
    case 1:
      return ext.Slope3Name2();
    default:
      return ext.Slope3Name3();
  }
}

void RememberName(clsExtension& ext, size_t k, const std::string& name) {
  switch (k) {
    case 0:
      ext.SetSlope3Name1(name);
      break;
    case 1:
      ext.SetSlope3Name2(name);
      break;
    default:
      ext.SetSlope3Name3(name);
  }
}

// The legend's template: the class captions and the "[A]" and "[B]"
// markers are replaced by the names and the thresholds.
constexpr const char* kLegendLines[] = {
    R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})",
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})",
    R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Canyon Bottoms\b0 )",
    R"(\par      TPI <= \cf1\b [A]\cf0\b0  units)",
    R"(\par )",
    R"(\par \b Class 2:  Slopes\b0 )",
    R"(\par      \cf1\b [A]\cf0\b0  units < TPI <= \cf2\b [B]\cf0\b0  units )",
    R"(\par )",
    R"(\par \b Class 3:  Ridges\b0 )",
    R"(\par \pard      TPI > \cf2\b [B]\cf0\b0  units\f1\fs17 )",
    R"(\par })",
    " ",
};

std::string Bracketed(double threshold) {
  std::string text = "[";
  text += ThresholdText(threshold);
  text += ']';
  return text;
}

}  // namespace

frmSlope3::frmSlope3()
    : TerrainParameterDialog({"frmSlope3", " 3-Category Slope Position Parameters:", kSource, "Slope_3",
                              "Specify Output Slope Position Raster Dataset", false}),
      rtbClasses(this, "rtbClasses"),
      Label2(this, "Label2"),
      txtThreshA(this, "txtThreshA"),
      Label1(this, "Label1"),
      txtThreshB(this, "txtThreshB"),
      cmdReset(this, "cmdReset"),
      imgNbrOptions(this, "imgNbrOptions") {
  // The legend on the left, the layer, type and neighbourhood column on the
  // right, the thresholds and the rename button under the legend.
  auto& f = Design();
  f.Width = 9630;
  f.Height = 8580;
  Place(txtMessage, 120, 120, 9270, 1095, 0);

  Place(imgNbrhoodParams, 60, 1290, 4350, 2940, 30);
  Place(rtbClasses, 120, 1350, 4230, 2820, 20);
  rtbClasses.Design().ScrollBars = 2;
  Place(imgBackTop, 4470, 1290, 5010, 1380, 31);
  Place(lblLayer, 4590, 1350, 4770, 255, 32);
  Place(cbxLayers, 4590, 1620, 4770, 315, 1);
  Place(lblSelTPIType, 4590, 1980, 4770, 255, 33);
  lblSelTPIType.Design().Caption = "-- Select TPI Type to create --";
  Place(cbxTPIOption, 4590, 2250, 4770, 315, 2);
  Place(imgNbrOptions, 4470, 2730, 5010, 1500, 34);
  Place(lblNbrOptions, 4590, 2790, 4770, 255, 35);
  Place(lblNbrhoodShape, 4590, 3060, 2280, 255, 36);
  Place(cbxNbrHoodType, 4590, 3330, 2280, 315, 3);
  Place(lblNbrhoodSizeUnits, 4590, 3690, 2280, 255, 37);
  Place(cbxSizeUnits, 4590, 3900, 2280, 315, 4);
  Place(lblParam1, 6930, 3120, 1260, 255, 38);
  Place(lblParam2, 6930, 3480, 1260, 255, 39);
  Place(lblParam3, 6930, 3840, 1260, 255, 40);
  Place(txtNbr1, 8250, 3060, 1110, 315, 5);
  Place(txtNbr2, 8250, 3420, 1110, 315, 6);
  Place(txtNbr3, 8250, 3780, 1110, 315, 7);

  Place(Label2, 120, 4350, 780, 255, 41);
  Place(txtThreshA, 960, 4320, 1200, 315, 8);
  Place(Label1, 2280, 4350, 780, 255, 42);
  Place(txtThreshB, 3120, 4320, 1200, 315, 9);
  Label2.Design().Caption = "[A] =";
  Label2.Design().ForeColor = kRed;
  Label1.Design().Caption = "[B] =";
  Label1.Design().ForeColor = kBlue;
  for (auto* label : {&Label2, &Label1}) {
    label->Design().Font.Bold = true;
    label->Design().Alignment = 1;
  }
  for (auto* box : {&txtThreshA, &txtThreshB}) box->Design().Alignment = 2;
  Place(cmdReset, 120, 4770, 1935, 375, 10);
  cmdReset.Design().Caption = "Reset Class Names";
  Place(chkNull, 2220, 4800, 7170, 315, 11);

  Place(imgParamsBack, 60, 5280, 9420, 1620, 43);
  Place(lblFormat, 180, 5400, 2700, 255, 44);
  Place(cbxFormat, 3000, 5350, 6360, 315, 12);
  Place(lblOutputName, 180, 5790, 9180, 255, 45);
  Place(txtOutput, 180, 6060, 8700, 315, 13);
  Place(cmdGetWorkspace, 8940, 6040, 420, 355, 14);
  Place(cmdCancel, 2940, 7050, 1215, 375, 15);
  Place(cmdManual, 4260, 7050, 1215, 375, 16);
  Place(cmdOK, 5580, 7050, 1215, 375, 17);
  DesignCornerGrip(imgCornerBars, 9210, 7230);

  txtThreshA.KeyPress = [this](int& key) { CheckNumericReal(key, txtThreshA); };
  txtThreshB.KeyPress = [this](int& key) { CheckNumericReal(key, txtThreshB); };
  txtThreshA.Change = [this] { ThresholdChanged(txtThreshA, ThresholdA, "txtThreshA_Change"); };
  txtThreshB.Change = [this] { ThresholdChanged(txtThreshB, ThresholdB, "txtThreshB_Change"); };
  cmdReset.Click = [this] { cmdReset_Click(); };
}

std::vector<TerrainParameterDialog::Anchor> frmSlope3::Anchors() {
  return {
      {&cbxLayers, 5, 2},     {&lblLayer, 5, 2},        {&cbxTPIOption, 5, 2},
      {&lblSelTPIType, 5, 2}, {&cbxNbrHoodType, 5, 2},  {&cbxSizeUnits, 5, 2},
      {&lblNbrOptions, 5, 2}, {&lblNbrhoodShape, 5, 2}, {&lblNbrhoodSizeUnits, 5, 2},
      {&lblParam1, 5, 2},     {&lblParam2, 5, 2},       {&lblParam3, 5, 2},
      {&txtNbr1, 5, 2},       {&txtNbr2, 5, 2},         {&txtNbr3, 5, 2},
      {&imgNbrOptions, 5, 3}, {&rtbClasses, 3, 3},      {&imgNbrhoodParams, 3, 3},
      {&txtMessage, 3, 2},    {&imgBackTop, 3, 2},      {&cbxFormat, 3, 5},
      {&chkNull, 3, 5},       {&txtOutput, 3, 5},       {&imgParamsBack, 3, 5},
      {&Label1, 2, 5},        {&Label2, 2, 5},          {&txtThreshA, 2, 5},
      {&txtThreshB, 2, 5},    {&cmdReset, 2, 5},        {&lblFormat, 2, 5},
      {&lblOutputName, 2, 5}, {&cmdCancel, 5, 5},       {&cmdManual, 5, 5},
      {&cmdOK, 5, 5},         {&cmdGetWorkspace, 5, 5}, {&imgCornerBars, 5, 5},
  };
}

void frmSlope3::ArcApplication(const ToolContext& context) {
  try {
    FillCommon(context);
    auto& ext = Extension();
    LoadClassNames(true);
    txtMessage.SetText(InstructionText());
    ThresholdA = ext.Slope3SplitA();
    ThresholdB = ext.Slope3SplitB();
    txtThreshA.SetText(os::FormatGeneral(ThresholdA));
    txtThreshB.SetText(os::FormatGeneral(ThresholdB));
    RefillClasses();
    CheckEnable();
    ext.SetfrmSlope3Return(nullptr);
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kSource);
  }
}

void frmSlope3::LoadClassNames(bool storeDefaults) {
  auto& ext = Extension();
  for (size_t k = 0; k < ClassNames.size(); ++k) {
    ClassNames[k] = RememberedName(ext, k);
    if (!ClassNames[k].empty()) continue;
    ClassNames[k] = kDefaultNames[k];
    if (storeDefaults) RememberName(ext, k, kDefaultNames[k]);
  }
}

std::string frmSlope3::InstructionText() const {
  std::string text =
      "This tool will create a 3-category Slope Classification raster based solely on the Topographic Position "
      "Index of each cell.  Depending on your threshold values, low TPI values will be classified as \"Canyons\", "
      "TPI values around 0 will be classified as \"Slopes\", and high TPI values will be classified as "
      "\"Ridges\".  You may change the classification names by clicking the \"Reset Class Names\" button.";
  for (size_t k = 0; k < ClassNames.size(); ++k) text = ReplaceAll(std::move(text), kDefaultNames[k], ClassNames[k]);
  return text;
}

void frmSlope3::RefillClasses() {
  try {
    std::string rtf;
    for (const char* line : kLegendLines) (rtf += line) += "\r\n";
    // The names are escaped: a "{", "}" or "\" in a name must not break the
    // legend's rich text.
    const char* captions[] = {"Class 1:  Canyon Bottoms", "Class 2:  Slopes", "Class 3:  Ridges"};
    for (size_t k = 0; k < ClassNames.size(); ++k) {
      const std::string prefix = "Class " + std::to_string(k + 1) + ":  ";
      rtf = ReplaceAll(std::move(rtf), captions[k], prefix + forms::RtfEscapeText(ClassNames[k]));
    }
    rtf = ReplaceAll(std::move(rtf), "[A]", Bracketed(ThresholdA));
    rtf = ReplaceAll(std::move(rtf), "[B]", Bracketed(ThresholdB));
    rtbClasses.SetTextRTF(rtf);
    txtMessage.SetText(InstructionText());
  } catch (...) {
    HandleProcedureError(true, "RefillClasses", kSource);
  }
}

void frmSlope3::ThresholdChanged(forms::TextBox& box, double& threshold, const char* procedure) {
  try {
    // A text that is no number (yet) leaves the threshold and the legend as
    // they were.
    if (auto value = os::ParseNumber(box.Text())) {
      threshold = *value;
      RefillClasses();
    }
  } catch (...) {
    HandleProcedureError(true, procedure, kSource);
  }
}

void frmSlope3::cmdReset_Click() {
  try {
    const ToolContext fresh{Context().Application, Context().Document, Context().Extension};
    {
      auto dialog = forms::MakeForm<frmClassNames3>();
      dialog->theParameters(fresh);
      dialog->Show(forms::vbModal, this);
    }
    LoadClassNames(false);
    RefillClasses();
  } catch (...) {
    HandleProcedureError(true, "cmdReset_Click", kSource);
  }
}

bool frmSlope3::ExtraInputsFilled() { return !txtThreshA.Text().empty() && !txtThreshB.Text().empty(); }

std::shared_ptr<TPIRequest> frmSlope3::NewRecord() { return std::make_shared<Slope3Request>(); }

bool frmSlope3::CompleteRecord(TPIRequest& record) {
  auto& request = static_cast<Slope3Request&>(record);
  auto refuse = [](const std::string& text, forms::TextBox& focus) {
    forms::MsgBox(text, forms::vbOKOnly, "Invalid Threshold:");
    focus.SetFocus();
    return false;
  };
  const auto a = os::ParseNumber(txtThreshA.Text());
  if (!a) return refuse("Invalid Threshold A:\r\n\r\nPlease enter a numeric value for Threshold 'A'...", txtThreshA);
  const auto b = os::ParseNumber(txtThreshB.Text());
  if (!b) return refuse("Invalid Threshold B:\r\n\r\nPlease enter a numeric value for Threshold 'B'...", txtThreshB);
  if (!(*b > *a))
    return refuse("Invalid Threshold Values:\r\n\r\n Threshold 'B' should be greater than threshold 'A'...",
                  txtThreshB);

  auto& ext = Extension();
  for (size_t k = 0; k < ClassNames.size(); ++k) RememberName(ext, k, ClassNames[k]);
  ext.SetSlope3SplitA(*a);
  ext.SetSlope3SplitB(*b);
  request.ClassNames = ClassNames;
  request.SplitA = *a;
  request.SplitB = *b;
  request.ClassificationScheme = BuildSlope3Scheme(ClassNames, *a, *b);
  return true;
}

void frmSlope3::StoreRequest(const TPIRequest& record) {
  Extension().SetfrmSlope3Return(std::make_shared<Slope3Request>(static_cast<const Slope3Request&>(record)));
}

void frmSlope3::ClearRequest() { Extension().SetfrmSlope3Return(nullptr); }

}  // namespace quarnel
