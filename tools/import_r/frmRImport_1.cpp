/*
 * Runs the wizard page on which the user picks a raster, one of its attribute fields and a
 * category value, and names the output raster and a statistics table. The choices cascade: a click
 * on a raster fills the fields, a click on a field fills the values, and CheckEnable decides
 * whether Next can be pressed. Rows of the lists serve as indexes into vectors held beside them,
 * so a list and its vector must be cleared and filled together. Next gathers all choices in one
 * result, leaves a copy with the extension and hides the form; Cancel clears that copy and unloads
 * the form.
 */
#include "tools/import_r/frmRImport_1.h"

#include "common/Documents.h"
#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/HostVersion.h"
#include "common/KeyedCollection.h"
#include "common/Layers.h"
#include "common/OutputTarget.h"
#include "common/Paths.h"
#include "common/QuickSort.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "common/UniqueNames.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/import_r/ImportStep1Result.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"

namespace quarnel {
namespace {

constexpr const char* kSource = "frmRImport_1";
// This is row 0 of the value list, so real categories start at row 1; CheckEnable and TakeCategory
// both count on that.
constexpr const char* kPrompt = "Select Category Value from List Below:";
constexpr const char* kDefaultName = "Dova_Zezars";
// The order is a rule: row 0 means dBASE and row 1 comma-delimited, in the extension's stored
// setting as well as in ProposeOutputs and TakeTable.
constexpr const char* kTableFormats[] = {"dBASE (*.dbf)", "Comma-Delimited (*.csv)"};

void LabelText(forms::Label& label, const char* caption, int alignment) {
  label.Design().Caption = caption;
  label.Design().Alignment = alignment;
}

// A selection starting at the text's length puts the caret behind the last character.
void CaretToEnd(forms::TextBox& box) { box.SetSelStart(static_cast<int32_t>(box.Text().size())); }

// The key a numeric category value is told apart by: its text with up to
// twenty decimals, without a final point (2 gives "2", 0.5 ".5", 0 "").
std::string NumericKey(double value) {
  std::string key = os::FormatNumber(value, "#.####################");
  BasicTrimAvenue(key, "", ".");
  return key;
}

}  // namespace

// Only lays out the controls and connects their events. The lists stay empty until ArcApplication
// brings the document and the extension to read from.
frmRImport_1::frmRImport_1()
    : ImportStepDialog("frmRImport_1", kSource),
      txtMessage(this, "txtMessage"),
      lblRasters(this, "lblRasters"),
      lblRasterFields(this, "lblRasterFields"),
      lbxLayers(this, "lbxLayers"),
      lbxFields(this, "lbxFields"),
      lblValue(this, "lblValue"),
      cbxValue(this, "cbxValue"),
      lblOutputVuzaZurido(this, "lblOutputVuzaZurido"),
      lblFormat(this, "lblFormat"),
      cbxFormat(this, "cbxFormat"),
      lblOutputName(this, "lblOutputName"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace"),
      chkAddTable(this, "chkAddTable"),
      cbxFormat2(this, "cbxFormat2"),
      txtOutput2(this, "txtOutput2"),
      cmdOutput2(this, "cmdOutput2"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      cdlg(this, "cdlg"),
      imgBackTop(this, "imgBackTop"),
      imgParamsBack(this, "imgParamsBack"),
      imgBackBottom(this, "imgBackBottom"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Classify Land Facets, Step 1 of 4:";
  f.BorderStyle = 2;
  f.Width = 6375 + 120;  // the client area as designed, within the sizable border
  f.Height = 6435 + 450;

  Place(txtMessage, 90, 75, 6195, 960, 0);
  txtMessage.Design().MultiLine = true;
  txtMessage.Design().ScrollBars = 2;
  txtMessage.Design().Locked = true;
  Place(lblRasters, 870, 1200, 2070, 195, 20);
  LabelText(lblRasters, "-- Select Categorical Raster --", 2);
  Place(lblRasterFields, 3765, 1185, 2265, 195, 21);
  LabelText(lblRasterFields, "-- Select Raster Attribute Field --", 2);
  Place(lbxLayers, 195, 1425, 3420, 1620, 1);
  Place(lbxFields, 3630, 1425, 2535, 1620, 2);
  Place(lblValue, 675, 3180, 1215, 195, 22);
  LabelText(lblValue, "Category Value =", 1);
  Place(cbxValue, 1965, 3120, 3855, 315, 3);
  // Style 2 is Visual Basic's drop-down list, where the user can pick a row but not type.
  // TakeCategory relies on this when it reads the chosen text and the chosen row as the same
  // value.
  cbxValue.Design().Style = 2;
  Place(lblOutputVuzaZurido, 165, 3765, 2385, 195, 23);
  LabelText(lblOutputVuzaZurido, "Output Land Facet Dataset:", 0);
  lblOutputVuzaZurido.Design().Font.Bold = true;
  Place(lblFormat, 4245, 3795, 1560, 195, 24);
  LabelText(lblFormat, "Output Raster Format:", 1);
  Place(cbxFormat, 3795, 4035, 2460, 315, 4);
  cbxFormat.Design().Style = 2;
  Place(lblOutputName, 165, 4305, 2100, 195, 25);
  LabelText(lblOutputName, "Output Raster Dataset Name:", 0);
  lblOutputName.Design().BackStyle = 0;
  Place(txtOutput, 165, 4560, 5595, 330, 5);
  Place(cmdGetWorkspace, 5820, 4545, 465, 360, 6);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Feature Class...";
  DesignPictureButton(cmdGetWorkspace);
  Place(chkAddTable, 180, 5190, 3420, 270, 7);
  chkAddTable.Design().Caption = "Save Table with Fuzzy Cluster Statistics";
  Place(cbxFormat2, 3795, 5160, 2460, 315, 8);
  cbxFormat2.Design().Style = 2;
  Place(txtOutput2, 165, 5595, 5595, 330, 9);
  Place(cmdOutput2, 5820, 5595, 465, 345, 10);
  cmdOutput2.Design().ToolTipText = "Browse for Output Feature Class...";
  DesignPictureButton(cmdOutput2);
  DesignButton(cmdCancel, 1575, 6090, 1065, 345, "Cancel", 11);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2655, 6090, 1065, 345, "Manual", 12);
  DesignButton(cmdOK, 3720, 6090, 1065, 345, "Next -->", 13);
  cmdOK.Design().Default = true;
  cdlg.Design().Visible = false;
  Place(imgBackTop, 15, 15, 6345, 3600, 0);
  Place(imgParamsBack, 15, 3630, 6345, 1380, 0);
  Place(imgBackBottom, 15, 5025, 6345, 1020, 0);
  for (auto* frame : {&imgBackTop, &imgParamsBack, &imgBackBottom}) frame->Design().BorderStyle = 1;
  DesignCornerGrip(imgCornerBars, 6150, 6210);

  lbxLayers.Click = [this] { lbxLayers_Click(); };
  lbxFields.Click = [this] { lbxFields_Click(); };
  // The handlers with a body of their own guard themselves; those that only check the Next button
  // again are guarded here, each under its own name for the error report.
  cbxValue.Click = [this] { Guard("cbxValue_Click", [this] { CheckEnable(); }); };
  cbxFormat.Click = [this] { Guard("cbxFormat_Change", [this] { CheckEnable(); }); };
  txtOutput.Change = [this] { Guard("txtOutput_Change", [this] { CheckEnable(); }); };
  chkAddTable.Click = [this] { Guard("chkAddTable_Click", [this] { CheckEnable(); }); };
  cbxFormat2.Click = [this] { Guard("cbxFormat2_Click", [this] { CheckEnable(); }); };
  cmdGetWorkspace.Click = [this] { cmdGetWorkspace_Click(); };
  cmdOutput2.Click = [this] { cmdOutput2_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

// The entry point once the form exists. OpenStep goes first because the steps after it read the
// context and the extension. The rasters are listed before the message is composed, since the
// message ends with the bands that were left out, and an earlier answer is restored last so that
// it replaces the proposals.
void frmRImport_1::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    OpenStep(context);
    ListRasterBands();
    txtMessage.SetText(
        std::string("This tool will classify the study area into land facets, based on output from R or a similar "
                    "statistical package.  In this first step, you will select the region to consider for this "
                    "classification.  If you have divided the landscape into topographic position categories, and "
                    "are now planning to classify land facets within a particular topographic position category, "
                    "then you would select the topographic position raster and the appropriate slope category "
                    "here.  All classification will only apply to areas with the specified topographic position "
                    "class.") +
        kCrLf + kCrLf + "Finally, select the location and format to save your new Land Facet dataset." +
        (unlisted_.Empty() ? "" : std::string(kCrLf) + kCrLf + unlisted_.Text()));
    ProposeOutputs();
    CheckEnable();
    if (const auto earlier = Extension().frmImportStep1Return()) Restore(*earlier);
  });
}

// One row per raster band that has an attribute table, numbered over the
// rows listed.
void frmRImport_1::ListRasterBands() {
  // Everything indexed by a list row is emptied together with the lists, so no row can point to a
  // band or field of an earlier listing.
  pRasterBands.clear();
  pRasterNames.clear();
  rasterLayers_.clear();
  unlisted_.Clear();
  pFieldList.clear();
  lbxLayers.Clear();
  lbxFields.Clear();
  cbxValue.Clear();
  const auto layers = ReturnLayersByType(Context().Document->FocusMap(), kLayerRaster);
  // The collection can be null, and the loop then lists nothing.
  for (int32_t i = 0; layers && i < layers->Count(); ++i) {
    auto layer = host::TryQuery<host::RasterLayer>(layers->Element(i).Object());
    // A layer of another type, or one without a raster behind it, gets no row.
    if (!layer || !layer->Raster()) continue;
    rasterLayers_.push_back(layer);
    const auto raster = layer->Raster();
    const int32_t bands = raster->BandCount();
    for (int32_t j = 0; j < bands; ++j) {
      auto band = raster->Item(j);
      std::string name = layer->Name();
      // The band number is shown only where there is a choice; a raster of one band goes by its
      // layer name alone.
      if (bands > 1) name += "   [Band #" + std::to_string(j + 1) + "]";
      // A band turned away gets neither a row nor a vector entry, so rows and indexes stay in
      // step; the message box tells of it instead.
      if (!unlisted_.Admit(band, name)) continue;
      // Numbered by the rows listed so far, not by layer or band. If the second of three bands is
      // turned away, the other two are rows 1 and 2 although their names say Band #1 and Band #3.
      lbxLayers.AddItem(std::to_string(pRasterBands.size() + 1) + "]  " + name);
      pRasterBands.push_back(band);
      pRasterNames.push_back(name);
    }
  }
}

void frmRImport_1::ProposeOutputs() {
  auto& ext = Extension();
  // Keys, extensions and the rows of cbxFormat run in parallel: a format added to one needs an
  // entry at the same place in the other two.
  pFormatKeys = {"GRID"};
  pFormatExtensions = {""};
  cbxFormat.Clear();
  cbxFormat.AddItem("ESRI GRID");
  cbxFormat.SetListIndex(0);

  std::string folder = ext.DirectoryPath();
  // Without a remembered folder, or when it no longer exists, the proposal falls back to the
  // folder of the map document.
  if (folder.empty() || !ExistFileDir(folder)) folder = ReturnDir(GetMxDocPath(Context().Application));
  folder = WithoutTrailingSeparator(folder);
  std::shared_ptr<host::Workspace> workspace;
  // A file geodatabase is a folder on disk too, so its ending decides which factory has to open
  // it.
  if (EndsWithIgnoringCase(folder, ".gdb"))
    workspace = host::FileGeodatabaseWorkspaceFactory().OpenFromFile(folder, hWnd());
  else
    workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(folder, hWnd());
  // The workspace is opened to find a name not yet taken in it, so that accepting the proposal
  // does not overwrite a dataset.
  const std::string name = MakeUniqueRasterName2(workspace, kDefaultName + pFormatExtensions[0], true);
  txtOutput.SetText(folder + "/" + name);
  CaretToEnd(txtOutput);
  // Kept as the place where the browse dialog starts.
  strOutputFolder = workspace->PathName();
  strOutputName = name;

  chkAddTable.SetValue(ext.frmImportStep1ShouldExportTable() ? 1 : 0);
  std::string tableFolder = ext.frmImportStep1TableFolderPath();
  // The table's folder is tried in three steps: the remembered one, then the raster workspace,
  // then the temporary folder.
  if (!ExistFileDir(tableFolder))
    tableFolder = ExistFileDir(workspace->PathName()) ? workspace->PathName() : GetFullFileString(TempPathLocation());
  // The file names below are simply appended, so the folder has to end in a separator.
  if (tableFolder.empty() || tableFolder.back() != '/') tableFolder += '/';
  cbxFormat2.Clear();
  for (const char* format : kTableFormats) cbxFormat2.AddItem(format);
  if (ext.frmImportStep1TableExportFormat() == 0) {
    txtOutput2.SetText(MakeUniquedBASEName(tableFolder + "Cell_Stats.dbf"));
    cbxFormat2.SetListIndex(0);
  } else {
    txtOutput2.SetText(MakeUniqueShapeFilename(tableFolder + "Cell_Stats.csv"));
    cbxFormat2.SetListIndex(1);
  }
  CaretToEnd(txtOutput2);
}

// The order matters. Field rows exist only after lbxLayers_Click has run for the raster row, and
// value rows only after lbxFields_Click has run for the field row; selecting a row is what sets
// these off. Setting the value first would select in an empty list.
void frmRImport_1::Restore(const ImportStep1Result& earlier) {
  lbxLayers.SetListIndex(earlier.LayerRow);
  lbxFields.SetListIndex(earlier.FieldRow);
  cbxValue.SetListIndex(earlier.ValueRow);
  cbxFormat.SetListIndex(earlier.FormatRow);
  txtOutput.SetText(earlier.OutputPathTyped);
  CaretToEnd(txtOutput);
  chkAddTable.SetValue(earlier.WriteCellTable ? 1 : 0);
  cbxFormat2.SetListIndex(earlier.TableFormatRow);
  txtOutput2.SetText(earlier.TablePathTyped);
  CaretToEnd(txtOutput2);
}

// Opens the table of the selected band anew for each call. The result may be null, which
// lbxLayers_Click takes as a raster without fields.
std::shared_ptr<host::Table> frmRImport_1::SelectedTable() {
  const int32_t row = lbxLayers.ListIndex();
  // ListIndex is -1 while nothing is selected; cast to size_t unchecked, it would index far past
  // the vector.
  if (row < 0 || row >= static_cast<int32_t>(pRasterBands.size()))
    RaiseError(host::err::SubscriptOutOfRange, "No raster row is selected", std::string("Quarnel.") + kSource);
  return ReturnBandAttributeTable(pRasterBands[static_cast<size_t>(row)]);
}

void frmRImport_1::lbxLayers_Click() {
  Guard("lbxLayers_Click", [&] {
    const auto table = SelectedTable();
    // With the fields cleared no field row is selected, so Next stays off until a field is chosen
    // for the new raster.
    lbxFields.Clear();
    pFieldList.clear();
    if (table) {
      // Only text and numeric fields are offered, the two kinds lbxFields_Click knows how to list.
      const auto fields = ReturnFieldsByType(table->Fields(), kFieldText | kFieldNumeric);
      for (int32_t i = 0; fields && i < fields->Count(); ++i) {
        auto field = host::Query<host::Field>(fields->Element(i).Object());
        // The list shows the alias, while the field object is kept beside it; the later lookups go
        // by its real name.
        lbxFields.AddItem(field->AliasName());
        pFieldList.push_back(field);
      }
    }
    CheckEnable();
  });
}

void frmRImport_1::lbxFields_Click() {
  Guard("lbxFields_Click", [&] {
    const auto table = SelectedTable();
    // With no row selected, the -1 becomes a huge index and at() throws, which ends the click
    // inside Guard.
    const auto& field = pFieldList.at(static_cast<size_t>(lbxFields.ListIndex()));
    cbxValue.Clear();
    cbxValue.AddItem(kPrompt);
    // No filter is given, so the search runs over every row of the attribute table.
    const auto cursor = table->Search(nullptr, true);
    const int32_t index = table->FindField(field->Name());
    // Category texts are told apart exactly as Next matches them: letter
    // case counts.
    KeyedCollection<int> keys(true);
    if (field->Type() == host::field_type::String) {
      std::vector<std::string> texts;
      while (const auto row = cursor->NextRow()) {
        const host::Variant value = row->Value(index);
        if (value.IsNull()) continue;
        const std::string text = value.ToString();
        // Only the first row with a text adds it, so a category shared by several raster values is
        // listed once.
        if (CheckCollectionForKey(keys, text)) continue;
        keys.Add(text, 0);
        texts.push_back(text);
      }
      // An empty vector would give the sort an upper bound of -1.
      if (!texts.empty()) SortStringAscending(texts, 0, static_cast<int64_t>(texts.size()) - 1);
      for (const auto& text : texts) cbxValue.AddItem(text);
    } else {
      std::vector<double> values;
      while (const auto row = cursor->NextRow()) {
        const host::Variant value = row->Value(index);
        if (value.IsNull()) continue;
        const double number = value.ToDouble();
        // Numbers are compared through text because the collection has text keys. What is stored
        // is the double as read, so the comparison in TakeCategory can be exact.
        const std::string key = NumericKey(number);
        if (CheckCollectionForKey(keys, key)) continue;
        keys.Add(key, 0);
        values.push_back(number);
      }
      if (!values.empty()) SortDoubleAscending(values, 0, static_cast<int64_t>(values.size()) - 1);
      // This text is for display; TakeCategory takes the number from the vector and does not parse
      // it back.
      for (double v : values) cbxValue.AddItem(os::FormatGeneral(v));
      // Row r of the list belongs to element r - 1. Table values 3, 1, 3, 2 give the rows prompt,
      // 1, 2, 3, and row 2 is element 1, the value 2. A text field leaves this vector alone, and
      // TakeCategory does not read it then.
      dblCategoryValues = std::move(values);
    }
    // Selects the prompt, so a new field always needs a new choice of value before Next can be
    // pressed.
    cbxValue.SetListIndex(0);
    CheckEnable();
  });
}

void frmRImport_1::CheckEnable() {
  try {
    // Row 0 is the prompt and does not count as a choice, and a category whose text is empty keeps
    // Next off too. The table path is not looked at here; TakeTable checks it when Next is
    // pressed.
    cmdOK.SetEnabled(lbxLayers.ListIndex() >= 0 && lbxFields.ListIndex() >= 0 && cbxValue.ListIndex() >= 1 &&
                     !cbxValue.Text().empty() && !txtOutput.Text().empty());
    const bool table = chkAddTable.Value() == 1;
    cbxFormat2.SetEnabled(table);
    txtOutput2.SetEnabled(table);
    cmdOutput2.SetEnabled(table);
    // The boxes take the colour of the form while the table is not wanted, so they look as
    // disabled as they are.
    const int32_t colour = table ? forms::vbWindowBackground : forms::vbButtonFace;
    cbxFormat2.SetBackColor(colour);
    txtOutput2.SetBackColor(colour);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kSource);
  }
}

