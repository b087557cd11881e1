#pragma once
// A file geodatabase feature dataset: a named group of feature classes.

#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/Dataset.h"

namespace host {

class FeatureClass;
class Fields;
class FeatureWorkspace;

class FeatureDataset : public Dataset, public Geodataset {
 public:
  using Dataset::Dataset;
  std::string ClassName() const override { return "FeatureDataset"; }
  host::Envelope Extent() const override;
  std::shared_ptr<host::SpatialReference> SpatialReference() const override;
  // The feature classes created in it.
  std::vector<std::string> ClassNames() const;
  // Creates a feature class in this dataset (its spatial reference applies
  // when the shape field gives none).
  std::shared_ptr<FeatureClass> CreateFeatureClass(const std::string& name, const std::shared_ptr<Fields>& fields,
                                                   const std::shared_ptr<Object>& clsid,
                                                   const std::shared_ptr<Object>& extClsid, int32_t featureType,
                                                   const std::string& shapeFieldName, const std::string& keyword);
};

}  // namespace host
