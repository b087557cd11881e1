#pragma once
// The land-facet raster made readable on the map: every class labelled in
// the attribute table's "Dova_Zezar" field and drawn in its own colour.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace host {
class MapDocument;
class RasterDataset;
class StatusBar;
}  // namespace host

namespace quarnel {

struct LandFacetState;

// The colour of class `value` among classes 1 to `largest` (the largest
// class value in the raster): fixed palettes for up to five classes, else
// a ramp from blue to red in steps of 145/n, -70/n and -142/n (halves to
// even), each channel held to 0..255.
std::array<int32_t, 3> LandFacetColor(int32_t value, int32_t largest);

// Says "Updating Land Facet Table..." on the status bar, labels the classes
// and adds the class layer named `name` to the map; a raster without
// attribute table gets a stretched layer instead. A raster without
// classified cells gets a class layer without classes.
void AddLandFacetLayer(const std::shared_ptr<host::MapDocument>& document, host::StatusBar& statusBar,
                       const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                       LandFacetState& state);

}  // namespace quarnel
