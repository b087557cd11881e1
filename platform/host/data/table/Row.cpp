/*
 * Maps field indexes to a row's own storage and passes writes on to its table. Index 0 reads oid_,
 * a feature's shape comes from the Feature subclass, and the remaining indexes are shifted down
 * into values_. Setting a value changes only the row in memory; Store or Delete carries the change
 * to the table.
 */
#include "platform/host/data/table/Row.h"

#include "platform/host/data/Geometry.h"
#include "platform/host/data/table/Table.h"

namespace host {

Row::Row(std::shared_ptr<host::Table> table, int64_t oid) : table_(std::move(table)), oid_(oid) {}

Variant Row::Value(int32_t index) const {
  int32_t synthetic = table_ ? table_->SyntheticFieldCount() : 1;
  // Without a table the row counts as one OID field plus whatever values_ holds.
  int32_t count = table_ ? table_->Fields()->FieldCount() : static_cast<int32_t>(values_.size()) + 1;
  if (index < 0 || index >= count) throw Error(err::SubscriptOutOfRange, ClassName());
  if (index == 0) return oid_ >= 0 ? Variant(static_cast<int32_t>(oid_)) : Variant::Null();
  if (index < synthetic) {
    auto* feature = dynamic_cast<const Feature*>(this);
    auto shape = feature ? feature->Shape() : nullptr;
    return shape ? Variant(std::shared_ptr<os::Object>(shape)) : Variant::Null();
  }
  // With two synthetic fields, index 5 reads values_[3]; a slot not filled yet reads as Null.
  size_t a = static_cast<size_t>(index - synthetic);
  return a < values_.size() ? values_[a] : Variant::Null();
}

void Row::SetValue(int32_t index, const Variant& value) {
  if (!table_) throw Error(err::ObjectNotSet, ClassName());
  int32_t synthetic = table_->SyntheticFieldCount();
  if (index >= 1 && index < synthetic) {
    auto* feature = dynamic_cast<Feature*>(this);
    if (!feature) throw Error(err::InvalidArgument, ClassName());
    if (value.IsNull() || value.IsEmpty()) {
      feature->SetShape(nullptr);
    } else {
      feature->SetShape(value.As<Geometry>());
    }
    return;
  }
  // CheckValue throws for index 0 and indexes out of range, so the subtraction below cannot go
  // negative.
  Variant v = table_->CheckValue(index, value);
  size_t a = static_cast<size_t>(index - synthetic);
  if (values_.size() <= a) values_.resize(a + 1, Variant::Null());
  values_[a] = std::move(v);
}

void Row::Store() {
  if (!table_) throw Error(err::ObjectNotSet, ClassName());
  // OID 0 counts as stored. An insert keeps the new OID, so the next Store updates that row.
  if (oid_ >= 0)
    table_->UpdateRowValues(*this);
  else
    oid_ = table_->InsertRowValues(*this);
}

void Row::Delete() {
  if (!table_) throw Error(err::ObjectNotSet, ClassName());
  if (oid_ < 0) throw Error(err::InvalidArgument, ClassName(), "The row was never stored");
  table_->DeleteRowById(oid_);
}

std::shared_ptr<host::Fields> Row::Fields() const { return table_ ? table_->Fields() : nullptr; }

std::shared_ptr<Geometry> Feature::Shape() const { return shape_ ? shape_->Clone() : nullptr; }

void Feature::SetShape(const std::shared_ptr<Geometry>& shape) {
  shape_ = shape ? shape->Clone() : nullptr;
  // A shape set here must be written by the next update, even if it equals the stored one.
  shapeAsStored_ = false;
}

host::Envelope Feature::Extent() const { return shape_ ? shape_->Envelope() : host::Envelope(); }

}  // namespace host
