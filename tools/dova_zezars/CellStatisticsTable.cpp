/*
 * Writes one row of classification results per cell, as CSV text or into a dBASE table, under a
 * partial name that gives way to the final one on publishing. The constructor picks the form and
 * opens it; AddRow, or AddText with rows made by AppendTextRow, then adds cells, and Finish or
 * KeepPartial closes and publishes. If neither is called, the destructor drops the partial file
 * unpublished. When no table is wanted, partial_ stays null, and adding and finishing do nothing.
 * Field names and indexes are also copied into the shared LandFacetState.
 */
#include "tools/dova_zezars/CellStatisticsTable.h"

#include <charconv>
#include <cmath>

#include "common/ErrorHandling.h"
#include "common/PartialFiles.h"
#include "common/Paths.h"
#include "common/TableWindows.h"
#include "common/Tables.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "platform/host/Arrays.h"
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
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetKernel.h"
#include "tools/dova_zezars/LandFacetState.h"

namespace quarnel {
namespace {

// Wraps the names already taken for ReturnDBASEFieldName, which gets them so that a new name can
// differ from them.
std::shared_ptr<host::VariantArray> NameList(const std::vector<std::string>& names) {
  auto list = host::VariantArray::Create();
  for (const auto& n : names) list->Add(host::Variant(n));
  return list;
}

// "0.00000000": eight decimals, rounded, a "-" for negative values. The
// buffer holds the largest double written out in full (309 digits).
void AppendFixed(std::string& out, double value) {
  char buffer[400];
  // to_chars ignores the locale, so the decimal mark is a point and cannot be mistaken for the
  // comma between columns. 1.5 becomes 1.50000000.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8).ptr;
  out.append(buffer, end);
}

// The widths hold any coordinate or value below 10^11 with its eight
// decimals; 16 would drop everything from 10^7 on.
std::shared_ptr<host::Field> DoubleField(const std::string& name) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(host::field_type::Double);
  field->SetPrecision(20);
  field->SetScale(8);
  return field;
}

std::shared_ptr<host::Field> IntegerField(const std::string& name) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(host::field_type::Integer);
  field->SetPrecision(6);
  return field;
}

// Raises an error while the table is being opened, so that the negative index of a failed search
// is not stored and then used for each row.
int32_t FieldIndex(host::Table& table, const std::string& name) {
  const int32_t index = table.FindField(name);
  if (index < 0)
    RaiseError(host::err::InvalidArgument, "The cell statistics table has no field '" + name + "'",
               kLandFacetFunctionsSource);
  return index;
}

}  // namespace

// The template's column comes first, then the variables in their given order; the band values
// passed for each row must follow the same order. Each name is made against the list built so far,
// so that equal short names end up as different columns.
std::vector<std::string> CellTableValueColumns(const std::string& templateName,
                                               const std::vector<std::string>& shortNames) {
  std::vector<std::string> names{ReturnDBASEFieldName(templateName)};
  for (const auto& shortName : shortNames)
    names.push_back(ReturnDBASEFieldName(shortName, host::Variant(NameList(names))));
  return names;
}

CellStatisticsTable::CellStatisticsTable(const LandFacetInputs& in, LandFacetState& state, int32_t clusterCount)
    : state_(state) {
  // Leaving here keeps partial_, csv_ and table_ empty, the state in which the other methods
  // return without work.
  if (!in.writeTable || (in.tableFormat != 0 && in.tableFormat != 1)) return;
  std::vector<std::string> shortNames;
  for (const auto& v : in.step3->Variables) shortNames.push_back(v.ShortName);
  const auto columns = CellTableValueColumns(state_.strTemplateName, shortNames);
  state_.Hold("pAddFieldNames");
  state_.Hold("pVariableFieldNames");
  // Also the number of doubles read from bandValues for each row: four for a template and three
  // variables.
  valueCount_ = columns.size();
  // A table of the name, made since the run began, is not written over:
  // publishing the partial file refuses a taken name.
  partial_ = std::make_unique<PartialFile>(in.tableFormat == 1 ? in.tablePath : SetExtension(in.tablePath, "dbf"));
  if (in.tableFormat == 1)
    OpenCsv(columns, clusterCount);
  else
    OpenDbase(in, columns, clusterCount);
}

CellStatisticsTable::~CellStatisticsTable() { Discard(); }

void CellStatisticsTable::OpenCsv(const std::vector<std::string>& columns, int32_t clusterCount) {
  partial_->Create();
  // Binary mode keeps the CR LF line ends just as they are written.
  csv_.open(partial_->PartialPath(), std::ios::binary | std::ios::trunc);
  if (!csv_)
    RaiseError(host::err::PathFileAccess, "The cell statistics table " + partial_->FinalPath() + " cannot be written",
               kLandFacetFunctionsSource);
  state_.lngFileNumber = 1;
  // The order must match AppendTextRow: values, coordinates, one membership per cluster, the two
  // clusters, the confusion index and the outlier mark.
  std::string header;
  for (const auto& c : columns) header += c + ",";
  header += "X_Coord,Y_Coord,";
  for (int32_t k = 1; k <= clusterCount; ++k) header += "Cluster_" + std::to_string(k) + ",";
  header += std::string("First_Clst,Secnd_Clst,Conf_Index,Outlier") + kCrLf;
  csv_ << header;
}

