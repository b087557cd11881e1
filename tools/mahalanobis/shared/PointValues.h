#pragma once
// The sampling step of the distances-at-points computation: the points of
// one point layer and every variable's value at them, each variable read in
// its own spatial reference (the points are projected to the layers, never
// the layers to the points).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class Application;
class PointCollection;
class SpatialReference;
}  // namespace host

namespace quarnel {

class clsExtension;
struct MahalProgress;

struct PointValuesRequest {
  std::shared_ptr<PointSourceRecord> Points;
  MahalVariableList Variables;  // the records, rewritten in place
};

// The points' object identifiers and locations, in one order: index i of
// either is index i of every variable's PointValues.
struct PointSetRecord {
  std::vector<int32_t> Oids;
  std::shared_ptr<host::PointCollection> Points;  // in the point layer's spatial reference
};

struct PointValuesResult {
  PointSetRecord PointSet;
  MahalVariableList Variables;
  std::shared_ptr<host::SpatialReference> SpatialReference;  // of the point layer
};

// Steps "Identifying Source Data Projection..." and "Setting Input Data
// Projection..." (StepCounter + 2), one inner-bar step per variable, the
// cancel check before each while a meter runs. nullopt after a stop
// (progress.Stopped, CancelNote); errors go on to the caller.
std::optional<PointValuesResult> UnifyProjectionsPointsToLayers(const PointValuesRequest& request,
                                                                const std::shared_ptr<host::Application>& application,
                                                                clsExtension& extension, MahalProgress& progress,
                                                                bool exactCellValues);

}  // namespace quarnel
