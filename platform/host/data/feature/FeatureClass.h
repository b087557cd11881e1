/*
 * Gives a table a shape type and shape field, and offers its rows as features through typed
 * counterparts of the row calls.
 */
#pragma once
// Feature classes: OGR layers with one geometry column.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/data/Geometry.h"
#include "platform/host/data/table/Table.h"

namespace host {

class Feature;
class FeatureDataset;

class FeatureClass : public Table, public Geodataset {
 public:
  using Table::Table;
  std::string ClassName() const override { return "FeatureClass"; }

  virtual int32_t ShapeType() const = 0;
  virtual const std::string& ShapeFieldName() const = 0;
  int32_t FeatureType() const { return 1; }
  int32_t FeatureCount(const QueryFilter* filter) { return RowCount(filter); }
  std::shared_ptr<Feature> CreateFeature();
  std::shared_ptr<Feature> CreateFeatureBuffer();
  std::shared_ptr<Feature> GetFeature(int32_t oid);
  // Null means the class belongs to no feature dataset.
  virtual std::shared_ptr<host::FeatureDataset> FeatureDataset() const { return nullptr; }

  // NewRow subtracts this from the field count, so an override must match the number of fields
  // without a stored value.
  int32_t SyntheticFieldCount() const override { return 2; }
  std::shared_ptr<Row> NewRow(int64_t oid) override;
};

}  // namespace host
