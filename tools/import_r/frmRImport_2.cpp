/*
 * Collects the four CSV result files that step 2 of the import wizard needs, checks that they
 * describe the same variables and hands them on through the extension object. One slot per file in
 * files_ ties its record and loaded flag to its buttons, markers and text box, so a single load
 * routine and a single clear routine serve all four. ArcApplication must run before the dialog is
 * used, since it opens the step and refills the slots from a stored result. Next and Back store
 * the loaded records and the number of the step to go to, then hide the form; Cancel drops the
 * result and unloads it.
 */
#include "tools/import_r/frmRImport_2.h"

#include "common/ErrorHandling.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/forms/Units.h"
#include "shell/clsExtension.h"
#include "tools/import_r/ImportStep2Result.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"
#include "ui/messages/MessageBoxRecords.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {
namespace {

constexpr const char* kRImport2Source = "frmRImport_2";
constexpr int kHourglass = 11;

const char* const kInstructions =
    "Your statistical analysis should have produced four *.csv files.  The \"Centroids\" file contains the cluster "
    "centroid coordinates for all of your clusters.  The \"Bin Widths\" file contains the parameters used to "
    "determine the bin sizes, and the \"Eval Points\" file contains the bin centroids which are used to determine "
    "which values are outliers and are therefore excluded from the analysis.  The \"Params\" file contains the mean "
    "and standard deviation of all variables, and is used to standardize the data.";

// The hourglass for the whole of a long load, back to the default however
// the load ends.
class Hourglass {
 public:
  // With false, constructor and destructor both leave the pointer alone, so a caller can declare
  // the object unconditionally and decide by argument.
  explicit Hourglass(bool on) : on_(on) {
    if (on_) forms::Screen::SetMousePointer(kHourglass);
  }
  ~Hourglass() {
    if (on_) forms::Screen::SetMousePointer(0);
  }
  // A copy would run the destructor a second time and put the default pointer back while the load
  // is still going on.
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

 private:
  bool on_;
};

// The labels are matched by index, so the lists must come in the order centroids, bin widths,
// params, eval points. A centroids list of Slope and Elev gives "Centroids: 2 variables", then "
// 1] Slope" and "  2] Elev" on lines of their own.
std::string VariableReport(const std::array<const std::vector<std::string>*, 4>& names) {
  static const char* const kLabels[] = {"Centroids: ", "Bin Widths: ", "Params: ", "Eval Points: "};
  std::string report;
  for (size_t f = 0; f < names.size(); ++f) {
    // Each section already ends in a line break, so this one leaves a blank line between sections.
    if (f > 0) report += kCrLf;
    report += kLabels[f] + std::to_string(names[f]->size()) + " variables" + kCrLf;
    for (size_t i = 0; i < names[f]->size(); ++i)
      report += "  " + std::to_string(i + 1) + "] " + (*names[f])[i] + kCrLf;
  }
  return report;
}

}  // namespace

// Compares the lists by position and without regard to case: Slope, Elev matches SLOPE, elev but
// not Elev, Slope. When the counts differ the names are not compared at all and namesAgree keeps
// its initial value, so callers must look at countsAgree first. The report is built in either
// case.
VariableCheck CheckVariables(const std::array<const std::vector<std::string>*, 4>& names) {
  VariableCheck check;
  for (const auto* other : names)
    if (other->size() != names[0]->size()) check.countsAgree = false;
  // The loops below index all four lists by the length of the first, which stays in range only
  // when the lengths are equal.
  if (check.countsAgree) {
    for (size_t i = 0; i < names[0]->size(); ++i)
      for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = a + 1; b < names.size(); ++b)
          if (!EqualsIgnoringCase((*names[a])[i], (*names[b])[i])) check.namesAgree = false;
  }
  check.report = VariableReport(names);
  return check;
}

