/*
 * Builds the operations all tables share on virtual hooks that each kind of table supplies.
 * Cursors and selections draw their rows from OpenStream, single rows go through ReadRow and
 * InsertRowValues, and values set on a row are converted by CheckValue. Many calls use
 * shared_from_this, so a table must be owned by a shared_ptr before they run. A selection set
 * keeps only OIDs and reads the rows again through its table when searched.
 */
#include "platform/host/data/table/Table.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/host/CallLog.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"

namespace host {

int32_t Table::FindField(const std::string& name) const { return fields_->FindField(name); }

const std::string& Table::OIDFieldName() const { return fields_->Field(0)->Name(); }

void Table::AddField(const std::shared_ptr<Field>& field) {
  if (!field) throw Error(err::ObjectNotSet, ClassName());
  AddFieldImpl(field);
}

void Table::DeleteField(const std::shared_ptr<Field>& field) {
  if (!field) throw Error(err::ObjectNotSet, ClassName());
  int32_t index = FindField(field->Name());
  // Refuses the OID and shape fields as well as a negative index.
  if (index < SyntheticFieldCount())
    throw Error(err::NotFound, ClassName(), "Field '" + field->Name() + "' not found in '" + Name() + "'");
  DeleteFieldImpl(index);
}

// Tables that can drop fields override this; the others refuse.
void Table::DeleteFieldImpl(int32_t) { throw Error(err::InvalidArgument, ClassName()); }

int32_t Table::RowCount(const QueryFilter* filter) const {
  return static_cast<int32_t>(const_cast<Table*>(this)->CountRows(filter));
}

std::shared_ptr<RowCursor> Table::Search(const QueryFilter* filter, bool) {
  return std::make_shared<RowCursor>(shared_from_this(), OpenStream(filter), RowCursor::Mode::Search);
}

std::shared_ptr<RowCursor> Table::Update(const QueryFilter* filter, bool) {
  return std::make_shared<RowCursor>(shared_from_this(), OpenStream(filter), RowCursor::Mode::Update);
}

std::shared_ptr<RowCursor> Table::Insert(bool) {
  // An insert cursor reads nothing, hence the null stream.
  return std::make_shared<RowCursor>(shared_from_this(), nullptr, RowCursor::Mode::Insert);
}

std::shared_ptr<Row> Table::NewRow(int64_t oid) {
  auto row = std::make_shared<Row>(shared_from_this(), oid);
  // Sized to the attribute fields alone: five fields with two synthetic ones give three Nulls.
  row->Values().assign(std::max(0, fields_->FieldCount() - SyntheticFieldCount()), Variant::Null());
  return row;
}

std::shared_ptr<Row> Table::CreateRowBuffer() { return NewRow(-1); }

std::shared_ptr<Row> Table::CreateRow() {
  // The row is inserted while still all Null, so it exists in the table even if the caller never
  // calls Store.
  auto row = NewRow(-1);
  row->SetOID(InsertRowValues(*row));
  return row;
}

std::shared_ptr<Row> Table::GetRow(int32_t oid) {
  auto row = ReadRow(oid);
  if (!row) throw Error(err::NotFound, ClassName(), "Row '" + std::to_string(oid) + "' not found in '" + Name() + "'");
  return row;
}

std::shared_ptr<SelectionSet> Table::Select(const QueryFilter* filter) {
  std::vector<int32_t> oids;
  // Reads the stream to its end now; rows that come to match the filter later do not join the set.
  auto stream = OpenStream(filter);
  while (auto row = stream->Next()) oids.push_back(row->OID());
  return std::make_shared<SelectionSet>(shared_from_this(), std::move(oids));
}

void Table::Flush() { CommitWrites(); }

Variant Table::CheckValue(int32_t index, const Variant& value) const {
  if (index < 0 || index >= fields_->FieldCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  if (index == 0) throw Error(err::InvalidArgument, ClassName(), "The object ID field cannot be set");
  // Null and empty values skip the type conversion, so they are accepted whatever the field's
  // type.
  if (value.IsNull() || value.IsEmpty()) return Variant::Null();
  auto field = fields_->Field(index);
  switch (field->Type()) {
    case field_type::SmallInteger:
      return Variant(value.ToInt16());
    case field_type::Integer:
      return Variant(value.ToInt32());
    case field_type::Single: {
      double d = value.ToDouble();
      // 1e39 exceeds FLT_MAX (about 3.4e38) and raises Overflow; infinities and NaN pass through.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) throw Error(err::Overflow, ClassName());
      // Rounding through float gives the row the precision of a single: 0.1 becomes about
      // 0.100000001.
      return Variant(static_cast<double>(static_cast<float>(d)));
    }
    case field_type::Double:
      return Variant(value.ToDouble());
    case field_type::OID:
    case field_type::Geometry:
      throw Error(err::TypeMismatch, ClassName());
    default:
      return Variant(value.ToString());
  }
}

// --- selection sets ---------------------------------------------------------

void SelectionSet::Add(int32_t oid) {
  // The binary search needs oids_ in ascending order. Adding 5 to 3, 8 gives 3, 5, 8; adding 8
  // changes nothing.
  auto it = std::lower_bound(oids_.begin(), oids_.end(), oid);
  if (it == oids_.end() || *it != oid) oids_.insert(it, oid);
}

std::shared_ptr<IdEnumerator> SelectionSet::Enumerator() const {
  // Sorting a copy leaves the set's own order alone, and later additions or removals do not
  // disturb the enumerator.
  std::vector<int32_t> ids = oids_;
  std::sort(ids.begin(), ids.end());
  return std::make_shared<IdEnumerator>(std::move(ids));
}

void SelectionSet::Refresh() { RecordCall(ClassName(), "Refresh"); }

void SelectionSet::RemoveList(const std::vector<int32_t>& oids) {
  std::erase_if(oids_, [&](int32_t id) { return std::find(oids.begin(), oids.end(), id) != oids.end(); });
}

namespace {
// Passes on only those rows of another stream whose OID is in the list, in the order that stream
// gives them.
class SelectedStream : public RowStream {
 public:
  SelectedStream(std::unique_ptr<RowStream> inner, std::vector<int32_t> oids)
      : inner_(std::move(inner)), oids_(std::move(oids)) {
    // binary_search in Next depends on this order.
    std::sort(oids_.begin(), oids_.end());
  }
  std::shared_ptr<Row> Next() override {
    while (auto row = inner_->Next())
      if (std::binary_search(oids_.begin(), oids_.end(), row->OID())) return row;
    return nullptr;
  }

 private:
  std::unique_ptr<RowStream> inner_;
  std::vector<int32_t> oids_;
};
}  // namespace

std::shared_ptr<RowCursor> SelectionSet::Search(const QueryFilter* filter, bool) {
  if (!table_) throw Error(err::ObjectNotSet, ClassName());
  // The stream takes its own copy of oids_, so changing the set does not affect a cursor already
  // open. The filter applies first, then the set.
  return std::make_shared<RowCursor>(table_, std::make_unique<SelectedStream>(table_->OpenStream(filter), oids_),
                                     RowCursor::Mode::Search);
}

}  // namespace host