void CellStatisticsTable::OpenDbase(const LandFacetInputs& in, const std::vector<std::string>& columns,
                                    int32_t clusterCount) {
  auto fields = host::VariantArray::Create();
  // Unlike in the CSV, the coordinates come first here. This list collects the names in use, which
  // the generated ones below have to avoid.
  std::vector<std::string> names{"X_Coord", "Y_Coord"};
  fields->Add(host::Variant(DoubleField("X_Coord")));
  fields->Add(host::Variant(DoubleField("Y_Coord")));
  for (const auto& c : columns) {
    fields->Add(host::Variant(DoubleField(c)));
    names.push_back(c);
  }
  // Records each name it makes, so the next one is checked against it too. A variable column
  // already called Outlier would force another name on the outlier field, which is why the names
  // made are kept in state_ and looked up from there.
  const auto unique = [&names](const std::string& name) {
    std::string made = ReturnDBASEFieldName(name, host::Variant(NameList(names)));
    names.push_back(made);
    return made;
  };
  std::vector<std::string> clusterNames;
  for (int32_t k = 1; k <= clusterCount; ++k) {
    clusterNames.push_back(unique("Cluster" + std::to_string(k)));
    fields->Add(host::Variant(DoubleField(clusterNames.back())));
  }
  state_.strFirstClusterName = unique("First_Clst");
  fields->Add(host::Variant(IntegerField(state_.strFirstClusterName)));
  state_.strSecondClusterName = unique("Secnd_Clst");
  fields->Add(host::Variant(IntegerField(state_.strSecondClusterName)));
  state_.strConfusionIndexName = unique("Conf_Index");
  fields->Add(host::Variant(DoubleField(state_.strConfusionIndexName)));
  state_.strOutlierIndexName = unique("Outlier");
  auto outlier = std::make_shared<host::Field>();
  outlier->SetName(state_.strOutlierIndexName);
  outlier->SetType(host::field_type::String);
  outlier->SetLength(5);
  fields->Add(host::Variant(outlier));
  state_.Hold("pAddFields");
  state_.Hold("pClusterFieldNames");

  std::string folder = in.step1->TableFolder, name = partial_->PartialStem();
  // Created under the partial file's stem, so the final name is not taken before publishing.
  table_ = CreatedBASETableInFolder2(folder, name, fields, false);
  if (!table_)
    RaiseError(host::err::ObjectNotSet, "The cell statistics table " + partial_->FinalPath() + " could not be created",
               kLandFacetFunctionsSource);
  state_.Hold("pTable");
  // Positions are asked from the created table by name rather than counted from the list of
  // fields, so they hold whatever place each field was given.
  for (const auto& c : columns) valueIndexes_.push_back(FieldIndex(*table_, c));
  for (const auto& c : clusterNames) clusterIndexes_.push_back(FieldIndex(*table_, c));
  state_.Hold("pVariableIndices");
  state_.Hold("pClusterIndices");
  state_.Hold("pFieldIndexes");
  // One buffer serves all rows. AddRow therefore has to set each field every time, or a value from
  // the cell before would be written again.
  buffer_ = table_->CreateRowBuffer();
  cursor_ = table_->Insert(true);
  state_.Hold("pBuffer");
  state_.Hold("pCursor");
  xIndex_ = FieldIndex(*table_, "X_Coord");
  yIndex_ = FieldIndex(*table_, "Y_Coord");
  firstIndex_ = FieldIndex(*table_, state_.strFirstClusterName);
  secondIndex_ = FieldIndex(*table_, state_.strSecondClusterName);
  confusionIndex_ = FieldIndex(*table_, state_.strConfusionIndexName);
  outlierIndex_ = FieldIndex(*table_, state_.strOutlierIndexName);
  state_.lngXIndex = xIndex_;
  state_.lngYIndex = yIndex_;
  state_.lngHighClusterIndex = firstIndex_;
  state_.lngSecondClusterIndex = secondIndex_;
  state_.lngConfusionIndex = confusionIndex_;
  state_.lngOutlierIndex = outlierIndex_;
  state_.lngFieldIndex = outlierIndex_;
}

