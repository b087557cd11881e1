#pragma once
// Extraction of the cells whose attribute-table row a query selects.

#include <optional>
#include <string>

#include "platform/host/analysis/AnalysisEnvironment.h"
#include "platform/host/data/table/QueryFilter.h"

namespace host {

// A raster with a selection on its attribute table: a where clause over
// one field, or a direct comparison of the field with a value.
class RasterDescriptor : public Object {
 public:
  std::string ClassName() const override { return "RasterDescriptor"; }
  // where: comparisons <field> = <literal> (field "f", [f] or bare; a number
  // or a single-quoted text) combined with AND, OR and parentheses.
  void Create(const std::shared_ptr<Object>& raster, const QueryFilter& where, const std::string& fieldName);
  void CreateByValue(const std::shared_ptr<Object>& raster, const std::string& fieldName, const Variant& value);

  const std::shared_ptr<Object>& Raster() const { return raster_; }
  const std::string& FieldName() const { return field_; }
  const std::string& WhereClause() const { return where_; }
  const std::optional<Variant>& Value() const { return value_; }

 private:
  std::shared_ptr<Object> raster_;
  std::string field_;
  std::string where_;
  std::optional<Variant> value_;
};

class ExtractionOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "ExtractionOperator"; }
  // Cells whose value belongs to a selected row keep it, all others are
  // NoData; the input's pixel type. No attribute table → error 20001; a
  // query outside the subset → error 5 "Unsupported attribute query".
  std::shared_ptr<Raster> Attribute(const RasterDescriptor& descriptor);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
