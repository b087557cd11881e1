/*
 * Lets the user name the output raster for the chosen variables and hands both on to the rest of
 * the run. The output's folder, name, kind and opened workspace live in four members, which the
 * default output, typing and the browse button fill. Form_Activate fits the tabs and options to
 * the source chosen in step 1 and clears the continue flag. cmdOK_Click checks the path text, the
 * output, the table fit and the spatial references in that order, and sets the flag again only
 * when they pass. ArcApplication has to run before the step is shown, because it sets the default
 * output.
 */
#include "tools/mahalanobis/surface/frmGridLayers.h"

#include <sstream>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/HostVersion.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "common/UniqueNames.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/CatalogItem.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/TableLocationBrowse.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

constexpr const char* kGridLayersSource = "frmGridLayers";
constexpr int kGridLayersRasterTab = 1;
constexpr int kGridLayersPolygonTab = 2;
constexpr int kGridLayersOrderTab = 3;
constexpr int32_t kGridFolder = 32;
constexpr int32_t kFileGeodatabase = 2;
constexpr int32_t kPersonalGeodatabase = 4;

// Callers join folder and name with "/", so one final separator is dropped to keep it from
// doubling: "C:/maps/" becomes "C:/maps". Only one is removed, and an empty path stays empty.
std::string FolderWithoutFinalSeparator(std::string path) {
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  // The length test comes first because size() is unsigned: for a text shorter than the suffix the
  // subtraction would wrap round to a huge position.
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// A host of version 9.2 or later: at least three parts, the first two numbers.
bool HostFrom92() {
  // Splits the version at its dots. "9.3.1" gives major 9 and second part 3, so true; "9.1.0"
  // gives false; "10.0.1" passes on its major number alone, whatever its second part.
  std::vector<std::string> parts;
  std::stringstream version(ReturnArcGISVersion());
  for (std::string part; std::getline(version, part, '.');) parts.push_back(part);
  const auto number = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  // std::stoi throws on text without leading digits, so both parts must be pure digits before they
  // are converted. A version with fewer than three parts counts as older.
  if (parts.size() < 3 || !number(parts[0]) || !number(parts[1])) return false;
  const int major = std::stoi(parts[0]);
  return major > 9 || (major == 9 && std::stoi(parts[1]) >= 2);
}

// The kind a browsed location's category gives the raster, 0 for a category
// no raster goes into.
int32_t KindOfCategory(const std::string& category) {
  // The match is on the exact category text. "Raster Dataset" gives the folder kind, while "File
  // Geodatabase Raster Dataset" is a different text and gives the file geodatabase kind below.
  for (const char* c : {"Shapefile", "Folder", "dBASE Table", "Raster Dataset"})
    if (category == c) return kGridFolder;
  for (const char* c :
       {"File Geodatabase Feature Class", "File Geodatabase Raster Catalog", "File Geodatabase",
        "File Geodatabase Feature Dataset", "File Geodatabase Table", "File Geodatabase Raster Dataset"})
    if (category == c) return kFileGeodatabase;
  for (const char* c :
       {"Personal Geodatabase Feature Class", "Personal Geodatabase Raster Catalog", "Personal Geodatabase",
        "Personal Geodatabase Feature Dataset", "Personal Geodatabase Raster Dataset", "Personal Geodatabase Table"})
    if (category == c) return kPersonalGeodatabase;
  // cmdGetWorkspace_Click relies on 0 differing from the three kinds: it is the sign to ask the
  // user for another place.
  return 0;
}

// The workspace of an output location, or null when it does not open. The
// text changes at every keystroke, so a half-typed folder is no error.
std::shared_ptr<host::Workspace> OpenQuietly(host::WorkspaceFactory&& factory, const std::string& folder) {
  // An empty folder is turned away before the factory is asked. The null result is kept in
  // outputWorkspace_, and OutputProblem refuses it when OK is pressed.
  if (folder.empty() || !factory.IsWorkspace(folder)) return nullptr;
  try {
    return factory.OpenFromFile(folder);
  } catch (const host::Error&) {
    // Only host errors are turned into null; an exception of another type still reaches the
    // caller's Guard.
    return nullptr;
  }
}

// The columns of a table other than its object identifier.
int32_t ValueColumns(const host::Table& table) {
  // TableFitProblem compares this with the number of variables. A covariance table with an object
  // identifier and three further fields gives 3; a further field counts whatever its type.
  int32_t n = 0;
  const auto fields = table.Fields();
  for (int32_t i = 0; i < fields->FieldCount(); ++i)
    if (fields->Field(i)->Type() != host::field_type::OID) ++n;
  return n;
}

}  // namespace