void frmRImport_1::cmdGetWorkspace_Click() {
  Guard("cmdGetWorkspace_Click", [&] {
    const bool version10 = IsVersion10();
    host::BrowseDialog dialog;
    dialog.AllowMultiSelect = false;
    dialog.Title = "Specify Output Land Facet Raster Dataset";
    // A folder deleted since the last choice is not passed on; the dialog then starts wherever it
    // does by default.
    if (ExistFileDir(strOutputFolder)) dialog.StartingLocation = strOutputFolder;
    if (!version10) dialog.Filters()->AddFilter(std::make_shared<host::RasterDatasetBrowseFilter>(), true);
    if (dialog.DoModalSave(hWnd())) {
      // The extension is dropped because the chosen format supplies its own when the output is
      // resolved.
      const std::string name = ClipLastDot(dialog.Name());
      strOutputFolder = dialog.FinalLocation()->FullName();
      strOutputName = name;
      txtOutput.SetText(strOutputFolder + "/" + name);
      CaretToEnd(txtOutput);
      if (EndsWithIgnoringCase(strOutputFolder, ".gdb")) cbxFormat.SetListIndex(0);
    }
    CheckEnable();
  });
}

void frmRImport_1::cmdOutput2_Click() {
  Guard("cmdOutput2_Click", [&] {
    const std::string rasterPath = txtOutput.Text();
    cdlg.SetFilter("Comma-Delimited Text (*.csv)|*.csv|dBASE Table (*.dbf)|*.dbf");
    cdlg.SetInitDir(ReturnDir(rasterPath));
    cdlg.SetFileName(ReturnFilename(rasterPath));
    // Makes a cancelled dialog arrive as an error, which the catch below turns into a quiet
    // return. Otherwise the code would go on and replace the table path.
    cdlg.SetCancelError(true);
    try {
      cdlg.ShowSave();
    } catch (const os::Error& e) {
      // A cancelled browse leaves the table path as it was.
      if (e.number == os::err::CancelSelected) return;
      throw;
    }
    txtOutput2.SetText(cdlg.FileName());
    CaretToEnd(txtOutput2);
  });
}

