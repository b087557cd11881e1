#include "platform/host/app/Map.h"

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"

namespace host {

namespace {

// Whether `old` shows data that `added` shows anew: the same data, removed
// since `old` opened them (or never opened), then written again. Groups
// have no data of their own.
bool ShowsReplacedData(const Layer& old, const Layer& added) {
  if (old.ClassName() != added.ClassName()) return false;
  const std::string path = added.DataPath();
  if (path.empty() || !added.Source() || !old.Source() || old.Source()->band != added.Source()->band) return false;
  if (old.Valid()) return old.DataPath() == path && old.DataRemoved();
  return CanonicalPath(old.Source()->workspace) == CanonicalPath(added.Source()->workspace) &&
         old.Source()->dataset == added.Source()->dataset;
}

void Collect(const std::vector<std::shared_ptr<Layer>>& layers, std::vector<std::shared_ptr<Layer>>& out) {
  for (const auto& layer : layers) {
    out.push_back(layer);
    if (auto group = TryQuery<GroupLayer>(layer)) Collect(group->Layers(), out);
  }
}
}  // namespace

std::shared_ptr<Layer> Map::Layer(int32_t index) const {
  if (index < 0 || index >= LayerCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return layers_[static_cast<size_t>(index)];
}

std::vector<std::shared_ptr<Layer>> Map::Layers(bool recursive) const {
  if (!recursive) return layers_;
  std::vector<std::shared_ptr<host::Layer>> out;
  Collect(layers_, out);
  return out;
}

void Map::AddLayer(std::shared_ptr<host::Layer> layer) {
  if (!layer) throw Error(err::ObjectNotSet, ClassName());
  // A run that replaced its output adds a layer on the new data: the layer
  // that showed the old ones goes, so the map does not hold a stale layer
  // beside the new one under one name.
  for (const auto& old : Layers(true))
    if (old != layer && ShowsReplacedData(*old, *layer)) DeleteLayer(old);
  layers_.insert(layers_.begin(), std::move(layer));
}

void Map::AppendLayer(std::shared_ptr<host::Layer> layer) {
  if (!layer) throw Error(err::ObjectNotSet, ClassName());
  layers_.push_back(std::move(layer));
}

void Map::DeleteLayer(const std::shared_ptr<host::Layer>& layer) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if (*it == layer) {
      layers_.erase(it);
      return;
    }
    if (auto group = TryQuery<GroupLayer>(*it); group && group->Remove(layer)) return;
  }
}

void Map::RefreshValidity() {
  for (auto& layer : layers_) layer->RefreshValidity();
  for (auto& table : tables_)
    if (table->Source()) table->CreateFromSource(*table->Source());
}

std::shared_ptr<StandaloneTable> Map::StandaloneTable(int32_t index) const {
  if (index < 0 || index >= StandaloneTableCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return tables_[static_cast<size_t>(index)];
}

void Map::AddStandaloneTable(std::shared_ptr<host::StandaloneTable> table) {
  if (!table) throw Error(err::ObjectNotSet, ClassName());
  tables_.push_back(std::move(table));
}

std::shared_ptr<SpatialReference> Map::SpatialReference() const {
  for (const auto& layer : Layers(true)) {
    if (!layer->Valid()) continue;
    if (auto raster = TryQuery<RasterLayer>(layer); raster && raster->Raster())
      return raster->Raster()->SpatialReference();
    if (auto feature = TryQuery<FeatureLayer>(layer); feature && feature->FeatureClass())
      return feature->FeatureClass()->SpatialReference();
  }
  return nullptr;
}

Envelope Map::Extent() const {
  Envelope result;
  bool any = false;
  for (const auto& layer : layers_) {
    double a, b, c, d;
    if (!layer->ExtentOf(a, b, c, d)) continue;
    Envelope e(a, b, c, d);
    if (!any) {
      result = e;
      any = true;
    } else {
      result.Union(e);
    }
  }
  return result;
}

}  // namespace host
