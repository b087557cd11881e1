#pragma once
// Row and feature cursors: search, update and insert, over any table kind.

#include <cstdint>
#include <memory>

#include "platform/host/Error.h"

namespace host {

class Table;
class Row;
class Feature;
class Fields;

// The rows a table hands to a cursor, in ascending OID order.
class RowStream {
 public:
  virtual ~RowStream() = default;
  virtual std::shared_ptr<Row> Next() = 0;
};

class RowCursor : public Object {
 public:
  enum class Mode { Search, Update, Insert };
  RowCursor(std::shared_ptr<host::Table> table, std::unique_ptr<RowStream> stream, Mode mode);
  ~RowCursor() override;
  std::string ClassName() const override { return "Cursor"; }

  // A new row object each time; null at the end (and after it).
  std::shared_ptr<Row> NextRow();
  void UpdateRow(const std::shared_ptr<Row>& row);
  void DeleteRow();                                       // the row last returned
  int32_t InsertRow(const std::shared_ptr<Row>& buffer);  // the new OID
  void Flush();
  std::shared_ptr<host::Fields> Fields() const;
  int32_t FindField(const std::string& name) const;

  // Feature names for the same calls.
  std::shared_ptr<Feature> NextFeature();
  void UpdateFeature(const std::shared_ptr<Row>& feature) { UpdateRow(feature); }
  void DeleteFeature() { DeleteRow(); }
  int32_t InsertFeature(const std::shared_ptr<Row>& buffer) { return InsertRow(buffer); }

 private:
  void RequireMode(Mode mode, const char* call) const;
  std::shared_ptr<host::Table> table_;
  std::unique_ptr<RowStream> stream_;
  Mode mode_;
  std::shared_ptr<Row> current_;
  bool ended_ = false;
};
using FeatureCursor = RowCursor;

}  // namespace host
