#pragma once
// The point-layer list of a statistics source step and the choice under it
// between all the layer's points and only its selected ones: both wizards'
// first steps offer the same list and the same counts.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"

namespace host {
class FeatureLayer;
class Map;
}  // namespace host

namespace quarnel {

struct PointSourceControls {
  forms::ListBox& layers;
  forms::OptionButton& useAll;
  forms::Label& all;
  forms::OptionButton& useSelected;
  forms::Label& selected;
};

// Lists the map's point layers, nothing chosen and the all/selected choice
// disabled until a layer is; returns the layers in list order.
std::vector<std::shared_ptr<host::FeatureLayer>> FillPointSourceList(const std::shared_ptr<host::Map>& map,
                                                                     const PointSourceControls& controls);

struct PointCounts {
  int32_t all = 0;
  int32_t selected = 0;
};

// Counts the chosen layer's points and its selection and shows them; the
// selected points are preselected when there are any.
PointCounts ShowPointCounts(host::FeatureLayer& layer, const PointSourceControls& controls);

}  // namespace quarnel
