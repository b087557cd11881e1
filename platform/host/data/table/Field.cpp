/*
 * Holds the index checks and list changes of the geometry definition and the field collection.
 * Reads outside the range raise an error, while setting a grid size past the end grows the list.
 */
#include "platform/host/data/table/Field.h"

#include "platform/host/data/GdalSupport.h"

namespace host {

double GeometryDef::GridSize(int32_t i) const {
  if (i < 0 || i >= GridCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return gridSizes_[i];
}

void GeometryDef::SetGridSize(int32_t i, double size) {
  if (i < 0) throw Error(err::SubscriptOutOfRange, ClassName());
  // With one size stored, setting index 3 makes four entries, and 1 and 2 read as 0.
  if (i >= GridCount()) gridSizes_.resize(i + 1, 0.0);
  gridSizes_[i] = size;
}

std::shared_ptr<host::Field> Fields::Field(int32_t i) const {
  if (i < 0 || i >= FieldCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return fields_[i];
}

int32_t Fields::FindField(const std::string& name) const {
  // AddField accepts duplicate names; the first match wins.
  for (size_t i = 0; i < fields_.size(); ++i)
    if (IEquals(fields_[i]->Name(), name)) return static_cast<int32_t>(i);
  return -1;
}

void Fields::AddField(std::shared_ptr<host::Field> field) {
  // FindField dereferences each entry unchecked, so null must be kept out here.
  if (!field) throw Error(err::ObjectNotSet, ClassName());
  fields_.push_back(std::move(field));
}

void Fields::RemoveField(int32_t i) {
  // Called for its range check alone, since erasing outside the vector is undefined.
  Field(i);
  fields_.erase(fields_.begin() + i);
}

}  // namespace host
