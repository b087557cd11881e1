/*
 * Describes a table's columns: a collection holds shared fields, and a geometry field can point to
 * a shared geometry definition. The setters store what they are given without checking it against
 * the other properties, so a type, length or scale that does not fit together is accepted. The
 * Edit names are aliases of the same classes, so whoever holds an object can change it.
 */
#pragma once
// Fields and field collections with the host's field type codes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"

namespace host {

class SpatialReference;

namespace field_type {
inline constexpr int32_t SmallInteger = 0;
inline constexpr int32_t Integer = 1;
inline constexpr int32_t Single = 2;
inline constexpr int32_t Double = 3;
inline constexpr int32_t String = 4;
inline constexpr int32_t Date = 5;
inline constexpr int32_t OID = 6;
inline constexpr int32_t Geometry = 7;
inline constexpr int32_t Blob = 8;
inline constexpr int32_t Raster = 9;
inline constexpr int32_t GUID = 10;
inline constexpr int32_t GlobalID = 11;
inline constexpr int32_t XML = 12;
}  // namespace field_type

// The geometry definition of a type-7 field.
class GeometryDef : public Object {
 public:
  std::string ClassName() const override { return "GeometryDef"; }
  int32_t GeometryType() const { return geometryType_; }
  void SetGeometryType(int32_t type) { geometryType_ = type; }
  bool HasZ() const { return hasZ_; }
  void SetHasZ(bool v) { hasZ_ = v; }
  bool HasM() const { return hasM_; }
  void SetHasM(bool v) { hasM_ = v; }
  // The method shares its name with the class, which it hides in this scope, so the type has to be
  // written with host::.
  std::shared_ptr<host::SpatialReference> SpatialReference() const { return sr_; }
  void SetSpatialReference(std::shared_ptr<host::SpatialReference> sr) { sr_ = std::move(sr); }
  // Stored and otherwise ignored: there is no spatial index grid here.
  int32_t GridCount() const { return static_cast<int32_t>(gridSizes_.size()); }
  // Resets every size to 0, including those already set, so the count has to be set before the
  // sizes. A negative count empties the list.
  void SetGridCount(int32_t n) { gridSizes_.assign(n > 0 ? n : 0, 0.0); }
  double GridSize(int32_t i) const;
  void SetGridSize(int32_t i, double size);
  int32_t AvgNumPoints() const { return avgNumPoints_; }
  void SetAvgNumPoints(int32_t n) { avgNumPoints_ = n; }

 private:
  int32_t geometryType_ = 0;
  bool hasZ_ = false;
  bool hasM_ = false;
  std::shared_ptr<host::SpatialReference> sr_;
  std::vector<double> gridSizes_;
  int32_t avgNumPoints_ = 0;
};
using GeometryDefEdit = GeometryDef;

// One column's definition. A new one is a nullable string of length 0 without a name.
class Field : public Object {
 public:
  std::string ClassName() const override { return "Field"; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The alias equals the name until one is set.
  const std::string& AliasName() const { return alias_.empty() ? name_ : alias_; }
  // An empty alias counts as unset, so AliasName then follows the name, later renames included.
  void SetAliasName(std::string alias) { alias_ = std::move(alias); }
  int32_t Type() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  int32_t Length() const { return length_; }
  void SetLength(int32_t length) { length_ = length; }
  int32_t Precision() const { return precision_; }
  void SetPrecision(int32_t precision) { precision_ = precision; }
  int32_t Scale() const { return scale_; }
  void SetScale(int32_t scale) { scale_ = scale; }
  bool IsNullable() const { return nullable_; }
  void SetIsNullable(bool v) { nullable_ = v; }
  // Hands out the stored pointer, so changes made through it show in this field; null until one is
  // set.
  std::shared_ptr<host::GeometryDef> GeometryDef() const { return geometryDef_; }
  void SetGeometryDef(std::shared_ptr<host::GeometryDef> def) { geometryDef_ = std::move(def); }
  // Copies the pointer to the geometry definition, not the definition itself: changing the grid or
  // spatial reference through the clone changes the original too. A caller who wants them apart
  // must give the clone a definition of its own.
  std::shared_ptr<Field> Clone() const { return std::make_shared<Field>(*this); }

 private:
  std::string name_;
  std::string alias_;
  int32_t type_ = field_type::String;
  int32_t length_ = 0;
  int32_t precision_ = 0;
  int32_t scale_ = 0;
  bool nullable_ = true;
  std::shared_ptr<host::GeometryDef> geometryDef_;
};
using FieldEdit = Field;

// An ordered list of fields, addressed by position. Removing one shifts the positions after it, so
// indexes from an earlier FindField may then be stale.
class Fields : public Object {
 public:
  std::string ClassName() const override { return "Fields"; }
  int32_t FieldCount() const { return static_cast<int32_t>(fields_.size()); }
  std::shared_ptr<host::Field> Field(int32_t i) const;  // error 9 out of range
  // ASCII case-insensitive; -1 when absent.
  int32_t FindField(const std::string& name) const;
  void AddField(std::shared_ptr<host::Field> field);
  // Drops field i (error 9 out of range); the later fields move up.
  void RemoveField(int32_t i);

 private:
  // Shared with callers: renaming a field obtained from here changes what FindField matches.
  // AddField keeps null out.
  std::vector<std::shared_ptr<host::Field>> fields_;
};
using FieldsEdit = Fields;

}  // namespace host
