#pragma once
// Variable records as the variables step makes them, for the tests of the
// distances at points: a raster layer (or one of its bands) and a polygon
// layer with its value field.

#include <memory>
#include <string>

#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

// The whole raster, or band `band` (0-based) named as the step names it.
inline std::shared_ptr<MahalVariableRecord> RasterVariableOf(const std::shared_ptr<host::RasterLayer>& layer,
                                                             int band = -1) {
  auto record = std::make_shared<MahalVariableRecord>();
  record->Kind = kRasterVariable;
  auto raster = layer->Raster();
  record->Dataset = band < 0 ? std::static_pointer_cast<os::Object>(raster)
                             : std::static_pointer_cast<os::Object>(raster->Item(band));
  record->DisplayName = band < 0 ? layer->Name() : layer->Name() + " -- [Band " + std::to_string(band + 1) + "]";
  return record;
}

inline std::shared_ptr<MahalVariableRecord> PolygonVariableOf(const std::shared_ptr<host::FeatureLayer>& layer,
                                                              const std::string& field) {
  auto record = std::make_shared<MahalVariableRecord>();
  record->Kind = kPolygonVariable;
  record->Dataset = layer;
  record->DisplayName = layer->Name();
  record->FieldIndex = layer->FeatureClass()->FindField(field);
  record->Field = layer->FeatureClass()->Fields()->Field(record->FieldIndex);
  return record;
}

}  // namespace quarnel
