#pragma once
// Conversion between features and rasters.

#include <string>

#include "platform/host/analysis/AnalysisEnvironment.h"
#include "platform/host/data/table/QueryFilter.h"

namespace host {

class FeatureClass;
class PointCollection;
class RasterDataset;
class Workspace;

// A feature class (optionally filtered) with the field whose values burn.
class FeatureDescriptor : public Object {
 public:
  std::string ClassName() const override { return "FeatureDescriptor"; }
  void Create(const std::shared_ptr<Object>& featureClass, const QueryFilter* filter, const std::string& fieldName);
  const std::shared_ptr<FeatureClass>& Features() const { return features_; }
  const std::string& FieldName() const { return field_; }
  const std::string& WhereClause() const { return where_; }
  bool HasFilter() const { return hasFilter_; }

 private:
  std::shared_ptr<FeatureClass> features_;
  std::string field_;
  std::string where_;
  bool hasFilter_ = false;
};

class RasterConversionOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "RasterConversionOperator"; }
  // A permanent raster of the descriptor's field: Int32 for integer fields
  // (types 0, 1), Float32 for real ones (2, 3), error 5 otherwise. A polygon
  // covers the cells whose centre it contains; overlaps go to the highest
  // object ID; cells without a feature or with a Null value are NoData.
  // Cell size: the environment's, else min(extent width, height) / 250;
  // extent: the environment's, else the features'; snapped when set.
  std::shared_ptr<RasterDataset> ToRasterDataset(const FeatureDescriptor& descriptor, const std::string& formatKey,
                                                 const std::shared_ptr<Workspace>& workspace, const std::string& name);

  // One polygon per 4-connected region of equal value of an integer raster
  // (a float raster → error 5), along cell edges, with holes; NoData cells
  // give none. Fields "ID" (1, 2, ...) and "GRIDCODE" (the region's value).
  // A folder gets a shapefile; geodatabases and in-memory workspaces a
  // feature class. An existing name → error 20002 and nothing is written.
  // simplify is accepted and ignored.
  std::shared_ptr<FeatureClass> ToFeatureClass(const std::shared_ptr<Object>& geodataset,
                                               const std::shared_ptr<Workspace>& workspace, const std::string& name,
                                               bool simplify);
  // One point per valid cell at its centre, in row-major order, with fields
  // "POINTID" (1, 2, ...) and "GRID_CODE" (the cell's value as a double).
  std::shared_ptr<FeatureClass> ToPointFeatureClass(const std::shared_ptr<Object>& geodataset,
                                                    const std::shared_ptr<Workspace>& workspace,
                                                    const std::string& name);
  // The same points alone, as one point collection: what a search of that
  // feature class would hand out, without a feature per cell.
  std::shared_ptr<PointCollection> ToPointCollection(const std::shared_ptr<Object>& geodataset);

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }
};

}  // namespace host
