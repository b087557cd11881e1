#pragma once
// Selecting features by a box drawn on the map: the features of a layer
// whose shapes (not only their envelopes) meet the box, the box carried
// into the layer's own spatial reference first.

#include <cstdint>
#include <vector>

#include "platform/screen/MapProjection.h"

namespace host {
class FeatureLayer;
class Map;
}  // namespace host

namespace screen {

// The object IDs, ascending; empty when none meets the box or the box does
// not carry into the layer's reference.
std::vector<int32_t> FeaturesInBox(const host::FeatureLayer& layer, const host::Map& map, const Box& box);

}  // namespace screen