// Expects a check that failed in some way; differing counts take precedence over differing names.
// The closing sentence must fit the buttons cmdOK_Click picks: OK alone for differing counts, OK
// and Cancel for differing names.
std::string IncompatibleDataMessage(const VariableCheck& check) {
  const bool counts = !check.countsAgree;
  return std::string(counts ? "ERROR:" : "POTENTIAL PROBLEM:") + kCrLf + "-------------------------------" + kCrLf +
         (counts ? "Files contain different numbers of variables..." : "Files contain different variable names...") +
         kCrLf + "(Scroll down for report...)" + kCrLf + kCrLf + check.report + kCrLf + kCrLf +
         (counts ? "Please select CSV files containing the same number of variables..."
                 : "Click 'OK' to continue with this analysis, or 'CANCEL' to stop and select new CSV files...");
}

// The slots in files_ keep the addresses of this form's own controls, and the click handlers below
// keep this and the slot addresses, so neither the form nor files_ may move while it lives. The
// slot order also matters: cmdOK_Click passes the names on in that order and VariableReport labels
// them by it. The number in a marker's name follows the slots, so 2 is bin widths and 3 is params,
// although params sits at the top right.
frmRImport_2::frmRImport_2()
    : ImportStepDialog("frmRImport_2", kRImport2Source),
      txtInstructions(this, "txtInstructions"),
      imgBack(this, "imgBack"),
      Image1(this, "Image1"),
      cmdCentroids(this, "cmdCentroids"),
      cmdClearCentroids(this, "cmdClearCentroids"),
      imgGreen1(this, "imgGreen1"),
      imgRed1(this, "imgRed1"),
      rtbCentroids(this, "rtbCentroids"),
      cmdParams(this, "cmdParams"),
      cmdClearParams(this, "cmdClearParams"),
      imgGreen3(this, "imgGreen3"),
      imgRed3(this, "imgRed3"),
      rtbParams(this, "rtbParams"),
      cmdBinWidth(this, "cmdBinWidth"),
      cmdClearBinWidth(this, "cmdClearBinWidth"),
      imgGreen2(this, "imgGreen2"),
      imgRed2(this, "imgRed2"),
      rtbBinWidth(this, "rtbBinWidth"),
      cmdEvalPoints(this, "cmdEvalPoints"),
      cmdClearEvalPoints(this, "cmdClearEvalPoints"),
      imgGreen4(this, "imgGreen4"),
      imgRed4(this, "imgRed4"),
      rtbEvalPoints(this, "rtbEvalPoints"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars"),
      cdlg(this, "cdlg"),
      files_{{{RFileKind::Centroids, "cmdCentroids_Click", "cmdClearCentroids_Click", "Select Centroids file:",
               "No Centroids Data Loaded...", &rtbCentroids, &cmdClearCentroids, &imgGreen1, &imgRed1, nullptr, false},
              {RFileKind::BinWidths, "cmdBinWidth_Click", "cmdClearBinWidth_Click", "Select Bin Width file:",
               "No Bin Width Data Loaded...", &rtbBinWidth, &cmdClearBinWidth, &imgGreen2, &imgRed2, nullptr, false},
              {RFileKind::Params, "cmdParams_Click", "cmdClearParams_Click", "Select Params file:",
               "No Params Data Loaded...", &rtbParams, &cmdClearParams, &imgGreen3, &imgRed3, nullptr, false},
              {RFileKind::EvalPoints, "cmdEvalPoints_Click", "cmdClearEvalPoints_Click",
               "Select Eval Points file:", "No Evaluation Points Data Loaded...", &rtbEvalPoints, &cmdClearEvalPoints,
               &imgGreen4, &imgRed4, nullptr, false}}} {
  auto& f = Design();
  f.Caption = " Classify Land Facets, Step 2 of 4:";
  f.BorderStyle = 2;
  // The design's size is the client area: its buttons end at its bottom edge.
  f.Width = 8235 + 120;
  // The bottom buttons start at 6780 and are 345 high, which gives the 7125; the 450 comes on top
  // of that client height.
  f.Height = 7125 + 450;

  Place(txtInstructions, 0, 15, 8220, 1170, 0);
  txtInstructions.Design().MultiLine = true;
  txtInstructions.Design().ScrollBars = 2;
  txtInstructions.Design().Locked = true;
  Place(imgBack, 0, 1215, 4095, 5520, 0);
  Place(Image1, 4125, 1215, 4095, 5520, 0);
  imgBack.Design().BorderStyle = 1;
  Image1.Design().BorderStyle = 1;
  // The four groups share one layout. The right pane repeats the left one 4125 further along (360
  // becomes 4485, 60 becomes 4185), and the lower row repeats the upper one 2790 further down
  // (1335 becomes 4125, 1695 becomes 4485). A move in one group needs the same move in the others
  // to keep them aligned.
  DesignButton(cmdCentroids, 360, 1335, 1770, 330, "Load Centroids File", 1);
  DesignButton(cmdClearCentroids, 2130, 1335, 1770, 330, "Clear Centroids Data", 2);
  Place(rtbCentroids, 60, 1695, 3975, 2190, 3);
  DesignButton(cmdParams, 4485, 1335, 1770, 330, "Load Params File", 4);
  DesignButton(cmdClearParams, 6255, 1335, 1770, 330, "Clear Params Data", 5);
  Place(rtbParams, 4185, 1695, 3975, 2190, 6);
  DesignButton(cmdBinWidth, 360, 4125, 1770, 330, "Load Bin Width File", 7);
  DesignButton(cmdClearBinWidth, 2130, 4125, 1770, 330, "Clear Bin Width Data", 8);
  Place(rtbBinWidth, 60, 4485, 3975, 2190, 9);
  DesignButton(cmdEvalPoints, 4485, 4125, 1770, 330, "Load Eval Points File", 10);
  DesignButton(cmdClearEvalPoints, 6255, 4125, 1770, 330, "Clear Eval Points Data", 11);
  Place(rtbEvalPoints, 4185, 4485, 3975, 2190, 12);
  for (auto* box : {&rtbCentroids, &rtbParams, &rtbBinWidth, &rtbEvalPoints}) box->Design().ScrollBars = 3;
  const std::pair<forms::Image*, int32_t> markers[] = {{&imgGreen1, 1410}, {&imgRed1, 1410},   {&imgGreen2, 4200},
                                                       {&imgRed2, 4200},   {&imgGreen3, 1410}, {&imgRed3, 1410},
                                                       {&imgGreen4, 4200}, {&imgRed4, 4200}};
  // The green and red marker of a file lie on the same spot, so CheckEnable has to show exactly
  // one of them.
  for (const auto& [marker, top] : markers) {
    const bool right = marker == &imgGreen3 || marker == &imgRed3 || marker == &imgGreen4 || marker == &imgRed4;
    Place(*marker, right ? 4245 : 120, top, 150, 150, 0);
    const bool green = marker == &imgGreen1 || marker == &imgGreen2 || marker == &imgGreen3 || marker == &imgGreen4;
    DesignPicture(*marker, green ? DialogPicture::Loaded : DialogPicture::Missing);
  }
  DesignButton(cmdBack, 1965, 6780, 1065, 345, "<-- Back", 13);
  DesignButton(cmdCancel, 3045, 6780, 1065, 345, "Cancel", 14);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 4125, 6780, 1065, 345, "Manual", 15);
  DesignButton(cmdOK, 5205, 6780, 1065, 345, "Next -->", 16);
  DesignCornerGrip(imgCornerBars, 8010, 6900);
  cdlg.Design().Visible = false;

  for (auto& file : files_) {
    FileSlot* slot = &file;
    // A slot holds its clear button but not its load button, so that one is looked up by kind
    // here. The last branch takes whatever kind is left, which among the present slots is
    // EvalPoints.
    forms::CommandButton* load = file.kind == RFileKind::Centroids   ? &cmdCentroids
                                 : file.kind == RFileKind::BinWidths ? &cmdBinWidth
                                 : file.kind == RFileKind::Params    ? &cmdParams
                                                                     : &cmdEvalPoints;
    load->Click = [this, slot] { LoadFile(*slot); };
    file.clearButton->Click = [this, slot] { ClearFile(*slot); };
  }
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdBack.Click = [this] { cmdBack_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

// Every slot is first set to not loaded, so without a stored result the dialog opens with four red
// markers and Next disabled. The slots share the stored records rather than copying them.
void frmRImport_2::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    OpenStep(context);
    for (auto& file : files_) {
      file.loaded = false;
      file.box->SetText(file.notLoadedText);
    }
    txtInstructions.SetText(std::string(kInstructions) + kCrLf);
    // A stored result may be partial, because Back saves whatever was loaded; a null record means
    // that file still has to be picked.
    if (const auto stored = Extension().frmImportStep2Return()) {
      for (auto& file : files_) {
        file.record = stored->File(file.kind);
        file.loaded = file.record != nullptr;
      }
      for (auto& file : files_)
        if (file.loaded) file.box->SetTextRTF(file.record->DisplayText);
    }
    CheckEnable();
  });
}

