/*
 * Asks where the distances go: into a new table, an existing field or a new field of the point
 * layer. The layer is handed in through PointFeatureLayer; a change of layer sets a flag, and
 * Activate rebuilds both field lists when it sees that flag. CheckEnabled brings the controls into
 * line with the chosen option after the events that affect them. The typed or browsed path lives
 * in table_, beside the text box. OK checks the chosen target, stores a record and the go-ahead in
 * the extension, and unloads the form.
 */
#include "tools/mahalanobis/at_points/frmPointOutputOptions.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Units.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Field.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/at_points/PointOutputResult.h"
#include "tools/mahalanobis/shared/TableLocationBrowse.h"
#include "tools/mahalanobis/shared/TablePaths.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {

namespace {

constexpr const char* kPointOutputOptionsSource = "frmPointOutputOptions";
constexpr DefaultTableName kDistancesTable{"M_Distance_Values.dbf", "Mahalanobis"};

std::vector<std::shared_ptr<host::Field>> FieldsOf(const std::shared_ptr<host::VariantArray>& list) {
  std::vector<std::shared_ptr<host::Field>> fields;
  for (const host::Variant& element : list->Elements()) fields.push_back(element.As<host::Field>());
  return fields;
}

// Row k of the list stands for fields[k], which is what lets cmdOK_Click use ListIndex as a vector
// index; the number shown is one higher. A first field called Mahal reads "1:  [Mahal]". The list
// must be empty beforehand.
void FillList(forms::ComboBox& list, const std::vector<std::shared_ptr<host::Field>>& fields) {
  for (size_t k = 0; k < fields.size(); ++k) list.AddItem(std::to_string(k + 1) + ":  [" + fields[k]->Name() + "]");
}

}  // namespace

frmPointOutputOptions::frmPointOutputOptions()
    : WizardStep("frmPointOutputOptions", kPointOutputOptionsSource),
      lblPointName(this, "lblPointName"),
      imgBack(this, "imgBack"),
      optNewTable(this, "optNewTable"),
      lblIDField(this, "lblIDField"),
      cbxIDFields(this, "cbxIDFields"),
      lblTableLocation(this, "lblTableLocation"),
      txtNewTable(this, "txtNewTable"),
      cmdNewTable(this, "cmdNewTable"),
      optAddToExisting(this, "optAddToExisting"),
      lblExistingFields(this, "lblExistingFields"),
      cbxExistingFields(this, "cbxExistingFields"),
      optNewField(this, "optNewField"),
      lblNewFieldName(this, "lblNewFieldName"),
      txtFieldName(this, "txtFieldName"),
      cmdNote(this, "cmdNote"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Output Options [Step 3 of 3]:";
  f.Width = 6915 + 120;  // the inner area as designed, within the sizable border
  f.Height = 4125 + 450;
  f.BorderStyle = 2;
  Place(lblPointName, 75, 60, 1155, 225, 20);
  lblPointName.Design().Caption = "Point Layer = ";
  lblPointName.Design().AutoSize = true;
  lblPointName.Design().ForeColor = 0x004000;  // RGB(0, 64, 0)
  lblPointName.Design().Font = {"Arial", 9, true, false, false};
  Place(imgBack, 0, 345, 6915, 3375, 21);
  imgBack.Design().BorderStyle = 1;
  Place(optNewTable, 240, 540, 2370, 270, 0);
  optNewTable.Design().Caption = "Create New Table";
  Place(lblIDField, 615, 915, 2070, 195, 22);
  lblIDField.Design().Caption = "Point Layer Unique ID Field =";
  lblIDField.Design().AutoSize = true;
  Place(cbxIDFields, 2760, 840, 2400, 315, 1);
  cbxIDFields.Design().Style = 2;
  Place(lblTableLocation, 615, 1245, 3180, 195, 23);
  lblTableLocation.Design().Caption = "New Mahalanobis Distances Table Location:";
  lblTableLocation.Design().AutoSize = true;
  Place(txtNewTable, 600, 1470, 5685, 330, 2);
  Place(cmdNewTable, 6360, 1455, 465, 360, 3);
  cmdNewTable.Design().ToolTipText = "Browse for Output Table...";
  DesignPictureButton(cmdNewTable);
  Place(optAddToExisting, 240, 2085, 2370, 270, 4);
  optAddToExisting.Design().Caption = "Add Data to Existing Field";
  Place(lblExistingFields, 615, 2430, 2085, 195, 24);
  lblExistingFields.Design().Caption = "Mahalanobis Distance Field =";
  lblExistingFields.Design().AutoSize = true;
  Place(cbxExistingFields, 2745, 2355, 2400, 315, 5);
  cbxExistingFields.Design().Style = 2;
  Place(optNewField, 240, 2925, 2715, 270, 6);
  optNewField.Design().Caption = "Create New Field in Point Layer";
  Place(lblNewFieldName, 615, 3300, 1635, 195, 25);
  lblNewFieldName.Design().Caption = "Enter New Field Name:";
  lblNewFieldName.Design().AutoSize = true;
  Place(txtFieldName, 2370, 3255, 1695, 315, 7);
  DesignButton(cmdNote, 4170, 3255, 2625, 315, "Note on Field Name Restrictions", 8);
  DesignButton(cmdBack, 1290, 3780, 1065, 345, "<-- Back", 9);
  DesignButton(cmdCancel, 2385, 3780, 1065, 345, "Cancel", 10);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 3480, 3780, 1065, 345, "Manual", 11);
  DesignButton(cmdOK, 4560, 3780, 1065, 345, "OK", 12);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 6690, 3900);

  // Builds a handler that differs just in the name given to Guard. The call that makes it is over
  // when an event fires, so the name is captured by value; the pointer stays valid because it
  // points to a string literal.
  auto check = [this](const char* name) { return [this, name] { Guard(name, [this] { CheckEnabled(); }); }; };
  optNewTable.Click = check("optNewTable_Click");
  optAddToExisting.Click = check("optAddToExisting_Click");
  optNewField.Click = check("optNewField_Click");
  cbxIDFields.Click = check("cbxIDFields_Click");
  cbxExistingFields.Click = check("cbxExistingFields_Click");
  txtFieldName.Change = check("txtFieldName_Change");
  // The text is parsed into table_ before the check, so that cmdOK_Click judges the path on the
  // screen and not an earlier one.
  txtNewTable.Change = [this] {
    Guard("txtNewTable_Change", [this] {
      table_ = TypedTablePath(txtNewTable.Text());
      CheckEnabled();
    });
  };
  cmdNewTable.Click = [this] {
    Guard("cmdNewTable_Click", [this] {
      if (BrowseForTableLocation(table_, txtNewTable,
                                 "Enter the name of your new Mahalanobis Distances Table:", hWnd()))
        CheckEnabled();
    });
  };
  cmdNote.Click = [this] { cmdNote_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdBack.Click = [this] { Guard("cmdBack_Click", [this] { GoBackTo(2); }); };
  cmdCancel.Click = [this] { Guard("cmdCancel_Click", [this] { CancelWizard(); }); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
}

void frmPointOutputOptions::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    FitHeightToButton(*this, cmdOK);
    RegisterAnchors({{&cmdCancel, 5, 5},
                     {&cmdNewTable, 5, 2},
                     {&cmdManual, 5, 5},
                     {&cmdBack, 5, 5},
                     {&cmdOK, 5, 5},
                     {&imgBack, 3, 2},
                     {&imgCornerBars, 5, 5},
                     {&txtNewTable, 3, 2}});
  });
}

