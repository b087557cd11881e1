/*
 * Writes the squared distances of a run to the chosen place and can undo an unfinished output.
 * Prepare picks the target and finds its columns, Write and WriteNoDistance take one point at a
 * time, and Finish saves; Abandon goes by the state these leave to take back what was begun. The
 * field outputs write inside an edit session, while a new table is filled by an insert cursor with
 * link values collected beforehand. Two free functions beside the class read the point layer's
 * selection and put it back.
 */
#include "tools/mahalanobis/at_points/PointDistanceOutput.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Tables.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "platform/forms/RichText.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Editor.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/TableWindow.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "tools/mahalanobis/at_points/PointOutputResult.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"

namespace quarnel {
namespace {

// dBASE files (tables and shapefiles) keep a number in its text width: 19
// digits with 8 decimals hold any squared distance a run can give, where
// 12 would fail the run at the first D² of 1000.
constexpr int32_t kDbasePrecision = 19;
constexpr int32_t kDatabasePrecision = 12;

// In dBASE the width counts the decimal point as well. With 8 decimals, 19 places leave 19 - 8 - 1
// = 10 digits before the point, while 12 places would leave 3, enough only for values below 1000.
std::shared_ptr<host::Field> DistanceField(const std::string& name, bool dbase) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(host::field_type::Double);
  field->SetPrecision(dbase ? kDbasePrecision : kDatabasePrecision);
  field->SetScale(kDistanceDecimals);
  return field;
}

}  // namespace

PointDistanceOutput::PointDistanceOutput(std::shared_ptr<host::Application> application,
                                         std::shared_ptr<host::FeatureLayer> layer)
    : application_(std::move(application)), layer_(std::move(layer)) {}

// Covers an owner that never called Abandon; after Finish or an earlier Abandon, finished_ is set
// and nothing happens.
PointDistanceOutput::~PointDistanceOutput() { Abandon(); }

void PointDistanceOutput::StartEditing() {
  if (!editor_) RaiseError(host::err::ObjectNotSet, "The application has no editor");
  // Edits going on elsewhere are kept: they were the user's.
  if (editor_->EditState() != 0) editor_->StopEditing(true);
  editor_->StartEditing(features_->Workspace());
  // Set only after the session has started, so that Abandon does not discard a session this object
  // did not open.
  editing_ = true;
}