// Translates the chosen category into the raster values that carry it. Returns false, after
// telling the user, when the attribute table cannot be opened; the list row must be valid, which
// at() checks.
bool frmRImport_1::TakeCategory(ImportStep1Result& result) {
  const size_t row = static_cast<size_t>(lbxLayers.ListIndex());
  result.CategoricalBand = pRasterBands.at(row);
  const std::string& listName = pRasterNames.at(row);
  const auto table = ReturnBandAttributeTable(result.CategoricalBand);
  if (!table) {
    forms::MsgBox("Unable to open attribute table for '" + listName + "!" + kCrLf +
                      "Please select a raster with an attribute table...",
                  forms::vbOKOnly, "Missing Raster Attribute Table:");
    return false;
  }
  const auto& field = pFieldList.at(static_cast<size_t>(lbxFields.ListIndex()));
  const int32_t fieldIndex = table->FindField(field->Name());
  const bool isText = field->Type() == host::field_type::String;
  const std::string categoryText = cbxValue.Text();
  // Minus 1 for the prompt row. For a text field the number is unused.
  const double category = isText ? 0 : dblCategoryValues.at(static_cast<size_t>(cbxValue.ListIndex() - 1));
  const int32_t valueIndex = table->FindField("Value");
  // When the chosen field is Value itself, the category already is the raster value and no search
  // is needed.
  if (fieldIndex == valueIndex) {
    result.CategoryRasterValues.push_back(isText ? host::Variant(categoryText).ToDouble() : category);
  } else {
    // Several rows can match. With raster values 1, 2 and 3 named Ridge, Valley and Ridge, the
    // category Ridge collects 1 and 3.
    const auto cursor = table->Search(nullptr, true);
    while (const auto row = cursor->NextRow()) {
      const host::Variant value = row->Value(fieldIndex);
      if (value.IsNull()) continue;
      // Testing doubles for equality works because the category was read from this same column and
      // never went through text.
      const bool same = isText ? value.ToString() == categoryText : value.ToDouble() == category;
      if (same) result.CategoryRasterValues.push_back(row->Value(valueIndex).ToDouble());
    }
  }
  result.BandListName = listName;
  result.CategoryFieldName = field->Name();
  result.CategoryText = categoryText;
  return true;
}

