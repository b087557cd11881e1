/*
 * Drives the dialog controls for choosing a point layer and whether to use all its points or the
 * selected ones. FillPointSourceList comes first and leaves the options disabled; ShowPointCounts
 * then enables them for a chosen layer and returns its counts.
 */
#include "tools/mahalanobis/shared/PointSourceChoice.h"

#include <initializer_list>
#include <string>

#include "common/Layers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

std::string PointSourceCounted(int32_t n) { return os::FormatNumber(n, "#,##0"); }

}  // namespace

// The returned layers stand in list order, so list index k is element k, although its label shows
// k + 1. With no point layers the list is left empty and the other controls keep their state.
std::vector<std::shared_ptr<host::FeatureLayer>> FillPointSourceList(const std::shared_ptr<host::Map>& map,
                                                                     const PointSourceControls& controls) {
  std::vector<std::shared_ptr<host::FeatureLayer>> layers;
  controls.layers.Clear();
  const auto found = ReturnLayersByType(map, kLayerPoint);
  for (const host::Variant& element : found->Elements()) layers.push_back(element.As<host::FeatureLayer>());
  if (layers.empty()) return layers;
  for (size_t k = 0; k < layers.size(); ++k) controls.layers.AddItem(std::to_string(k + 1) + "]  " + layers[k]->Name());
  // Starts with no row chosen, which matches the disabled options and the "No Layer Selected"
  // captions.
  controls.layers.SetListIndex(-1);
  for (forms::Control* control : std::initializer_list<forms::Control*>{&controls.all, &controls.selected,
                                                                        &controls.useAll, &controls.useSelected})
    control->SetEnabled(false);
  controls.useAll.SetValue(true);
  controls.all.SetCaption("n = [No Layer Selected]");
  controls.selected.SetCaption("n = [No Layer Selected]");
  return layers;
}

PointCounts ShowPointCounts(host::FeatureLayer& layer, const PointSourceControls& controls) {
  PointCounts counts;
  // A layer without a feature class counts as 0 points.
  counts.all = layer.FeatureClass() ? layer.FeatureClass()->FeatureCount(nullptr) : 0;
  const auto selection = layer.Selection()->SelectionSet();
  counts.selected = selection ? selection->Count() : 0;
  const bool some = counts.selected != 0;
  // With nothing selected the choice moves to all points before the other option is disabled, so a
  // disabled option never stays chosen.
  if (!some) controls.useAll.SetValue(true);
  controls.useAll.SetEnabled(true);
  controls.all.SetEnabled(true);
  controls.useSelected.SetEnabled(some);
  // Any selection makes the selected points the choice on each call, replacing what was set
  // before. With 12 of 1340 points selected the caption reads "n = 12 of 1,340 points".
  if (some) controls.useSelected.SetValue(true);
  controls.selected.SetEnabled(some);
  controls.all.SetCaption("n = " + PointSourceCounted(counts.all) + " points");
  controls.selected.SetCaption("n = " + PointSourceCounted(counts.selected) + " of " + PointSourceCounted(counts.all) +
                               " points");
  return counts;
}

}  // namespace quarnel