// Ends in one of three ways: a cancelled dialog changes nothing in the slot, a good file replaces
// its record, and an unreadable file leaves it not loaded with the reason in its box. In the last
// two cases step 3's stored choices are dropped.
void frmRImport_2::LoadFile(FileSlot& file) {
  Guard(file.loadProcedure, [&] {
    // Only the eval points load shows the hourglass; it is up from before the file dialog opens
    // until this block is left, the early return on cancel included.
    Hourglass hourglass(file.kind == RFileKind::EvalPoints);
    auto& ext = Extension();
    std::string folder = ext.frmImportStep2StatsFolder();
    if (folder.empty()) folder = UserStartFolder(Context());
    cdlg.SetFilter("Comma-Delimited Text (*.csv)|*.csv");
    // All four load buttons share this dialog control. Without the reset, the name from an earlier
    // pick could still be there after a cancel and pass for a new choice.
    cdlg.SetFileName("");
    cdlg.SetInitDir(folder);
    cdlg.SetDialogTitle(file.dialogTitle);
    cdlg.ShowOpen();
    const std::string path = cdlg.FileName();
    // A cancelled dialog leaves the file as it was, loaded or not.
    if (path.empty()) return;

    // The folder is remembered before the file is read, so the next dialog starts there even if
    // this file turns out to be unreadable.
    ext.SetfrmImportStep2StatsFolder(ReturnDir(path));
    // Cleared before reading, so that if the read throws, the slot already counts as not loaded
    // although it still holds its old record.
    file.loaded = false;
    RFileLoad load = ReadRResultFile(file.kind, path, ReturnFilename(path));
    if (load.record) {
      file.record = std::move(load.record);
      file.box->SetTextRTF(file.record->DisplayText);
      file.loaded = true;
    } else {
      // After a failed read the record is empty but not null. Code that asks whether a file is
      // usable must therefore test loaded, not the record pointer.
      file.record = std::make_shared<StatsFileRecord>();
      file.box->SetText(std::string("Problem Reading File:") + kCrLf + "----------------" + kCrLf + load.failure);
    }
    CheckEnable();
    // Step 3's choices were made for the variables of the earlier files.
    ext.SetfrmImportStep3Return(nullptr);
  });
}