frmGridLayers::frmGridLayers()
    : frmGridLayersBasic("frmGridLayers", kGridLayersSource),
      imgBackBottom(this, "imgBackBottom"),
      lblOutputName(this, "lblOutputName"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace") {
  // Controls inherited from the shared variables step are placed anew here to make room for the
  // output panel. The panel starts at 6615 and is 720 high, so it ends at 7335, 60 above the
  // button row at 7395. A change to one of these positions has to be carried through to the
  // others.
  auto& f = Design();
  f.Caption = " Mahalanobis Variables [Step 2 of 2]:";
  f.Width = 5250;
  f.Height = 12060;
  Place(txtMessage, 15, 15, 5220, 1035, 20);
  Place(optNeighborhood, 330, 6255, 4770, 240, 11);
  Place(imgBackBottom, 15, 6615, 5220, 720, 26);
  imgBackBottom.Design().BorderStyle = 1;
  Place(lblOutputName, 90, 6705, 3285, 195, 27);
  lblOutputName.Design().Caption = "Output Mahalanobis Surface Raster:";
  lblOutputName.Design().BackStyle = 0;
  Place(txtOutput, 105, 6915, 4425, 330, 16);
  // Placeholder text; SetDefaultOutput replaces it with the proposed path.
  txtOutput.Design().Text = "txtOutput";
  DesignButton(cmdGetWorkspace, 4590, 6900, 555, 360, "", 17);
  DesignPictureButton(cmdGetWorkspace);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Table...";
  Place(cmdBack, 435, 7395, 1065, 345, 12);
  Place(cmdManual, 1545, 7395, 1065, 345, 13);
  Place(cmdCancel, 2655, 7395, 1065, 345, 14);
  Place(cmdOK, 3750, 7395, 1065, 345, 15);
  cmdOK.Design().Caption = "OK";
  DesignCornerGrip(imgCornerBars, 5010, 7500);

  // Attached after the designed text is set. Each handler runs inside Guard under its own name, so
  // a new handler should be wired the same way.
  txtOutput.Change = [this] { Guard("txtOutput_Change", [this] { txtOutput_Change(); }); };
  cmdGetWorkspace.Click = [this] { Guard("cmdGetWorkspace_Click", [this] { cmdGetWorkspace_Click(); }); };
}

void frmGridLayers::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    // The designed 5250 plus 120, the same allowance frmSaveTables adds to its client width for
    // the border.
    SetWidth(5370);
    // The designed height of 12060 reaches far below the button row, which ends at 7395 + 345 =
    // 7740, so the height is taken from cmdOK instead.
    FitHeightToButton(*this, cmdOK);
    // The three tab bodies share the area under the tab headers.
    lbxSingleBandLayers.Move(165, 1605);
    txtFields.Move(165, 1605);
    // The two lists and the text box that serve as tab bodies carry the same pair of codes, so
    // they keep sharing one area when the form is resized. The output panel's controls have the
    // same second code as the buttons below them.
    RegisterAnchors({{&cmdAdd, 5, 5},
                     {&cmdBack, 5, 5},
                     {&cmdCancel, 5, 5},
                     {&cmdGetWorkspace, 5, 5},
                     {&cmdManual, 5, 5},
                     {&cmdOK, 5, 5},
                     {&cmdRemove, 5, 5},
                     {&cmdShiftAllDown, 5, 5},
                     {&cmdShiftAllUp, 5, 5},
                     {&cmdShiftDown, 5, 5},
                     {&cmdShiftUp, 5, 5},
                     {&Frame1, 3, 3},
                     {&imgBackBottom, 3, 5},
                     {&imgBackChoices, 3, 5},
                     {&imgBackTop, 3, 3},
                     {&imgCornerBars, 5, 5},
                     {&imgIcon, 4, 5},
                     {&lblField, 4, 2},
                     {&lblOutputName, 2, 5},
                     {&lblPolygon, 4, 2},
                     {&lblSelected, 2, 5},
                     {&lbxFields, 5, 3},
                     {&lbxPolygonThemes, 3, 3},
                     {&lbxSelected, 3, 5},
                     {&lbxSingleBandLayers, 3, 3},
                     {&txtFields, 3, 3},
                     {&TabStrip1, 3, 3},
                     {&optExact, 2, 5},
                     {&optNeighborhood, 2, 5},
                     {&txtMessage, 3, 2},
                     {&txtOutput, 3, 5}});
    CheckEnable();
  });
}

