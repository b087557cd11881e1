/*
 * Asks for two numbers, the fuzziness parameter and the confusion index threshold, and ends the
 * wizard. Both live in the extension, not in the form: ArcApplication fills the boxes from there,
 * and a change that parses as a number is written back at once. The Load button puts the first
 * line of a text file into the first box. Ranges are tested when OK is pressed; until then a
 * stored value may lie outside them. Back hides the form with step 3 as the next one, while OK and
 * Cancel set the exit step and unload it.
 */
#include "tools/import_r/frmRImport_4.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/KeyFilters.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"
#include "platform/os/TextFiles.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

constexpr const char* kRImport4Source = "frmRImport_4";
// The run-time error of a read past the end of a file.
constexpr int32_t kInputPastEndOfFile = 62;

const char* const kInstructionPieces[] = {
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 "
    "Microsoft Sans Serif;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}",
    "\\viewkind4\\uc1\\pard\\b\\f0\\fs16 Fuzzy C-Means Clustering\\b0  (FCM) is a method for separating data into "
    "some pre-determined number of relatively homogeneous clusters.  FCM does not simply assign each cell to a "
    "cluster, but rather calculates the strength of membership of that cell to all clusters.  Cells are generally "
    "assigned to the cluster with the highest cluster membership value.",
    "\\par ",
    "\\par \\b Fuzziness Parameter:\\b0   The fuzziness parameter \\f1\\fs23\\u966?\\f0\\fs20  \\fs16 affects how the "
    "algorithm classifies data.  When performing the FCM analysis in R, you must specify a fuzziness parameter.  "
    "You \\b must\\b0  enter that \\b same value\\b0  here.  If you have saved that parameter value to a text file, "
    "you may use the 'Load' button to load the value from the file.",
    "\\par ",
    "\\par \\b Confusion Index:  \\b0 Cells that have relatively equal cluster membership values to more than one "
    "cluster are considered to have a weak cluster identification with any particular cluster.  We want to exclude "
    "these cells from the analysis because they are poor representatives of the clusters.  Therefore, we use the "
    "Confusion Index of the cell to determine whether the cluster membership is strong enough to include the cell in "
    "the analysis.  Cells with a confusion index higher than our threshold are excluded from the analysis, and "
    "cells with low confusion indices are retained.",
    "\\par ",
    "\\par \\pard This tool assumes you have already generated your cluster centroids using R or a similar "
    "statistical software package.  This tool will use the cluster centroids and statistical output from R to "
    "classify the landscape into the cluster categories, and to screen out outliers and cells with high confusion "
    "indices.\\f2\\fs17 ",
    "\\par }",
};

// Strips blanks only, not tabs. "  1.5 " has its first other character at 2 and its last at 4, so
// 3 characters are kept. Text of nothing but blanks returns early, because substr would throw on
// npos.
std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

void BoldRightLabel(forms::Label& label, const char* caption) {
  label.Design().Caption = caption;
  label.Design().Alignment = 1;
  label.Design().AutoSize = true;
  label.Design().Font.Bold = true;
}

}  // namespace