// Changes only this form's slot; the result stored in the extension stays as it was until Next,
// Back or Cancel replaces it.
void frmRImport_2::ClearFile(FileSlot& file) {
  Guard(file.clearProcedure, [&] {
    file.record.reset();
    file.loaded = false;
    file.box->SetText(file.notLoadedText);
    CheckEnable();
  });
}

bool frmRImport_2::AllLoaded() const {
  for (const auto& file : files_)
    if (!file.loaded) return false;
  return true;
}

// Has to run after each change to a loaded flag, since nothing else updates the markers, the Clear
// buttons or Next. A failed read counts as not loaded, so it shows red and hides Clear.
void frmRImport_2::CheckEnable() {
  try {
    for (auto& file : files_) {
      file.clearButton->SetVisible(file.loaded);
      file.green->SetVisible(file.loaded);
      file.red->SetVisible(!file.loaded);
    }
    cmdOK.SetEnabled(AllLoaded());
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kRImport2Source);
  }
}

void frmRImport_2::cmdOK_Click() {
  Guard("cmdOK_Click", [&] {
    // Only four loaded files may go on, whatever enabled the button.
    if (!AllLoaded()) return;
    std::array<const std::vector<std::string>*, 4> names{};
    // AllLoaded has made sure that each record is present. The pointers refer to the records' own
    // name lists, so the slots must keep their records until the check is done.
    for (size_t i = 0; i < files_.size(); ++i) names[i] = &files_[i].record->Names;
    const VariableCheck check = CheckVariables(names);
    if (!check.countsAgree || !check.namesAgree) {
      auto box = forms::MakeForm<frmMsgBox>();
      box->theParameters({Context().Application, check.countsAgree ? kLayoutOKCancel : kLayoutOK,
                          "Incompatible Data:", IncompatibleDataMessage(check)});
      box->Show(forms::vbModal);
      // Differing counts can't be overridden, so the user stays in this step whatever the answer;
      // differing names go on only after OK.
      if (!check.countsAgree || Extension().MessageBoxResponse() != kAnswerOK) return;
    }
    auto result = std::make_shared<ImportStep2Result>();
    for (const auto& file : files_) result->File(file.kind) = file.record;
    auto& ext = Extension();
    ext.SetShouldContinue(true);
    ext.SetfrmImportStep2Return(result);
    // The result and the step number are stored before the form goes away. It is hidden, not
    // unloaded, because Form_Unload would overwrite the 3 with kImportWizardExit.
    ext.SetInputStep(3);
    Hide();
  });
}