void frmPointOutputOptions::Form_Activate() {
  Guard("Form_Activate", [this] { Activate(); });
}

void frmPointOutputOptions::Form_Unload(int& /*cancel*/) {
  MapDocument.reset();
  HostApplication.reset();
  PointLayer.reset();
  ValueFields.clear();
  IdFields.clear();
  ReleaseStep();
}

void frmPointOutputOptions::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    HostApplication = context.Application;
    MapDocument = context.Document;
    clsExtension& extension = Extension();
    // Comparing the remembered number with the three constants selects at most one button; any
    // other number leaves none selected, which OK then treats as a new table.
    const int32_t choice = extension.frmMahalOutputChoice();
    optNewTable.SetValue(choice == kPointOutputNewTable);
    optAddToExisting.SetValue(choice == kPointOutputExistingField);
    optNewField.SetValue(choice == kPointOutputNewField);
    const TableSaveOptions proposed = DefaultTableLocation(extension.DirectoryPath(), extension.DirectoryType(),
                                                           TableDocumentFolder(HostApplication), kDistancesTable);
    txtNewTable.SetText(proposed.FullPath);
    // The caret goes behind the last character. Its position counts characters, not bytes: a path
    // with one é has a byte more than it has characters, and a byte count would be one too high.
    txtNewTable.SetSelStart(static_cast<int32_t>(utf8::Length(txtNewTable.Text())));
    CheckEnabled();
    // This has to come last: a change of the text runs txtNewTable.Change, which fills table_ from
    // the parsed path, and the full proposal has to win over that.
    table_ = proposed;
  });
}