void frmGridLayers::ArcApplication(const ToolContext& context) {
  // The caller's context is const, so the wizard mode is set on a copy, and the shared step sees
  // the raster wizard whatever mode the caller passed.
  ToolContext mine = context;
  mine.WizardMode = kRasterWizard;
  frmGridLayersBasic::ArcApplication(mine);
  Guard("ArcApplication", [this] {
    txtMessage.SetText(
        "Select the raster or polygon datasets to build the Mahalanobis Distance raster from. For raster datasets, "
        "you have the option to use either the exact cell value at each point or an interpolated value from the "
        "four nearest points.  Please refer to the manual for details.");
    SetDefaultOutput();
  });
}

void frmGridLayers::SetDefaultOutput() {
  const std::string folder = FolderWithoutFinalSeparator(TableDocumentFolder(HostApplication));
  outputKind_ = kGridFolder;
  outputWorkspace_ = OpenQuietly(host::RasterFolderWorkspaceFactory(), folder);
  // The proposed base name has 11 letters, within the 13 characters that OutputProblem names as
  // the limit for a grid.
  outputName_ = MakeUniqueRasterName(kGridFolder, folder, "Mahalanobis", true);
  outputFolder_ = folder;
  txtOutput.SetText(outputFolder_ + "/" + outputName_);
  // The caret position counts characters, not bytes: "C:/é" is five bytes in UTF-8 but four
  // characters. The caret ends up behind the last one.
  txtOutput.SetSelStart(static_cast<int32_t>(utf8::Length(txtOutput.Text())));
}

void frmGridLayers::Form_Activate() {
  Guard("Form_Activate", [this] {
    clsExtension& extension = Extension();
    // Cleared at each activation and set again only by cmdOK_Click, so leaving the step in another
    // way does not let the wizard go on.
    extension.SetShouldContinue(false);
    const auto source = extension.frmCovSourceReturn();
    // Without a stored source the kind is 0. The choice between exact and interpolated values is
    // shown only for sample points; otherwise imgIcon is shown.
    const int32_t kind = source ? source->SourceKind : 0;
    imgIcon.SetVisible(kind != kSourcePoints);
    optExact.SetVisible(kind == kSourcePoints);
    optNeighborhood.SetVisible(kind == kSourcePoints);
    auto tabs = TabStrip1.Tabs();
    if (kind == kSourceTables) {
      // The step can be activated more than once, so the count of 2 guards against adding the
      // order tab twice. Its text is refilled each time, since the tables may have changed in step
      // 1.
      if (tabs.Count() == 2) tabs.Add(kGridLayersOrderTab, "Order", "Variable Order [from table]");
      if (source->Tables) FillVariableOrder(*source->Tables);
    } else if (tabs.Count() == 3) {
      int32_t tab = extension.RasterTabIndex();
      // The order tab is about to go, so a remaining tab must be selected first. A remembered
      // index other than 1 or 2 falls back to the raster tab and is stored as such.
      if (tab != kGridLayersRasterTab && tab != kGridLayersPolygonTab) {
        tab = kGridLayersRasterTab;
        extension.SetRasterTabIndex(tab);
      }
      TabStrip1.SetSelectedItem(tab);
      tabs.Remove(kGridLayersOrderTab);
      // Called directly so that the body of the newly selected tab is shown in place of the
      // variable order.
      TabStrip1_Click();
    }
  });
}

void frmGridLayers::Form_Unload(int& cancel) {
  // Drops only this form's share of the workspace. A VariablesResult already stored holds its own
  // shared pointer, so the workspace stays open for it.
  outputWorkspace_.reset();
  frmGridLayersBasic::Form_Unload(cancel);
}

