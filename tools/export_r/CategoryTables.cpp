/*
 * Writes one table per template category, either as a dBASE table or as comma-delimited text, with
 * dbase_ choosing the branch in nearly every step. Open starts a category's table under its
 * partial name, AddRecord and EndRow fill it during the cell pass, and one of Finish, KeepPartial
 * or DiscardAll ends it. A category number is a position in categories.Records and in open_ alike.
 * Taking the OpenTable out of its slot in open_ is what marks a table as ended, so a number may
 * stay in openList_ after its slot has become null.
 */
#include "tools/export_r/CategoryTables.h"

#include "common/ErrorHandling.h"
#include "common/PartialFiles.h"
#include "common/Paths.h"
#include "common/TableWindows.h"
#include "common/Tables.h"
#include "common/UniqueNames.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/TableWindow.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Locale.h"
#include "platform/os/SequentialFiles.h"
#include "tools/export_r/ExportCategories.h"
#include "tools/export_r/ExportRequest.h"

namespace quarnel {

struct CategoryTables::OpenTable {
  // Declared first so that it is destroyed last: members go in reverse order, so the buffer,
  // cursor and table references are released before the PartialFile.
  std::unique_ptr<PartialFile> partial;
  int32_t fileNumber = 0;  // comma-delimited form
  std::shared_ptr<host::Table> table;
  std::vector<int32_t> fieldIndexes;
  std::shared_ptr<host::RowCursor> cursor;
  std::shared_ptr<host::Row> buffer;
};

// The order here, rasters and then feature rows, is the column order everywhere else: in the
// header, in the field definitions and in the values given to AddRecord.
std::vector<std::string> ExportColumnNames(const ExportRequest& request) {
  auto taken = host::StringArray::Create();
  std::vector<std::string> names;
  auto add = [&](const std::string& source) {
    // taken grows with each accepted name, so a second source with the same label is named against
    // the first one's result.
    names.push_back(ReturnDBASEFieldName(source, host::Variant(taken)));
    if (names.back().empty())
      RaiseError(host::err::InvalidArgument, "No column name could be made from '" + source + "'");
    taken->Add(names.back());
  };
  for (const auto& raster : request.Rasters) add(raster.Label);
  for (const auto& row : request.FeatureRows) add(row.Layer ? row.Layer->Name() : std::string());
  return names;
}

// open_ gets its size here, so the categories must have been read before and no record may be
// added afterwards.
CategoryTables::CategoryTables(ExportCategories& categories, std::vector<std::string> columns, bool dbase)
    : categories_(categories), columns_(std::move(columns)), dbase_(dbase), open_(categories.Records.size()) {
  if (!dbase_) return;
  for (auto& record : categories_.Records) {
    record.FieldDefinitions = std::make_shared<host::VariantArray>();
    for (const auto& name : columns_) {
      auto field = std::make_shared<host::Field>();
      field->SetName(name);
      field->SetType(host::field_type::Double);
      field->SetPrecision(kPrecision);
      field->SetScale(kScale);
      record.FieldDefinitions->Add(host::Variant(field));
    }
  }
}

// Tables that neither Finish nor KeepPartial has taken out are dropped here, so an exception
// during the export publishes none of them.
CategoryTables::~CategoryTables() { DiscardAll(); }

void CategoryTables::OpenDBase(int32_t category, OpenTable& open) {
  auto& record = categories_.Records[category];
  std::string folder = record.OutputFolder;
  std::string name = open.partial->PartialStem();
  open.table = CreatedBASETableInFolder2(folder, name, record.FieldDefinitions, false);
  if (!open.table) RaiseError(host::err::ObjectNotSet, "The table '" + record.TablePath + "' could not be created");
  for (int32_t i = 0; i < record.FieldDefinitions->Count(); ++i) {
    auto field = record.FieldDefinitions->Element(i).As<host::Field>();
    // Column k need not be field k of the finished table, so its real position is looked up by
    // name once and kept for AddRecord.
    open.fieldIndexes.push_back(open.table->FindField(field->Name()));
  }
  // One buffer serves all records of the table. AddRecord sets each of its columns every time, so
  // no value of the previous record stays behind.
  open.buffer = open.table->CreateRowBuffer();
  open.cursor = open.table->Insert(true);
}

void CategoryTables::Open(int32_t category) {
  auto& record = categories_.Records[category];
  // Never onto a file that has come into being since the names were chosen
  // (another category of the same text included).
  if (ExistFileDir(record.TablePath)) {
    // Only the uniqueness of the name is worked out again, since folder and value are unchanged.
    // TableName must follow TablePath because Finish opens the table by it.
    record.TablePath = CategoryTablePath(record.OutputFolder, record.Value.ToString(), dbase_);
    record.TableName = ReturnFilename(record.TablePath);
  }
  auto open = std::make_unique<OpenTable>();
  open->partial = std::make_unique<PartialFile>(record.TablePath);
  record.Opened = true;
  if (dbase_) {
    OpenDBase(category, *open);
  } else {
    open->partial->Create();
    open->fileNumber = os::FreeFile();
    os::OpenForOutput(open->fileNumber, open->partial->PartialPath());
    std::string header;
    // Columns A and B give "A,B". The comma depends on header being non-empty after the first
    // name, which holds because ExportColumnNames refuses empty names.
    for (const auto& name : columns_) header += (header.empty() ? "" : ",") + name;
    os::PrintLine(open->fileNumber, header);
  }
  // Registered only when complete: if a step above throws, the local OpenTable is destroyed and
  // neither open_ nor openList_ refers to it.
  open_[category] = std::move(open);
  openList_.push_back(category);
}

// The category must be open, as its slot is dereferenced untested, and values must hold at least
// as many numbers as there are columns.
void CategoryTables::AddRecord(int32_t category, const double* values) {
  auto& open = *open_[category];
  const size_t n = columns_.size();
  if (!dbase_) {
    line_.clear();
    for (size_t k = 0; k < n; ++k) {
      if (k) line_ += ',';
      // Eight decimals, the same number that kScale gives the dBASE columns.
      line_ += os::FormatNumber(values[k], "0.00000000");
    }
    os::PrintLine(open.fileNumber, line_);
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    try {
      open.buffer->SetValue(open.fieldIndexes[k], host::Variant(values[k]));
    } catch (const host::Error& e) {
      // Only a failed write gets the table's path added, and it keeps its number and source so
      // that callers can still recognise it. Other errors pass unchanged.
      if (e.number != host::err::WriteFailed) throw;
      RaiseError(e.number, e.description + " in the table '" + categories_.Records[category].TablePath + "'", e.source);
    }
  }
  open.cursor->InsertRow(open.buffer);
}

// Finished categories are still in openList_ with an empty slot, hence the test before the cursor
// is used.
void CategoryTables::EndRow() {
  if (!dbase_) return;
  for (int32_t category : openList_)
    if (open_[category]) open_[category]->cursor->Flush();
}

// Rows waiting in the cursor are flushed before it is released, and the table is flushed last. The
// table reference itself stays, so callers reset it before they publish.
void CategoryTables::Close(OpenTable& open) {
  if (dbase_) {
    if (open.cursor) open.cursor->Flush();
    open.cursor.reset();
    open.buffer.reset();
    if (open.table) open.table->Flush();
  } else if (os::IsFileOpen(open.fileNumber)) {
    os::CloseFile(open.fileNumber);
  }
}

void CategoryTables::Finish(int32_t category, const ToolContext& context) {
  // The move leaves the slot null, so a category that never had a table, or is already finished,
  // returns at once, and later calls pass over it.
  auto open = std::move(open_[category]);
  if (!open) return;
  Close(*open);
  open->table.reset();
  open->partial->Publish();
  if (!dbase_) return;
  // The table under its own name, for the map.
  const auto& record = categories_.Records[category];
  auto workspace =
      host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(record.OutputFolder, 0));
  // The table was written under its partial stem, so it is opened afresh by its final name without
  // the extension: FuzzyData_Class3 for FuzzyData_Class3.dbf.
  ShowStandaloneTable(context, workspace->OpenTable(ClipExtension(record.TableName)));
}

// Paths come back in opening order. If publishing one table throws, openList_ is not cleared and
// the tables not yet reached are left for DiscardAll.
std::vector<std::string> CategoryTables::KeepPartial() {
  std::vector<std::string> kept;
  for (int32_t category : openList_) {
    auto open = std::move(open_[category]);
    if (!open) continue;
    Close(*open);
    open->table.reset();
    open->partial->Publish();
    kept.push_back(categories_.Records[category].TablePath);
  }
  openList_.clear();
  return kept;
}

// Publish is not called, so each PartialFile is destroyed unpublished at the end of its turn. An
// error while closing one table does not keep the others from being handled.
void CategoryTables::DiscardAll() noexcept {
  for (int32_t category : openList_) {
    auto open = std::move(open_[category]);
    if (!open) continue;
    try {
      Close(*open);
    } catch (...) {
      // The table goes all the same.
    }
  }
  openList_.clear();
}

}  // namespace quarnel