frmRImport_4::frmRImport_4()
    : ImportStepDialog("frmRImport_4", kRImport4Source),
      rtbInstructions(this, "rtbInstructions"),
      imgBack(this, "imgBack"),
      Image2(this, "Image2"),
      Image1(this, "Image1"),
      imgParams(this, "imgParams"),
      lblClass1(this, "lblClass1"),
      txt1(this, "txt1"),
      cmdLoad(this, "cmdLoad"),
      lbl2(this, "lbl2"),
      txt2(this, "txt2"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars"),
      cdlg(this, "cdlg") {
  auto& f = Design();
  f.Caption = " Classify Land Facets, Step 4 of 4:";
  f.BorderStyle = 2;
  // The design's size is the client area: its boxes span its whole width.
  f.Width = 6135 + 120;
  // 6855 is the bottom of the button row, 6510 + 345.
  f.Height = 6855 + 450;

  Place(rtbInstructions, 0, -15, 6120, 1890, 0);
  rtbInstructions.Design().Locked = true;
  rtbInstructions.Design().ScrollBars = 2;
  Place(imgBack, 0, 1875, 6120, 3675, 0);
  imgBack.Design().BackColor = forms::RGB(225, 225, 225);
  imgBack.Design().Stretch = true;
  imgBack.Design().BorderStyle = 1;
  Place(Image2, 105, 1935, 5925, 2580, 0);
  DesignPicture(Image2, DialogPicture::MembershipFormula);
  Place(Image1, 525, 4605, 5070, 870, 0);
  DesignPicture(Image1, DialogPicture::ConfusionIndexFormula);
  Place(imgParams, 0, 5580, 6120, 870, 0);
  imgParams.Design().BorderStyle = 1;
  // Both labels end at 3330 (1410 + 1920 here, 885 + 2445 for the threshold), 45 before the boxes
  // at 3375, so the equals signs line up.
  Place(lblClass1, 1410, 5745, 1920, 195, 0);
  BoldRightLabel(lblClass1, "Fuzziness Parameter =");
  Place(txt1, 3375, 5685, 1020, 300, 1);
  DesignButton(cmdLoad, 4515, 5685, 615, 300, "Load", 2);
  Place(lbl2, 885, 6120, 2445, 195, 0);
  BoldRightLabel(lbl2, "Confusion Index Threshold =");
  Place(txt2, 3375, 6060, 1020, 300, 3);
  DesignButton(cmdBack, 915, 6510, 1065, 345, "<-- Back", 4);
  DesignButton(cmdCancel, 1995, 6510, 1065, 345, "Cancel", 5);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 3075, 6510, 1065, 345, "Manual", 6);
  DesignButton(cmdOK, 4155, 6510, 1065, 345, "OK", 7);
  DesignCornerGrip(imgCornerBars, 5910, 6615);
  cdlg.Design().Visible = false;

  txt1.Change = [this] { txt1_Change(); };
  txt2.Change = [this] { txt2_Change(); };
  // The filter gets the key by reference and can change it. Text set by code, as the Load button
  // does, does not come through here, so the handlers still parse what the boxes hold.
  txt1.KeyPress = [this](int& key) { CheckNumericRealPositive(key, txt1); };
  txt2.KeyPress = [this](int& key) { CheckNumericRealPositive(key, txt2); };
  cmdLoad.Click = [this] { cmdLoad_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdBack.Click = [this] { cmdBack_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

void frmRImport_4::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    OpenStep(context);
    auto& ext = Extension();
    // Zero or less counts as not yet set. Written as a negated comparison, the test also catches
    // NaN, which compares false with everything. Defaults go in before the boxes are filled, since
    // the boxes show the stored values.
    if (!(ext.frmImportStep4FuzzinessParam() > 0)) ext.SetfrmImportStep4FuzzinessParam(kDefaultFuzzinessParam);
    if (!(ext.frmImportStep4FuzzinessThreshold() > 0))
      ext.SetfrmImportStep4FuzzinessThreshold(kDefaultFuzzinessThreshold);
    txt1.SetText(os::FormatGeneral(ext.frmImportStep4FuzzinessParam()));
    txt2.SetText(os::FormatGeneral(ext.frmImportStep4FuzzinessThreshold()));
    std::string rtf;
    // Line breaks in RTF source are not text; the visible paragraphs come from \par.
    for (const char* piece : kInstructionPieces) rtf += std::string(piece) + kCrLf;
    rtbInstructions.SetTextRTF(rtf);
    CheckEnable();
  });
}

// Tests for text only. A box holding 0.5 or a word still enables OK, and the click then explains
// what is wrong.
void frmRImport_4::CheckEnable() {
  try {
    cmdOK.SetEnabled(!txt1.Text().empty() && !txt2.Text().empty());
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kRImport4Source);
  }
}

void frmRImport_4::txt1_Change() {
  Guard("txt1_Change", [&] {
    // Text that is no number while being typed leaves the last parsed value stored. Range is not
    // tested here, so 0.5 is stored although OK would refuse it.
    if (const auto v = os::ParseNumber(txt1.Text())) Extension().SetfrmImportStep4FuzzinessParam(*v);
    CheckEnable();
  });
}

void frmRImport_4::txt2_Change() {
  Guard("txt2_Change", [&] {
    if (const auto v = os::ParseNumber(txt2.Text())) Extension().SetfrmImportStep4FuzzinessThreshold(*v);
    CheckEnable();
  });
}