void PointDistanceOutput::Prepare(const PointOutputResult& choice) {
  if (!layer_ || !(features_ = layer_->FeatureClass()))
    RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  // May come out null, which matters only to the field outputs: StartEditing raises the error for
  // them, and a new table needs no editor.
  editor_ = host::TryQuery<host::Editor>(application_->FindExtension("esriEditor.Editor"));
  choice_ = choice.Choice;
  optionLines_ = std::string("Selected Mahalanobis Output Options:") + kCrLf;
  const bool layerInDbase = features_->Workspace() && features_->Workspace()->Type() == 0;

  if (choice_ == kPointOutputExistingField || choice_ == kPointOutputNewField) {
    std::string name;
    if (choice_ == kPointOutputExistingField) {
      if (!choice.Field) RaiseError(host::err::ObjectNotSet, "The output has no field");
      name = choice.Field->Name();
      optionLines_ += std::string("  --> Option:  SAVE TO EXISTING FIELD") + kCrLf;
      richOption_ = std::string("\\par  -- Option: \\b SAVE TO EXISTING FIELD\\b0") + kCrLf;
    } else {
      name = choice.NewFieldName;
      optionLines_ += std::string("  --> Option:  SAVE TO NEW FIELD") + kCrLf;
      richOption_ = std::string("\\par  -- Option: \\b SAVE TO NEW FIELD\\b0 ") + kCrLf;
    }
    optionLines_ += "    --> Mahalanobis Value Field = [" + name + "]" + kCrLf;
    richOption_ += "\\par    --\\b Mahalanobis Value Field\\b0  = [" + forms::RtfEscape(name) + "]" + kCrLf;
    // Editing starts before a new field is added, so that discarding the
    // edits also takes the field away.
    StartEditing();
    if (choice_ == kPointOutputNewField) {
      // ReturnDBASEFieldName is given the layer's fields and may return another name than the one
      // asked for, so the column is then looked up by the field's own name.
      newField_ = DistanceField(ReturnDBASEFieldName(name, host::Variant(features_->Fields())), layerInDbase);
      features_->AddField(newField_);
      valueColumn_ = features_->FindField(newField_->Name());
    } else {
      valueColumn_ = features_->FindField(name);
      if (valueColumn_ < 0) RaiseError(host::err::NotFound, "Field '" + name + "' not found in the point layer");
      fieldTakesNull_ = features_->Fields()->Field(valueColumn_)->IsNullable();
    }
    prepared_ = true;
    return;
  }
  // Any other choice prepares nothing, and Write and Finish then leave the layer and the map
  // alone.
  if (choice_ != kPointOutputNewTable) {
    prepared_ = true;
    return;
  }

  if (!choice.Field) RaiseError(host::err::ObjectNotSet, "The output has no link field");
  const std::string idName = choice.Field->Name();
  optionLines_ +=
      std::string("  --> Option:  SAVE TO NEW TABLE") + kCrLf + "    --> Table Workspace = " + choice.WorkspacePath +
      kCrLf + "    --> Table Name = " + choice.TableName + kCrLf + "    --> Link ID Field = [" + idName + "]" + kCrLf;
  richOption_ = std::string("\\par  -- Option: \\b SAVE TO NEW TABLE\\b0") + kCrLf +
                "\\par    -- Table Workspace = \\b " + forms::RtfEscape(choice.WorkspacePath) + "\\b0" + kCrLf +
                "\\par    -- Table Name = \\b " + forms::RtfEscape(choice.TableName) + "\\b0" + kCrLf +
                "\\par    -- Link ID Field = \\b [" + forms::RtfEscape(idName) + "]\\b0" + kCrLf;

  // The link column holds each point's value of the ID field, so that the
  // table joins back to the layer by that field.
  const int32_t idIndex = features_->FindField(idName);
  if (idIndex < 0) RaiseError(host::err::NotFound, "Field '" + idName + "' not found in the point layer");
  // With no filter the cursor passes over every row of the layer, selected or not, until NextRow
  // gives null. Keeping the values by identifier lets Write find them in whatever order the points
  // come.
  for (auto cursor = features_->Search(nullptr, true);;) {
    const auto row = cursor->NextRow();
    if (!row) break;
    linkValues_[row->OID()] = row->Value(idIndex);
  }

  // Listing "Mahal" as taken keeps the link column from getting the value column's name, as it
  // would if the ID field were itself called Mahal. The clone is renamed, not the layer's own
  // field.
  auto taken = std::make_shared<host::StringArray>();
  taken->Add("Mahal");
  auto link = choice.Field->Clone();
  link->SetName(ReturnDBASEFieldName(idName, host::Variant(taken)));
  auto fields = std::make_shared<host::VariantArray>();
  fields->Add(host::Variant(link));
  fields->Add(host::Variant(DistanceField("Mahal", choice.WorkspaceKind == kKindFolder)));
  std::string folder = choice.WorkspacePath, name = choice.TableName;
  table_ = CreateGeneralTableMahal(folder, name, choice.WorkspaceKind, fields, "Specify New Table Name:", false);
  if (!table_) {
    // The table maker has told the user why.
    RaiseError(choice.WorkspaceKind == 4 ? host::err::PersonalGeodatabase : host::err::ObjectNotSet,
               "The new table '" + choice.TableName + "' was not made");
  }
  valueColumn_ = table_->FindField("Mahal");
  linkColumn_ = table_->FindField(link->Name());
  buffer_ = table_->CreateRowBuffer();
  insert_ = table_->Insert(true);
  prepared_ = true;
}

// A new table reuses one row buffer, so both columns are set on each call and nothing stays from
// the point before. A point with no collected link value still gets its row, with Null in the link
// column.
void PointDistanceOutput::Write(int32_t oid, double squaredDistance) {
  if (choice_ == kPointOutputNewTable) {
    const auto link = linkValues_.find(oid);
    buffer_->SetValue(linkColumn_, link != linkValues_.end() ? link->second : host::Variant::Null());
    buffer_->SetValue(valueColumn_, host::Variant(squaredDistance));
    insert_->InsertRow(buffer_);
    return;
  }
  if (choice_ == kPointOutputExistingField || choice_ == kPointOutputNewField)
    StoreValue(oid, host::Variant(squaredDistance));
}

void PointDistanceOutput::WriteNoDistance(int32_t oid) {
  // A new field starts out Null, and a new table has no row for the point.
  if (choice_ == kPointOutputExistingField && fieldTakesNull_) StoreValue(oid, host::Variant::Null());
}

// The wording has to match what WriteNoDistance does for each choice, including its test of
// fieldTakesNull_; change the two together.
std::string PointDistanceOutput::NoDistanceNote() const {
  switch (choice_) {
    case kPointOutputNewTable:
      return "no row in the table";
    case kPointOutputNewField:
      return "the new field left Null";
    case kPointOutputExistingField:
      return fieldTakesNull_ ? "the field set to Null" : "the field takes no Null and keeps its old value";
    default:
      return "nothing written";
  }
}