// A null layer resets the step, so that the next one counts as the first. RunWizard does this
// before it starts, then passes the layer chosen in step 1 each time that step ends with Next.
void frmPointOutputOptions::PointFeatureLayer(const std::shared_ptr<host::FeatureLayer>& layer) {
  Guard("PointFeatureLayer", [&] {
    txtFieldName.SetText("");
    if (!layer) {
      PointLayer.reset();
      LayerChanged = false;
      return;
    }
    if (layer == PointLayer) return;
    const bool first = !PointLayer;
    PointLayer = layer;
    // Activate rebuilds the lists when this flag is set, so it has to be raised before the call
    // below.
    LayerChanged = true;
    if (first && layer->FeatureClass())
      txtFieldName.SetText(ReturnDBASEFieldName("Mahal", host::Variant(layer->FeatureClass()->Fields())));
    Activate();
  });
}

// Needs a layer; Activate tests for one before it calls. Both vectors are refilled together with
// their combo boxes, as a row number is later used as the vector index. A layer without a feature
// class raises an error before any list is touched, and LayerChanged then stays set, so the next
// activation tries again.
void frmPointOutputOptions::RebuildFieldLists() {
  lblPointName.SetCaption("Point Layer = " + PointLayer->Name());
  const auto features = PointLayer->FeatureClass();
  if (!features) RaiseError(host::err::ObjectNotSet, "The point layer '" + PointLayer->Name() + "' has no data");
  // Only fields that hold a real value: a distance rounded into an integer
  // field (the identifier field among them) would be lost.
  ValueFields.clear();
  for (const auto& field : FieldsOf(ReturnFieldsByType(features->Fields(), kFieldNumeric)))
    if (field->Type() == host::field_type::Single || field->Type() == host::field_type::Double)
      ValueFields.push_back(field);
  IdFields = FieldsOf(ReturnFieldsByType(features->Fields(), kFieldNumeric | kFieldText));
  cbxIDFields.Clear();
  cbxExistingFields.Clear();
  FillList(cbxExistingFields, ValueFields);
  FillList(cbxIDFields, IdFields);
  // Choosing the first row gives ListIndex a usable value for OK; in an empty list there is no row
  // 0 to choose.
  if (!IdFields.empty()) cbxIDFields.SetListIndex(0);
  if (!ValueFields.empty()) cbxExistingFields.SetListIndex(0);
}

// Runs on each activation and on each new layer. The go-ahead is withdrawn first, so a window
// closed by anything that does not set it again counts as a cancel. The flag is cleared after the
// rebuild and before CheckEnabled, which relies on the lists once the flag is down.
void frmPointOutputOptions::Activate() {
  Extension().SetShouldContinue(false);
  if (LayerChanged && PointLayer) RebuildFieldLists();
  LayerChanged = false;
  CheckEnabled();
}

void frmPointOutputOptions::CheckEnabled() {
  Inner("CheckEnabled", [this] {
    // An option whose list is empty has nothing to hand on.
    // The lists count once they have been built for the layer.
    const bool listsKnown = PointLayer && !LayerChanged;
    // Lists not yet built count as filled: before a layer arrives both options stay available, and
    // a remembered choice isn't cleared too early. Once built, an empty list turns its option off.
    const bool haveIds = !listsKnown || !IdFields.empty();
    const bool haveValues = !listsKnown || !ValueFields.empty();
    optNewTable.SetEnabled(haveIds);
    optAddToExisting.SetEnabled(haveValues);
    // A selected option that can't be used is deselected, not just greyed, or cmdOK_Click would
    // take it and look up a row in an empty vector.
    if (!haveIds && optNewTable.Value()) optNewTable.SetValue(false);
    if (!haveValues && optAddToExisting.Value()) optAddToExisting.SetValue(false);

    forms::Control* tableControls[] = {&lblIDField, &cbxIDFields, &lblTableLocation, &txtNewTable, &cmdNewTable};
    forms::Control* existingControls[] = {&lblExistingFields, &cbxExistingFields};
    forms::Control* newFieldControls[] = {&lblNewFieldName, &txtFieldName, &cmdNote};
    // The counts passed below must equal the lengths of the arrays above (5, 2 and 3), because a
    // bare pointer does not carry its length.
    auto enable = [](forms::Control* const* controls, size_t count, bool on) {
      for (size_t i = 0; i < count; ++i) controls[i]->SetEnabled(on);
    };
    const bool newTable = optNewTable.Value(), existing = optAddToExisting.Value(), newField = optNewField.Value();
    // A new table (also the choice OK makes with no option selected) needs
    // a path and an ID field.
    bool ok = !txtNewTable.Text().empty() && haveIds;
    if (newTable || existing || newField) {
      enable(tableControls, 5, newTable);
      enable(existingControls, 2, existing);
      enable(newFieldControls, 3, newField);
      // Runs after the groups were switched, since the colour follows the enabled state just set:
      // with the new field chosen, txtFieldName gets the window background and the other three the
      // button face.
      for (forms::Control* box :
           std::initializer_list<forms::Control*>{&txtFieldName, &cbxExistingFields, &cbxIDFields, &txtNewTable})
        box->SetBackColor(box->Enabled() ? forms::vbWindowBackground : forms::vbButtonFace);
      // An existing field needs no more tests: had the built list been empty, the option would
      // have been deselected above. A new field needs some text; its form is put right when OK is
      // taken.
      if (existing) ok = true;
      if (newField) ok = !txtFieldName.Text().empty();
    }
    cmdOK.SetEnabled(ok);
  });
}