// Takes a number from a file into txt1 without changing the threshold. The folder of step 2's
// files is offered first, the user's start folder when there is none.
void frmRImport_4::cmdLoad_Click() {
  Guard("cmdLoad_Click", [&] {
    std::string folder = Extension().frmImportStep2StatsFolder();
    if (folder.empty()) folder = UserStartFolder(Context());
    cdlg.SetFilter("Text File (*.txt)|*.txt");
    // An empty name after ShowOpen means that nothing was picked. Clearing it first keeps the file
    // of an earlier click from being taken for a new choice.
    cdlg.SetFileName("");
    cdlg.SetInitDir(folder);
    cdlg.SetDialogTitle("Select Fuzziness Parameter file:");
    cdlg.ShowOpen();
    const std::string path = cdlg.FileName();
    if (!path.empty()) {
      // A file that cannot be read (also a pipe or a device, refused unread,
      // and a first line longer than any number, not read to its end) or
      // that has no first line ends the click in the error report, which
      // names the file and the reason; txt1 keeps its text.
      const std::string line = Trimmed(os::ReadFirstLine(path));
      std::error_code sizeUnknown;
      // Tells a file of zero bytes from one whose first line is blank; the latter goes on to the
      // numeric test. This form of file_size reports failure through the error code instead of
      // throwing, and an unknown size is not treated as empty.
      if (line.empty() && std::filesystem::file_size(path, sizeUnknown) == 0 && !sizeUnknown)
        RaiseError(kInputPastEndOfFile, "Input past end of file: '" + path + "' has no first line");
      // The whole trimmed line has to be a number, so "1.5 phi" is refused. The return leaves the
      // lambda with txt1 unchanged.
      if (!os::IsNumeric(line)) {
        forms::MsgBox(std::string("Invalid Fuzziness Parameter File:") + kCrLf + kCrLf +
                          "The Fuzziness Parameter file should have a single line " + kCrLf +
                          "of data, consisting of a single numeric value." + kCrLf + kCrLf +
                          "Please select a different file or enter the value manually.",
                      forms::vbOKOnly, "Invalid File:");
        txt1.SetFocus();
        return;
      }
      // No range test yet: a file holding 0.8 is shown in the box and refused by OK.
      txt1.SetText(line);
    }
    CheckEnable();
  });
}

// Tests phi first and stops at the first value that fails, leaving the form open for correction.
void frmRImport_4::cmdOK_Click() {
  Guard("cmdOK_Click", [&] {
    // phi = 1 divides by zero in every membership and phi < 1 turns the
    // memberships upside down; R's cmeans refuses both.
    const std::optional<double> phi = os::ParseNumber(txt1.Text());
    // The bound itself is excluded: 1 is refused, 1.01 passes. An empty optional has to be caught
    // before it is dereferenced.
    if (!phi || !(*phi > 1)) {
      forms::MsgBox(std::string("Invalid Fuzziness Parameter:") + kCrLf + kCrLf + "Value must be > 1...",
                    forms::vbOKOnly, "Invalid Parameter:");
      return;
    }
    const std::optional<double> threshold = os::ParseNumber(txt2.Text());
    // Here the upper bound is included: 0 is refused, 1 passes.
    if (!threshold || !(*threshold > 0) || *threshold > 1) {
      forms::MsgBox(
          std::string("Invalid Confusion Index Threshold:") + kCrLf + kCrLf + "Value must be between 0 and 1...",
          forms::vbOKOnly, "Invalid Parameter:");
      return;
    }
    auto& ext = Extension();
    // Stores the values that were just tested, whatever the change handlers stored before.
    ext.SetfrmImportStep4FuzzinessParam(*phi);
    ext.SetfrmImportStep4FuzzinessThreshold(*threshold);
    ext.SetShouldContinue(true);
    ext.SetInputStep(kImportWizardExit);
    forms::Unload(*this);
  });
}

// Needs no saving of its own, because the change handlers have already stored what parsed. Values
// outside the ranges do not hold the user back.
void frmRImport_4::cmdBack_Click() {
  Guard("cmdBack_Click", [&] {
    Extension().SetInputStep(3);
    Extension().SetShouldContinue(true);
    Hide();
  });
}

// Discards step 3's layer choices but leaves the two numbers in the extension, so a later run
// shows them again.
void frmRImport_4::cmdCancel_Click() {
  Guard("cmdCancel_Click", [&] {
    auto& ext = Extension();
    ext.SetInputStep(kImportWizardExit);
    ext.SetShouldContinue(false);
    ext.SetfrmImportStep3Return(nullptr);
    forms::Unload(*this);
  });
}

void frmRImport_4::Form_Load() {
  Guard("Form_Load", [&] {
    SetTopmost(true);
    PlaceOnScreen(*this, 0.5, 0.5);
    // Sizes the window from the OK button, which stands in the lowest row of controls.
    FitHeightToButton(*this, cmdOK);
    RegisterAnchors({{&rtbInstructions, 3, 3},
                     {&imgBack, 3, 5},
                     {&Image2, 4, 5},
                     {&Image1, 4, 5},
                     {&imgParams, 3, 5},
                     {&lblClass1, 2, 5},
                     {&txt1, 3, 5},
                     {&cmdLoad, 5, 5},
                     {&lbl2, 2, 5},
                     {&txt2, 3, 5},
                     {&cmdBack, 5, 5},
                     {&cmdCancel, 5, 5},
                     {&cmdManual, 5, 5},
                     {&cmdOK, 5, 5},
                     {&imgCornerBars, 5, 5}});
  });
}

void frmRImport_4::Form_Unload(int& cancel) {
  (void)cancel;
  // The two numbers are kept by the extension, so closing the form has nothing to save.
  ReleaseStep();
}

}  // namespace quarnel
