#pragma once
// Pass 1 of the land-facet run: the template and every variable layer
// brought onto the template's grid and stacked as the bands of one raster,
// band 0 the template and band k variable k.

#include <memory>

namespace host {
class Raster;
}

namespace quarnel {

class PassProgress;
class TemporaryGrids;
struct LandFacetInputs;
struct LandFacetState;

// Step 1 (the template) must have been reported; this reports one step per
// raster variable and two per polygon variable. A Stop ends it by
// PassStopped. Polygon layers pass through a temporary grid in the output
// folder, deleted as soon as its band is read.
std::shared_ptr<host::Raster> AlignLandFacetInputs(const LandFacetInputs& inputs, LandFacetState& state,
                                                   PassProgress& progress, TemporaryGrids& temporaries);

}  // namespace quarnel
