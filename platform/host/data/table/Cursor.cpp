/*
 * Walks a table's rows through a stream and passes changes on to the table, which does the
 * writing. The mode given at construction decides which of the update, delete and insert calls are
 * accepted. The last row read is kept as the target of a delete, and writes are committed by a
 * flush or when the cursor is destroyed.
 */
#include "platform/host/data/table/Cursor.h"

#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"

namespace host {

RowCursor::RowCursor(std::shared_ptr<host::Table> table, std::unique_ptr<RowStream> stream, Mode mode)
    : table_(std::move(table)), stream_(std::move(stream)), mode_(mode) {}

RowCursor::~RowCursor() {
  if (mode_ == Mode::Search || !table_) return;
  // An exception must not leave a destructor, so a failed commit is lost here; a caller who needs
  // to know calls Flush first.
  try {
    table_->CommitWrites();
  } catch (...) {
  }
}

void RowCursor::RequireMode(Mode mode, const char* call) const {
  if (mode_ != mode)
    throw Error(err::InvalidArgument, ClassName(), std::string(call) + " is not available on this cursor");
}

std::shared_ptr<Row> RowCursor::NextRow() {
  // Once ended, the stream is not asked again. A cursor without a stream reads as empty.
  if (ended_ || !stream_) return nullptr;
  current_ = stream_->Next();
  if (!current_) ended_ = true;
  return current_;
}

std::shared_ptr<Feature> RowCursor::NextFeature() {
  auto row = NextRow();
  if (!row) return nullptr;
  auto feature = std::dynamic_pointer_cast<Feature>(row);
  // The cursor has already moved on to this row when the error is raised.
  if (!feature) throw Error(err::InterfaceNotSupported, row->ClassName());
  return feature;
}

void RowCursor::UpdateRow(const std::shared_ptr<Row>& row) {
  RequireMode(Mode::Update, "UpdateRow");
  if (!row) throw Error(err::ObjectNotSet, ClassName());
  table_->UpdateRowValues(*row);
}

void RowCursor::DeleteRow() {
  RequireMode(Mode::Update, "DeleteRow");
  if (!current_) throw Error(err::InvalidArgument, ClassName(), "No current row to delete");
  table_->DeleteRowById(current_->OID());
  // A second delete without another read is then an error instead of a repeat on the same OID.
  current_.reset();
}

int32_t RowCursor::InsertRow(const std::shared_ptr<Row>& buffer) {
  RequireMode(Mode::Insert, "InsertRow");
  if (!buffer) throw Error(err::ObjectNotSet, ClassName());
  int64_t oid = table_->InsertRowValues(*buffer);
  // The buffer stays a buffer: it can be filled and inserted again.
  buffer->SetOID(-1);
  return static_cast<int32_t>(oid);
}

void RowCursor::Flush() { table_->CommitWrites(); }

std::shared_ptr<host::Fields> RowCursor::Fields() const { return table_->Fields(); }

int32_t RowCursor::FindField(const std::string& name) const { return table_->FindField(name); }

}  // namespace host