void frmGridLayers::txtOutput_Change() {
  const std::string text = TypedPath(txtOutput.Text());
  // Taken apart without a word: the text changes at every keystroke.
  std::string folder, name;
  // Text that is empty or holds nothing but separators has no folder or name to split off. Both
  // stay empty, the workspace becomes null, and OK refuses the output.
  if (!text.empty() && text.find_first_not_of("/\\") != std::string::npos) {
    folder = FolderWithoutFinalSeparator(ReturnDir(text));
    name = ReturnFilename(text);
  }
  outputFolder_ = folder;
  outputName_ = name;
  // The ending of the folder decides the kind. Geodatabase kinds are recorded although this tool
  // does not write to them, which lets OutputProblem explain the refusal precisely.
  if (EndsWith(folder, ".gdb")) {
    outputKind_ = kFileGeodatabase;
    outputWorkspace_ = OpenQuietly(host::FileGeodatabaseWorkspaceFactory(), folder);
  } else if (EndsWith(folder, ".mdb")) {
    outputKind_ = kPersonalGeodatabase;
    outputWorkspace_ = OpenQuietly(host::PersonalGeodatabaseWorkspaceFactory(), folder);
  } else {
    outputKind_ = kGridFolder;
    // Only a name bound for a folder is cleaned here. The cleaned form goes into outputName_ and
    // the text box is left alone, so typing is not disturbed.
    outputName_ = ReplaceBadChars(name, true, true, true, true);
    outputWorkspace_ = OpenQuietly(host::RasterFolderWorkspaceFactory(), folder);
  }
}

void frmGridLayers::cmdGetWorkspace_Click() {
  const bool version92 = HostFrom92();
  const bool version10 = IsVersion10();
  // Each pass shows a new dialog; the loop repeats only when the chosen place cannot take a raster
  // and the user agrees to choose again.
  for (;;) {
    host::BrowseDialog dialog;
    const auto filters = dialog.Filters();
    if (!version10) filters->AddFilter(std::make_shared<host::PreVersion10SaveFilter>(), true);
    if (version92) AddVersion92Filter(filters, false);
    filters->AddFilter(std::make_shared<host::RasterSaveFilter>(), false);
    dialog.AllowMultiSelect = false;
    dialog.StartingLocation = outputFolder_;
    dialog.Title = "Enter the name of your new Mahalanobis Raster:";
    dialog.SetName(outputName_);
    if (!dialog.DoModalSave(hWnd())) return;
    const auto location = dialog.FinalLocation();
    if (!location) return;
    // The category first: a location no raster can go into is not opened.
    const std::string category = location->Category();
    const int32_t kind = KindOfCategory(category);
    // A dataset chosen as the location stands for the folder that holds it.
    std::string place = location->FullName();
    if (kind != 0 && location->IsDataset())
      place = host::Query<host::CatalogDataset>(location)->Dataset()->Workspace()->PathName();
    outputFolder_ = FolderWithoutFinalSeparator(place);
    if (kind == 0) {
      const int answer = forms::MsgBox("Unexpected Raster Type (" + category + ")!" + kCrLf +
                                           "This function will only create ESRI Grids, File Geodatabase Rasters or "
                                           "Personal " +
                                           kCrLf + "GeoDatabase Rasters.  Please click 'OK' to select a " + kCrLf +
                                           "new Raster Name, or 'Cancel' to bail out.",
                                       forms::vbOKCancel, "Invalid Feature Class Type:");
      if (answer == forms::vbOK) continue;
      return;
    }
    std::string name = dialog.Name();
    // A geodatabase name carries no file extension, so "dist.shp" becomes "dist" before the
    // remaining characters are cleaned.
    if (kind != kGridFolder && EndsWith(name, ".shp")) name.resize(name.size() - 4);
    outputName_ = ReplaceBadChars(name, true, true, true, true);
    outputKind_ = kind;
    txtOutput.SetText(outputFolder_ + "/" + outputName_);
    txtOutput.SetSelStart(static_cast<int32_t>(utf8::Length(txtOutput.Text())));
    CheckEnable();
    return;
  }
}

