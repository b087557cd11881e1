#pragma once
// Rows and features: a table's values by field index. Index 0 is the OID;
// a feature's index 1 is its shape.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/Variant.h"

namespace host {

class Table;
class Fields;
class Geometry;
class Envelope;

class Row : public Object {
 public:
  // A row of `table` with every attribute Null; oid < 0 until stored.
  Row(std::shared_ptr<host::Table> table, int64_t oid);
  std::string ClassName() const override { return "Row"; }

  // Null for a null field; I2 for short, I4 for long, R8 for single/double,
  // BSTR for text, GUIDs and dates (ISO-8601), I4 OID at 0, the shape at 1.
  Variant Value(int32_t index) const;
  // Converts the value to the field's type; a value that does not fit the
  // field's width raises error 20004; field 0 cannot be set (error 5).
  void SetValue(int32_t index, const Variant& value);
  int32_t OID() const { return static_cast<int32_t>(oid_); }
  bool HasOID() const { return oid_ >= 0; }
  // Writes the row back (a new row is inserted).
  void Store();
  void Delete();
  std::shared_ptr<host::Fields> Fields() const;
  std::shared_ptr<host::Table> Table() const { return table_; }

  // Raw access for the table implementations.
  std::vector<Variant>& Values() { return values_; }
  void SetOID(int64_t oid) { oid_ = oid; }

 protected:
  std::shared_ptr<host::Table> table_;
  int64_t oid_;
  std::vector<Variant> values_;  // attribute fields after the synthetic ones
  friend class Table;
};
using RowBuffer = Row;

class Feature : public Row {
 public:
  using Row::Row;
  std::string ClassName() const override { return "Feature"; }
  std::shared_ptr<Geometry> Shape() const;  // a copy; null when the feature has none
  std::shared_ptr<Geometry> ShapeCopy() const { return Shape(); }
  void SetShape(const std::shared_ptr<Geometry>& shape);  // stores a copy
  host::Envelope Extent() const;

  const std::shared_ptr<Geometry>& RawShape() const { return shape_; }
  void SetRawShape(std::shared_ptr<Geometry> shape) {
    shape_ = std::move(shape);
    shapeAsStored_ = false;
  }
  // The shape as its table read it: an update then leaves the stored
  // geometry alone, whatever the shape object cannot hold (Z, M, curves).
  void SetStoredShape(std::shared_ptr<Geometry> shape) {
    shape_ = std::move(shape);
    shapeAsStored_ = true;
  }
  bool ShapeAsStored() const { return shapeAsStored_; }

 private:
  std::shared_ptr<Geometry> shape_;
  bool shapeAsStored_ = false;
};
using FeatureBuffer = Feature;

}  // namespace host