// Goes back without demanding or comparing all four files. With none loaded the stored result
// becomes null, and ArcApplication then starts with empty slots.
void frmRImport_2::cmdBack_Click() {
  Guard("cmdBack_Click", [&] {
    auto& ext = Extension();
    ext.SetInputStep(1);
    ext.SetShouldContinue(true);
    std::shared_ptr<ImportStep2Result> result;
    for (const auto& file : files_) {
      // Keeps the empty record of a failed read out of the result; ArcApplication treats any
      // record that isn't null as loaded and would show that file as good.
      if (!file.loaded) continue;
      if (!result) result = std::make_shared<ImportStep2Result>();
      result->File(file.kind) = file.record;
    }
    ext.SetfrmImportStep2Return(result);
    Hide();
  });
}

// Dropping the stored result means a later opening of this step starts without files. Form_Unload
// sets the same exit step again.
void frmRImport_2::cmdCancel_Click() {
  Guard("cmdCancel_Click", [&] {
    auto& ext = Extension();
    ext.SetInputStep(kImportWizardExit);
    ext.SetShouldContinue(false);
    ext.SetfrmImportStep2Return(nullptr);
    forms::Unload(*this);
  });
}

void frmRImport_2::Form_Load() {
  Guard("Form_Load", [&] {
    SetTopmost(true);
    PlaceOnScreen(*this, 1.0 / 3.0, 1.0 / 3.0);
    // Each control placed in the constructor has an entry here, except the hidden cdlg, so a new
    // control needs one too. The green and red marker of a file carry the same pair of values,
    // which keeps them on the same spot.
    RegisterAnchors(
        {{&Image1, 6, 5},         {&cmdBack, 5, 5},          {&cmdBinWidth, 2, 5},       {&cmdCancel, 5, 5},
         {&cmdCentroids, 2, 5},   {&cmdClearBinWidth, 2, 5}, {&cmdClearCentroids, 2, 5}, {&cmdClearEvalPoints, 5, 5},
         {&cmdClearParams, 5, 5}, {&cmdEvalPoints, 5, 5},    {&cmdManual, 5, 5},         {&cmdOK, 5, 5},
         {&cmdParams, 5, 5},      {&imgBack, 1, 5},          {&imgCornerBars, 5, 5},     {&imgGreen1, 2, 5},
         {&imgGreen2, 2, 5},      {&imgGreen3, 5, 5},        {&imgGreen4, 5, 5},         {&imgRed1, 2, 5},
         {&imgRed2, 2, 5},        {&imgRed3, 5, 5},          {&imgRed4, 5, 5},           {&rtbBinWidth, 1, 5},
         {&rtbCentroids, 1, 5},   {&rtbEvalPoints, 6, 5},    {&rtbParams, 6, 5},         {&txtInstructions, 3, 3}});
  });
}

void frmRImport_2::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    // Covers a form closed without any of its buttons, which also has to end the wizard. The
    // context may hold no extension, hence the test before it is used.
    if (Context().Extension) Extension().SetInputStep(kImportWizardExit);
    ReleaseStep();
    // Gives up only this form's share of the records; a result stored by Next or Back keeps its
    // own.
    for (auto& file : files_) file.record.reset();
  } catch (...) {
    // An unload always goes ahead.
  }
}

}  // namespace quarnel