// Checks the table path and fills in the table part of the result. Each refusal shows its reason,
// moves the focus to the path and returns false with the form still open; the extension's settings
// change only after every check has passed.
bool frmRImport_1::TakeTable(ImportStep1Result& result) {
  if (!TakesPathText(txtOutput2)) return false;
  const std::string path = TypedPath(txtOutput2.Text());
  const std::string name = ClipLastDot(ReturnFilename(path));
  const std::string folder = WithoutTrailingSeparator(ReturnDir(path));
  auto focusTable = [this] {
    // The caller does not ask first whether a table is wanted, so the box may be disabled, and a
    // disabled control must not be given the focus.
    if (txtOutput2.Enabled()) txtOutput2.SetFocus();
  };
  // A folder typed as the table's path would have the table written beside
  // it, under the folder's name, where another file may be.
  if ((!path.empty() && (path.back() == '/' || path.back() == '\\')) || os::IsDirectory(path)) {
    forms::MsgBox(
        "Unable to create table:" + std::string(kCrLf) + path + " is a folder; please give the table's file name...",
        forms::vbOKOnly, "Failed to Create Table:");
    focusTable();
    return false;
  }
  if (!os::IsDirectory(folder)) {
    forms::MsgBox("Unable to create table:" + std::string(kCrLf) + folder + " is not a valid folder...",
                  forms::vbOKOnly, "Failed to Create Table:");
    focusTable();
    return false;
  }
  // A geodatabase passes the folder test above, being a directory, so it needs a refusal of its
  // own.
  if (EndsWithIgnoringCase(folder, ".gdb")) {
    forms::MsgBox(std::string("Problem:") + kCrLf +
                      "You have selected a File Geodatabase workspace, but this tool is only intended " + kCrLf +
                      "to create comma-delimited text files or dBASE files, for use in other software" + kCrLf +
                      "like the R statistical package.  3rd party software packages are generally not able to " +
                      kCrLf + "read ESRI file geodatabases.",
                  forms::vbOKOnly, "Invalid Workspace Specified:");
    focusTable();
    return false;
  }
  const bool dBase = cbxFormat2.ListIndex() == 0;
  std::shared_ptr<host::Workspace> workspace;
  if (dBase)
    workspace = host::ShapefileWorkspaceFactory().OpenFromFile(folder, hWnd());
  else
    workspace = host::TextFileWorkspaceFactory().OpenFromFile(folder, hWnd());
  result.TableFormatName = cbxFormat2.Text();
  // The format decides the extension, not what was typed: Cell_Stats.csv with dBASE selected
  // becomes Cell_Stats.dbf.
  result.TableFileName = name + (dBase ? ".dbf" : ".csv");
  result.TableFolder = folder;
  auto& ext = Extension();
  // ProposeOutputs reads these three settings the next time the page opens.
  ext.SetfrmImportStep1TableFolderPath(workspace->PathName());
  ext.SetfrmImportStep1ShouldExportTable(chkAddTable.Value() == 1);
  ext.SetfrmImportStep1TableExportFormat(cbxFormat2.ListIndex());
  return true;
}

