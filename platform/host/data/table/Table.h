#pragma once
// Tables: OGR layers (dBASE, CSV, file geodatabase, memory, a feature class's
// attributes) and raster attribute tables share this face. Field 0 is always
// the synthetic OID field; feature classes add the shape as field 1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Variant.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/QueryFilter.h"

namespace host {

class Row;
class RowCursor;
class RowStream;
class SelectionSet;

class Table : public Dataset, public std::enable_shared_from_this<Table> {
 public:
  using Dataset::Dataset;
  std::string ClassName() const override { return "Table"; }

  std::shared_ptr<host::Fields> Fields() const { return fields_; }
  int32_t FindField(const std::string& name) const;
  const std::string& OIDFieldName() const;
  void AddField(const std::shared_ptr<Field>& field);
  void DeleteField(const std::shared_ptr<Field>& field);

  int32_t RowCount(const QueryFilter* filter) const;
  std::shared_ptr<RowCursor> Search(const QueryFilter* filter, bool recycling);
  std::shared_ptr<RowCursor> Update(const QueryFilter* filter, bool recycling);
  std::shared_ptr<RowCursor> Insert(bool useBuffering);
  std::shared_ptr<Row> CreateRowBuffer();
  std::shared_ptr<Row> CreateRow();          // a stored, empty row with its OID
  std::shared_ptr<Row> GetRow(int32_t oid);  // error 20001 when missing
  std::shared_ptr<SelectionSet> Select(const QueryFilter* filter);
  // Commits pending writes.
  void Flush();

  // --- for rows, cursors and selection sets --------------------------------
  // Number of synthetic fields before the attributes (1 for tables, 2 for
  // feature classes).
  virtual int32_t SyntheticFieldCount() const { return 1; }
  virtual std::unique_ptr<RowStream> OpenStream(const QueryFilter* filter) = 0;
  virtual std::shared_ptr<Row> ReadRow(int64_t oid) = 0;  // null when missing
  virtual int64_t InsertRowValues(Row& row) = 0;
  virtual void UpdateRowValues(Row& row) = 0;
  virtual void DeleteRowById(int64_t oid) = 0;
  virtual int64_t CountRows(const QueryFilter* filter) = 0;
  virtual void CommitWrites() = 0;
  // Checks and converts a value for attribute field `index` (of Fields()).
  virtual Variant CheckValue(int32_t index, const Variant& value) const;
  virtual std::shared_ptr<Row> NewRow(int64_t oid);

 protected:
  virtual void AddFieldImpl(const std::shared_ptr<Field>& field) = 0;
  virtual void DeleteFieldImpl(int32_t index);
  std::shared_ptr<host::Fields> fields_ = std::make_shared<host::Fields>();
};

// A set of object IDs of one table.
// The identifiers a selection set held when the enumerator was taken, in
// ascending order.
class IdEnumerator : public Object {
 public:
  explicit IdEnumerator(std::vector<int32_t> ids) : ids_(std::move(ids)) {}
  std::string ClassName() const override { return "IdEnumerator"; }
  void Reset() { next_ = 0; }
  // The next identifier; -1 after the last, and again on every later call.
  int32_t Next() { return next_ < ids_.size() ? ids_[next_++] : -1; }

 private:
  std::vector<int32_t> ids_;
  size_t next_ = 0;
};

class SelectionSet : public Object {
 public:
  SelectionSet(std::shared_ptr<host::Table> table, std::vector<int32_t> oids)
      : table_(std::move(table)), oids_(std::move(oids)) {}
  std::string ClassName() const override { return "SelectionSet"; }
  int32_t Count() const { return static_cast<int32_t>(oids_.size()); }
  const std::vector<int32_t>& IDs() const { return oids_; }
  void Add(int32_t oid);
  // The host's enumerator of the identifiers, reset to the first.
  std::shared_ptr<IdEnumerator> Enumerator() const;
  // The call after the last add (recorded; the set is always current).
  void Refresh();
  void RemoveList(const std::vector<int32_t>& oids);
  std::shared_ptr<host::Table> Target() const { return table_; }
  // The set's rows (filtered by `filter` when given), ascending OID.
  std::shared_ptr<RowCursor> Search(const QueryFilter* filter, bool recycling);

 private:
  std::shared_ptr<host::Table> table_;
  std::vector<int32_t> oids_;
};

}  // namespace host
