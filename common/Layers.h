#pragma once
// The one way the tool dialogs list the layers and tables of a map.

#include <cstdint>
#include <memory>

namespace host {
class Map;
class VariantArray;
}  // namespace host

namespace quarnel {

// Layer-kind mask bits.
inline constexpr int32_t kLayerFeature = 1;  // every feature layer, whatever its geometry
inline constexpr int32_t kLayerRaster = 2;
inline constexpr int32_t kLayerTable = 4;  // the map's standalone tables
inline constexpr int32_t kLayerPoint = 8;
inline constexpr int32_t kLayerPolyline = 16;
inline constexpr int32_t kLayerPolygon = 32;
inline constexpr int32_t kLayerMultipoint = 64;
inline constexpr int32_t kLayerTin = 128;            // no such layers on this platform
inline constexpr int32_t kLayerRasterCatalog = 256;  // no such layers on this platform

// A new list of the map's valid layers of the kinds in mask, in the map's
// order with the members of group layers (never the group itself), each at
// most once; then, for kLayerTable, every standalone table of the map. On an
// error (reported) the list as far as it was filled.
std::shared_ptr<host::VariantArray> ReturnLayersByType(const std::shared_ptr<host::Map>& map, int32_t mask);

}  // namespace quarnel
