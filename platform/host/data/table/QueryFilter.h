#pragma once
// Attribute and spatial filters for cursors, counts and selections.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Geometry;

class QueryFilter : public Object {
 public:
  std::string ClassName() const override { return "QueryFilter"; }
  const std::string& WhereClause() const { return where_; }
  void SetWhereClause(std::string where) { where_ = std::move(where); }
  const std::string& SubFields() const { return subFields_; }
  void SetSubFields(std::string subFields) { subFields_ = std::move(subFields); }
  // A search that reads rows longer than this is stopped (error 5); 0, the
  // default, sets no limit.
  int32_t TimeLimitSeconds() const { return timeLimitSeconds_; }
  void SetTimeLimitSeconds(int32_t seconds) { timeLimitSeconds_ = seconds; }

 private:
  std::string where_;
  std::string subFields_ = "*";
  int32_t timeLimitSeconds_ = 0;
};

namespace spatial_rel {
inline constexpr int32_t Intersects = 1;
}

class SpatialFilter : public QueryFilter {
 public:
  std::string ClassName() const override { return "SpatialFilter"; }
  std::shared_ptr<host::Geometry> Geometry() const { return geometry_; }
  void SetGeometry(std::shared_ptr<host::Geometry> geometry) { geometry_ = std::move(geometry); }
  int32_t SpatialRel() const { return spatialRel_; }
  void SetSpatialRel(int32_t rel) { spatialRel_ = rel; }
  const std::string& GeometryField() const { return geometryField_; }
  void SetGeometryField(std::string name) { geometryField_ = std::move(name); }

 private:
  std::shared_ptr<host::Geometry> geometry_;
  int32_t spatialRel_ = spatial_rel::Intersects;
  std::string geometryField_;
};

// The OGR attribute filter for a where clause: [name] becomes "name".
std::string TranslateWhereClause(const std::string& where);

}  // namespace host
