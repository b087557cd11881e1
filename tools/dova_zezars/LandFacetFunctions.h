#pragma once
// The land-facet classification: one category of a categorical raster
// classified into land facets by fuzzy c-means membership to the cluster
// centroids the R analysis found, from the records the import wizard left in
// the extension.

#include <memory>
#include <string>

#include "common/ToolContext.h"

namespace host {
class Application;
}

namespace quarnel {

// The module the land-facet and termini computations' errors name: the
// source of the errors they raise and the file their error reports give.
inline constexpr const char* kLandFacetFunctionsSource = "Quarnel.LandFacetFunctions";
inline constexpr const char* kLandFacetFunctionsFile = "LandFacetFunctions";

class clsExtension;
class frmKelProgressMeterBasic;

// Aligns the variable layers on the template's grid, classifies every cell
// of the category, writes the land-facet raster with its class layer and,
// when asked, the cell statistics table. Returns the rich-text report,
// "Exited Function Prematurely..." + CR LF after a Stop, or the failure text
// after an error (reported, and dumped to Error_Log.txt) or a refusal
// (reported; nothing written). Whatever a run that did not finish wrote is
// removed, but the rows of its table, which are closed and kept.
std::string CalcLandFacetRaster(const ToolContext& context);

// The extension found through the application (errors passed on).
std::shared_ptr<clsExtension> LFR_GetExtension(const std::shared_ptr<host::Application>& application);

// True when Stop was pressed on the meter (errors passed on).
bool LFR_BailOutOfProgress(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                           const std::shared_ptr<host::Application>& application);

}  // namespace quarnel