// Uses only its arguments, so a caller can gather several rows in one string and pass them to
// AddText. One band value 1.5 at x 10, y 20, with memberships 0.75 and 0.25, clusters 1 and 2 and
// index 0.5, gives 1.50000000,10.00000000,20.00000000,0.75000000,0.25000000,1,2,0.50000000,FALSE
// for a cell inside the bins.
void CellStatisticsTable::AppendTextRow(std::string& out, const double* bandValues, size_t valueCount, double x,
                                        double y, bool inBins, const FuzzyValues& fuzzy) {
  for (size_t b = 0; b < valueCount; ++b) {
    AppendFixed(out, bandValues[b]);
    out += ',';
  }
  AppendFixed(out, x);
  out += ',';
  AppendFixed(out, y);
  out += ',';
  for (double m : fuzzy.Memberships) {
    AppendFixed(out, m);
    out += ',';
  }
  out += std::to_string(fuzzy.Highest);
  out += ',';
  out += std::to_string(fuzzy.Second);
  out += ',';
  AppendFixed(out, fuzzy.ConfusionIndex);
  // TRUE for a cell outside every bin, as in the dBASE form.
  out += inBins ? ",FALSE\r\n" : ",TRUE\r\n";
}

// Takes finished CSV text only; with a dBASE table it returns without writing, so that form needs
// AddRow. The text may hold many rows, and state_.strRow then keeps the whole block.
void CellStatisticsTable::AddText(const char* rows, size_t size) {
  if (!csv_.is_open()) return;
  csv_.write(rows, static_cast<std::streamsize>(size));
  state_.strRow.assign(rows, size);
}

void CellStatisticsTable::AddRow(const double* bandValues, double x, double y, bool inBins, const FuzzyValues& fuzzy) {
  if (csv_.is_open()) {
    // The string is emptied but kept between calls, so its memory is reused from cell to cell.
    row_.clear();
    AppendTextRow(row_, bandValues, valueCount_, x, y, inBins, fuzzy);
    csv_ << row_;
    state_.strRow = row_;
    return;
  }
  if (!table_) return;
  for (size_t b = 0; b < valueCount_; ++b) buffer_->SetValue(valueIndexes_[b], host::Variant(bandValues[b]));
  buffer_->SetValue(xIndex_, host::Variant(x));
  buffer_->SetValue(yIndex_, host::Variant(y));
  buffer_->SetValue(outlierIndex_, host::Variant(std::string(inBins ? "FALSE" : "TRUE")));
  // Memberships must hold at least one entry per cluster field; entry 0 goes to the field made for
  // cluster 1.
  for (size_t k = 0; k < clusterIndexes_.size(); ++k)
    buffer_->SetValue(clusterIndexes_[k], host::Variant(fuzzy.Memberships[k]));
  buffer_->SetValue(firstIndex_, host::Variant(fuzzy.Highest));
  buffer_->SetValue(secondIndex_, host::Variant(fuzzy.Second));
  buffer_->SetValue(confusionIndex_, host::Variant(fuzzy.ConfusionIndex));
  cursor_->InsertRow(buffer_);
}

// Flushes the inserts that the cursor has buffered; CSV text stays in the stream's own buffer.
void CellStatisticsTable::EndRasterRow() {
  if (cursor_) cursor_->Flush();
}

void CellStatisticsTable::Finish(const ToolContext& context) {
  if (!partial_) return;
  // Read before Close, which resets table_. Close in turn comes before Publish, so that the data
  // is written out and the handles are let go before the file gets its final name.
  const bool dbase = table_ != nullptr;
  Close();
  partial_->Publish();
  if (!dbase) return;
  // The table as it is now named, for the map.
  auto workspace = host::Query<host::FeatureWorkspace>(
      host::ShapefileWorkspaceFactory().OpenFromFile(ReturnDir(partial_->FinalPath()), 0));
  // The table written to was opened under the partial name, so the published one is opened afresh,
  // from its folder and by its name without the extension.
  ShowStandaloneTable(context, workspace->OpenTable(ClipExtension(ReturnFilename(partial_->FinalPath()))));
}

// Publishes the rows written so far like a complete table, but does not add it to the map. The
// returned sentence tells that the table is partial; an empty string means that none was being
// written.
std::string CellStatisticsTable::KeepPartial() {
  if (!partial_) return "";
  Close();
  partial_->Publish();
  return "The cell statistics table " + partial_->FinalPath() +
         " is partial: it holds the cells classified before the Stop." + kCrLf;
}

// The destructor runs this, and an exception leaving it would end the program, so errors from
// Close stop here. The partial file is dropped after Close has had its turn at letting go of it.
void CellStatisticsTable::Discard() noexcept {
  try {
    Close();
  } catch (...) {
    // Closing must not hide the error that ended the run.
  }
  partial_.reset();
}

void CellStatisticsTable::Close() {
  if (csv_.is_open()) {
    csv_.close();
    // Row writes are not checked one by one: a failed one leaves the stream's error state set, and
    // it surfaces here together with a failed last flush, before Publish is reached.
    if (!csv_)
      RaiseError(host::err::PathFileAccess, "The cell statistics table could not be completed",
                 kLandFacetFunctionsSource);
  }
  // The cursor and the buffer go before the table they came from. Each is reset, so a second
  // Close, such as the destructor's after Finish, finds nothing to do.
  if (cursor_) {
    cursor_->Flush();
    cursor_.reset();
  }
  buffer_.reset();
  if (table_) {
    table_->Flush();
    table_.reset();
  }
}

}  // namespace quarnel