std::string frmGridLayers::OutputProblem() const {
  // The checks run from place to name, and the first failure is reported. The folder must have
  // opened before its entries are listed further down.
  if (outputKind_ != kGridFolder)
    return "This tool saves the Mahalanobis surface as an ESRI GRID in a folder; it does not write rasters into a "
           "geodatabase (" +
           outputFolder_ + ").  Please choose a folder for your output raster.";
  if (!outputWorkspace_)
    return "The folder of your output raster (" + outputFolder_ +
           ") cannot be opened.  Please choose an existing folder.";
  if (!host::grid::IsValidGridName(outputName_))
    return "The name of your output raster (" + outputName_ +
           ") is not a valid ESRI GRID name: it must begin with a letter and hold at most 13 letters, digits or "
           "underscores.";
  // As the save will test it: a name taken in any letter case is taken.
  bool taken = ExistFileDir(outputFolder_ + "/" + outputName_);
  // The path test alone may miss a name in another letter case, depending on the file system. With
  // an entry "Dist1" in the folder, "dist1" is refused too.
  for (const std::string& entry : os::ListEntries(outputFolder_))
    taken = taken || EqualsIgnoringCase(entry, outputName_);
  if (taken)
    return "A dataset named " + outputName_ + " already exists in " + outputFolder_ +
           ".  Please choose another name for your output raster.";
  return "";
}

std::string frmGridLayers::TableFitProblem() const {
  const auto source = Extension().frmCovSourceReturn();
  // Statistics computed from samples are made for the selected variables, so only existing tables
  // need this check.
  if (!source || source->SourceKind != kSourceTables || !source->Tables) return "";
  const auto& tables = *source->Tables;
  if (!tables.MeanVector || !tables.Covariance || !tables.MeanVector->Table() || !tables.Covariance->Table())
    RaiseError(host::err::ObjectNotSet, "The statistics tables are not both there");
  const auto n = static_cast<int32_t>(SelectedVariables().size());
  const auto& means = *tables.MeanVector->Table();
  const auto& covariance = *tables.Covariance->Table();
  const int32_t meanRows = means.RowCount(nullptr);
  const int32_t covRows = covariance.RowCount(nullptr);
  const int32_t covColumns = ValueColumns(covariance);
  // Three variables need three mean rows and a covariance table of three rows by three columns.
  // Only the counts are compared; that the variables follow the order of the tables is left to the
  // user, which the message asks for.
  if (meanRows == n && covRows == n && covColumns == n) return "";
  const auto counted = [](int32_t k) { return os::FormatNumber(k, "#,##0"); };
  return "You have selected " + counted(n) + " variable(s), but your Mean Vector (" + tables.MeanVector->Name() +
         ") has " + counted(meanRows) + " row(s) and your Covariance Matrix (" + tables.Covariance->Name() + ") has " +
         counted(covRows) + " row(s) and " + counted(covColumns) +
         " column(s).  Please select one variable for each row of the tables, in the order of the tables.";
}

void frmGridLayers::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    // What cannot be written or computed is refused before anything is asked.
    if (!TakesPathText(txtOutput)) {
      // Clears a result stored by an earlier OK, so that a refused output does not leave old
      // variables behind.
      extension.SetfrmGridLayersReturn(nullptr);
      return;
    }
    std::string problem = OutputProblem();
    std::string caption = "Invalid Output Raster:";
    // The table check runs only when the output is fine, so one message appears at a time, under
    // the caption that belongs to it.
    if (problem.empty()) {
      problem = TableFitProblem();
      caption = "Variables Do Not Fit the Tables:";
    }
    if (!problem.empty()) {
      forms::MsgBox(problem, forms::vbOKOnly, caption);
      extension.SetfrmGridLayersReturn(nullptr);
      return;
    }
    const auto source = extension.frmCovSourceReturn();
    // False for existing tables and also when no source is stored.
    const bool sampled = source && source->SourceKind != kSourceTables;
    if (!ConfirmReferences(sampled, true, true)) return;

    auto result = std::make_shared<VariablesResult>();
    result->Variables = SelectedVariables();
    result->UseExactCellValue = optExact.Value();
    // The extension keeps the opposite of the result's flag, so the two must be set together.
    extension.SetUseInterpCellValue(!optExact.Value());
    result->OutputLocation = outputFolder_;
    result->OutputKind = outputKind_;
    result->OutputName = outputName_;
    result->OutputWorkspace = outputWorkspace_;
    extension.SetfrmGridLayersReturn(result);
    extension.SetInputStep(3);
    extension.SetShouldContinue(true);
    extension.SetfrmCovReloadParams(nullptr);
    // Comes last: unloading runs Form_Unload, which resets outputWorkspace_, so the result must
    // already hold its copy.
    forms::Unload(*this);
  });
}

}  // namespace quarnel
