#pragma once
// The field list of a new feature class: a "Shape" field of one geometry
// type and spatial reference (null: none).

#include <memory>

#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/table/Field.h"

namespace host_data_tests {

inline std::shared_ptr<host::Fields> ShapeFields(int32_t geometryType,
                                                 const std::shared_ptr<host::SpatialReference>& sr) {
  auto fields = std::make_shared<host::Fields>();
  auto shape = std::make_shared<host::Field>();
  shape->SetName("Shape");
  shape->SetType(host::field_type::Geometry);
  auto def = std::make_shared<host::GeometryDef>();
  def->SetGeometryType(geometryType);
  def->SetSpatialReference(sr);
  shape->SetGeometryDef(def);
  fields->AddField(shape);
  return fields;
}

}  // namespace host_data_tests