void PointDistanceOutput::StoreValue(int32_t oid, const host::Variant& value) {
  // The feature is read by its identifier and stored, and the layer
  // committed once at the end: a cursor per point committed the layer at
  // every point, and a shapefile rewrites its whole index at each commit.
  const auto feature = features_->ReadRow(oid);
  // A missing feature is an error and not a skipped point: the run ends, and Abandon discards the
  // edits made so far.
  if (!feature)
    RaiseError(host::err::NotFound, "No feature of the point layer has the identifier " + std::to_string(oid));
  feature->SetValue(valueColumn_, value);
  feature->Store();
  stored_ = true;
}

void PointDistanceOutput::Finish(const std::shared_ptr<host::MapDocument>& document) {
  if (choice_ == kPointOutputNewTable) {
    // The rows are flushed and the cursor let go before a window opens on the table.
    insert_->Flush();
    insert_.reset();
    auto standalone = std::make_shared<host::StandaloneTable>();
    standalone->Create(table_);
    auto window = std::make_shared<host::TableWindow>();
    window->SetTable(standalone);
    window->SetApplication(application_);
    window->SetSelectionAction(2);
    window->SetShowAliasNames(true);
    window->SetFieldOrder(0);
    window->Show(true);
    document->FocusMap()->AddStandaloneTable(standalone);
  } else if (editing_) {
    // With no value stored there is nothing to commit, but the edit session still has to be
    // closed.
    if (stored_) features_->Flush();
    editor_->StopEditing(true);
    editing_ = false;
  }
  // Set last, so that an error above still lets Abandon discard the edits or delete the table.
  finished_ = true;
}

void PointDistanceOutput::Abandon() noexcept {
  // editing_ and table_ are tested too, because an error inside Prepare can come after editing
  // began or the table was made but before prepared_ was set.
  if (!prepared_ && !editing_ && !table_) return;
  if (finished_) return;
  // Set before the undoing starts, so that the destructor does not run it again, even after an
  // error part-way.
  finished_ = true;
  try {
    insert_.reset();
    buffer_.reset();
    // Discarding the edits may take the new field with them, which is why the field is looked for
    // below before it is deleted.
    if (editing_) editor_->StopEditing(false);
    editing_ = false;
    // Without an editor that restores files, the new field is taken away here.
    if (newField_ && features_->FindField(newField_->Name()) >= 0) features_->DeleteField(newField_);
    if (table_) {
      auto table = std::move(table_);
      if (table->CanDelete()) table->Delete();
    }
  } catch (...) {
    // An exception leaving a noexcept function would end the program, so it is reported here
    // instead.
    HandleProcedureError(true, "PointDistanceOutput::Abandon", kMahalFunctionsModule);
  }
}

// A layer without a selection, a missing set and an empty set all give an empty list.
std::vector<int32_t> SaveSelection(const host::FeatureLayer& layer) {
  std::vector<int32_t> saved;
  const auto set = layer.Selection() ? layer.Selection()->SelectionSet() : nullptr;
  if (!set || set->Count() < 1) return saved;
  const auto ids = set->Enumerator();
  ids->Reset();
  for (int32_t i = 0; i < set->Count(); ++i) saved.push_back(ids->Next());
  return saved;
}

// Identifiers are added to the current set, so ones already selected stay selected. With 17 and 42
// saved, the text gains "0]  OID = 17" and "1]  OID = 42", counted from 0. With nothing saved the
// set is left alone, but an open table window is still replaced.
void RestoreSelection(const std::shared_ptr<host::FeatureLayer>& layer, const std::vector<int32_t>& saved,
                      const std::shared_ptr<host::Application>& application,
                      const std::shared_ptr<host::MapDocument>& document, std::string& workingText) {
  workingText += std::string(kCrLf) + "Selection Set:" + kCrLf;
  const auto selection = layer->Selection();
  auto set = selection->SelectionSet();
  if (!saved.empty()) {
    if (!set) {
      // The new set is empty and attached to the layer first, so that the identifiers added below
      // reach its selection.
      set = std::make_shared<host::SelectionSet>(layer->FeatureClass(), std::vector<int32_t>{});
      selection->SetSelectionSet(set);
    }
    for (size_t i = 0; i < saved.size(); ++i) {
      set->Add(saved[i]);
      workingText += std::to_string(i) + "]  OID = " + std::to_string(saved[i]) + kCrLf;
    }
    set->Refresh();
  }
  const auto open = host::TableWindow::FindViaLayer(layer);
  if (!open) return;
  open->Refresh();
  // The old window is given the restored set before it is hidden and a new window on the layer
  // takes its place.
  open->SetSelectionSet(set);
  open->Refresh();
  open->Show(false);
  document->UpdateContents();
  auto window = std::make_shared<host::LayerTableWindow>();
  window->SetLayer(layer);
  window->SetApplication(application);
  window->SetSelectionAction(2);
  window->SetShowAliasNames(true);
  window->Show(true);
}

}  // namespace quarnel
