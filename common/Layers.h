#pragma once
// The one way the tool dialogs list the layers and tables of a map.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Map;
class MapDocument;
class RasterBand;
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

// One entry of a raster dialog's layer list: a band of a raster layer.
struct RasterBandEntry {
  std::string text;  // the layer's name; "name [Band k]" (k from 1) for a layer of several bands
  std::shared_ptr<host::RasterBand> band;
};

// Every band of the focus map's valid raster layers, in ReturnLayersByType
// order. `preselected` becomes the index of the last entry whose layer bears
// the name of the raster layer selected in the table of contents (names
// compared exactly), 0 when none does.
std::vector<RasterBandEntry> ReturnRasterBandEntries(const std::shared_ptr<host::MapDocument>& document,
                                                     int32_t& preselected);

}  // namespace quarnel