// Works through the page in order: category, output raster, replacing an existing dataset, then
// the table. Any step that fails or is declined returns with the form open, so the user can
// correct the entry and press Next again.
void frmRImport_1::cmdOK_Click() {
  Guard("cmdOK_Click", [&] {
    // A new result for each press: TakeCategory appends its raster values, and those of a refused
    // attempt would otherwise be counted again.
    pReturnArray = std::make_shared<ImportStep1Result>();
    auto& result = *pReturnArray;
    if (!TakeCategory(result)) return;
    OutputTarget target;
    // The land facets are class values.
    if (!ResolveOutputTarget(txtOutput, cbxFormat, pFormatKeys, pFormatExtensions, Context(), target,
                             OutputCells::ClassValues, "Land Facet"))
      return;
    result.FormatKey = target.formatKey;
    result.FormatName = cbxFormat.Text();
    result.OutputName = target.name;
    result.OutputIsGeodatabase = target.isGeodatabase;
    result.OutputWorkspace = target.workspace;
    result.FormatExtension = target.extension;
    // Asked before anything is remembered, so declining leaves the stored format and folder as
    // they were.
    if (!OfferToReplaceExisting(target, txtOutput)) return;
    auto& ext = Extension();
    ext.SetOutputFormat(cbxFormat.ListIndex());
    ext.SetDirectoryPath(target.folder);
    // The rows and the texts as typed are kept only for Restore; the resolved names above are the
    // ones that describe the output.
    result.LayerRow = lbxLayers.ListIndex();
    result.FieldRow = lbxFields.ListIndex();
    result.ValueRow = cbxValue.ListIndex();
    result.FormatRow = cbxFormat.ListIndex();
    result.OutputPathTyped = txtOutput.Text();
    result.WriteCellTable = chkAddTable.Value() == 1;
    result.TableFormatRow = cbxFormat2.ListIndex();
    result.TablePathTyped = txtOutput2.Text();
    if (!TakeTable(result)) return;
    // Reached only when every check has passed; until here the input step still says that the
    // wizard ends.
    ext.SetShouldContinue(true);
    ext.SetInputStep(2);
    // The extension gets its own copy, so clearing or refilling pReturnArray later does not touch
    // it.
    ext.SetfrmImportStep1Return(std::make_shared<ImportStep1Result>(result));
    Hide();
  });
}