void frmPointOutputOptions::cmdNote_Click() {
  Guard("cmdNote_Click", [this] {
    const std::string message =
        std::string("Note on Field Names:") + kCrLf + std::string(38, '-') + kCrLf +
        "In order to prevent crashes, this function will only accept field names that conform to dBASE "
        "specifications.  Therefore the field name must be <= 10 characters, must begin with a letter, and must not "
        "have characters other than letters, numbers or the underscore character." +
        kCrLf + kCrLf +
        "If you enter a field name that does not conform to these specifications, then the field name will be "
        "changed to force it to conform.";
    auto box = forms::MakeForm<frmMsgBox>();
    box->theParameters({HostApplication, kLayoutOK, " dBASE Field Name Rules:", message});
    box->Show(forms::vbModal);
  });
}

void frmPointOutputOptions::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    // With no option selected the chain falls through to the new table, the same case CheckEnabled
    // allows for.
    const int32_t choice = optNewTable.Value()        ? kPointOutputNewTable
                           : optAddToExisting.Value() ? kPointOutputExistingField
                           : optNewField.Value()      ? kPointOutputNewField
                                                      : kPointOutputNewTable;
    // Just the members that belong to the choice are filled in; the others keep their defaults, so
    // a reader must look at Choice first.
    auto result = std::make_shared<PointOutputResult>();
    result->Choice = choice;
    if (choice == kPointOutputNewTable) {
      // Refused here, not after every distance has been computed.
      if (const auto problems = TableLocationProblems({{"Distance table", table_}}); !problems.empty()) {
        // One problem at a time is shown. The return leaves the form open with nothing stored, and
        // the go-ahead is still withdrawn from the last activation.
        forms::MsgBox("The table cannot be saved where it is to go:" + std::string(kCrLf) + "  - " + problems.front() +
                          kCrLf + kCrLf + "Please correct its location and click OK again.",
                      forms::vbOKOnly, "Invalid Table Location:");
        txtNewTable.SetFocus();
        return;
      }
      result->Field = IdFields.at(static_cast<size_t>(cbxIDFields.ListIndex()));
      result->WorkspacePath = table_.WorkspacePath;
      result->TableName = table_.TableName;
      result->TypedPath = table_.FullPath;
      result->WorkspaceKind = table_.TableKind;
    } else if (choice == kPointOutputExistingField) {
      result->Field = ValueFields.at(static_cast<size_t>(cbxExistingFields.ListIndex()));
      // A field of fixed width with fewer decimals would round every distance.
      const auto& field = *result->Field;
      // Precision 0 is let through whatever the scale. With a precision above 0, a scale of 6 is
      // refused, while 8 or 11 is accepted.
      if (field.Precision() > 0 && field.Scale() < kDistanceDecimals) {
        forms::MsgBox("The field '" + field.Name() + "' keeps " + std::to_string(field.Scale()) +
                          " decimals; the distances are written with " + std::to_string(kDistanceDecimals) + "." +
                          kCrLf + kCrLf + "Please choose a field with at least " + std::to_string(kDistanceDecimals) +
                          " decimals, or create a new field.",
                      forms::vbOKOnly, "Field Cannot Hold the Distances:");
        cbxExistingFields.SetFocus();
        return;
      }
    } else {
      if (!PointLayer || !PointLayer->FeatureClass())
        RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
      // The name stored may differ from the typed text, as it is made to fit the dBASE rules; the
      // layer's present fields are passed along for this.
      result->NewFieldName =
          ReturnDBASEFieldName(txtFieldName.Text(), host::Variant(PointLayer->FeatureClass()->Fields()));
    }
    // The choice is remembered for the next run only once OK is taken.
    extension.SetfrmMahalOutputChoice(choice);
    extension.SetfrmMahalOutputOptions(result);
    // 4 is the exit number RunWizard gives to the wizard, so this ends the run of steps. The form
    // can be unloaded because the extension holds the record, and the record has its own shared
    // pointer to the field; the form's vectors are cleared on the way.
    extension.SetInputStep(4);
    extension.SetShouldContinue(true);
    forms::Unload(*this);
  });
}

}  // namespace quarnel
