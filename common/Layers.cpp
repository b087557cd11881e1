/*
 * Lists a map's layers and tables by a kind mask, and builds on that list the band entries a
 * raster dialog shows. Each valid layer is tried as a feature layer first and then as a raster
 * layer, and one that is neither is passed over. The list function reports its own errors and
 * returns what it has, while the band function has no handler, so host errors raised there reach
 * its caller.
 */
#include "common/Layers.h"

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"

namespace quarnel {

namespace {

bool SelectsFeatureLayer(int32_t mask, int32_t shapeType) {
  if (mask & kLayerFeature) return true;
  switch (shapeType) {
    case host::geometry_type::Polygon:
      return (mask & kLayerPolygon) != 0;
    case host::geometry_type::Polyline:
      return (mask & kLayerPolyline) != 0;
    case host::geometry_type::Point:
      return (mask & kLayerPoint) != 0;
    case host::geometry_type::Multipoint:
      return (mask & kLayerMultipoint) != 0;
    default:
      return false;  // multipatches and other shapes only under kLayerFeature
  }
}

}  // namespace

std::shared_ptr<host::VariantArray> ReturnLayersByType(const std::shared_ptr<host::Map>& map, int32_t mask) {
  auto list = host::VariantArray::Create();
  try {
    if (!map) RaiseError(host::err::ObjectNotSet, os::StandardDescription(host::err::ObjectNotSet));
    if (map->LayerCount() > 0) {
      for (const auto& layer : map->Layers(true)) {
        if (!layer->Valid()) continue;
        if (auto featureLayer = host::TryQuery<host::FeatureLayer>(layer)) {
          if (SelectsFeatureLayer(mask, featureLayer->ShapeType())) list->Add(host::Variant(layer));
        } else if (host::TryQuery<host::RasterLayer>(layer)) {
          if (mask & kLayerRaster) list->Add(host::Variant(layer));
        }
      }
    }
    // Tables follow the layers, so a failure while walking the layers leaves them out as well.
    if ((mask & kLayerTable) && map->StandaloneTableCount() >= 1) {
      for (int32_t i = 0; i < map->StandaloneTableCount(); ++i) list->Add(host::Variant(map->StandaloneTable(i)));
    }
  } catch (...) {
    HandleProcedureError(true, "ReturnLayersByType", kGeneralOperationsModule);
  }
  return list;
}

std::vector<RasterBandEntry> ReturnRasterBandEntries(const std::shared_ptr<host::MapDocument>& document,
                                                     int32_t& preselected) {
  std::string selectedName;
  // The name stays empty when the selected item is no raster layer.
  if (auto layer = host::TryQuery<host::RasterLayer>(document->SelectedItem())) selectedName = layer->Name();
  std::vector<RasterBandEntry> entries;
  preselected = 0;
  // A missing focus map is reported inside this call and yields an empty list, so there are no
  // entries and preselected stays 0.
  auto layers = ReturnLayersByType(document->FocusMap(), kLayerRaster);
  for (int32_t i = 0; layers && i < layers->Count(); ++i) {
    auto layer = host::TryQuery<host::RasterLayer>(layers->Element(i).Object());
    if (!layer || !layer->Valid()) continue;
    auto raster = layer->Raster();
    const int32_t bands = raster->BandCount();
    for (int32_t j = 0; j < bands; ++j) {
      entries.push_back(
          {bands == 1 ? layer->Name() : layer->Name() + " [Band " + std::to_string(j + 1) + "]", raster->Item(j)});
      // Each match overwrites the one before: after a single one-band layer, a selected layer of
      // three bands fills entries 1 to 3 and preselected ends at 3.
      if (layer->Name() == selectedName) preselected = static_cast<int32_t>(entries.size()) - 1;
    }
  }
  return entries;
}

}  // namespace quarnel