void frmRImport_1::cmdCancel_Click() {
  Guard("cmdCancel_Click", [&] {
    auto& ext = Extension();
    ext.SetInputStep(kImportWizardExit);
    ext.SetShouldContinue(false);
    // With nothing stored, the page opens with fresh proposals next time instead of restoring the
    // cancelled choices.
    ext.SetfrmImportStep1Return(nullptr);
    pReturnArray.reset();
    // Comes last because unloading runs Form_Unload, which releases the context that the lines
    // above need.
    forms::Unload(*this);
  });
}

void frmRImport_1::Form_Load() {
  Guard("Form_Load", [&] {
    SetTopmost(true);
    PlaceOnScreen(*this, 1.0 / 3.0, 1.0 / 3.0);
    FitHeightToButton(*this, cmdOK);
    // Each entry ties one control to the way it follows a change of the form's size. A control
    // added to the page needs an entry here if it is to move or stretch with the rest.
    RegisterAnchors({{&cbxFormat, 3, 5},
                     {&cbxValue, 3, 5},
                     {&cmdCancel, 5, 5},
                     {&cmdGetWorkspace, 5, 5},
                     {&cmdManual, 5, 5},
                     {&cmdOK, 5, 5},
                     {&imgBackTop, 3, 3},
                     {&imgCornerBars, 5, 5},
                     {&imgParamsBack, 3, 5},
                     {&lblFormat, 2, 5},
                     {&lblOutputVuzaZurido, 2, 5},
                     {&lblOutputName, 2, 5},
                     {&lblRasterFields, 5, 2},
                     {&lblRasters, 4, 2},
                     {&lblValue, 2, 5},
                     {&lbxFields, 5, 3},
                     {&lbxLayers, 3, 3},
                     {&imgBackBottom, 3, 5},
                     {&cbxFormat2, 3, 5},
                     {&chkAddTable, 2, 5},
                     {&txtOutput2, 3, 5},
                     {&cmdOutput2, 5, 5},
                     {&txtMessage, 3, 2},
                     {&txtOutput, 3, 5}});
    // Leaving the wizard is the assumed outcome from the start; only a successful Next changes it,
    // so closing the window by any other way ends the wizard.
    Extension().SetInputStep(kImportWizardExit);
    CheckEnable();
  });
}

// Never refuses to close: cancel is left as it came. After this the form holds none of the
// rasters, fields or results it gathered.
void frmRImport_1::Form_Unload(int& cancel) {
  (void)cancel;
  // An error here is swallowed on purpose, because the releases below have to run in any case.
  try {
    // The context has no extension if the form is unloaded before ArcApplication has opened the
    // step.
    if (Context().Extension) Extension().SetInputStep(kImportWizardExit);
  } catch (...) {
  }
  // Must follow the use of the extension above.
  ReleaseStep();
  rasterLayers_.clear();
  pRasterBands.clear();
  pRasterNames.clear();
  pFieldList.clear();
  // Loses nothing after a successful Next, as the extension holds a separate copy.
  pReturnArray.reset();
  pFormatKeys.clear();
  pFormatExtensions.clear();
}

}  // namespace quarnel
