#pragma once
// The export of raster and polygon layers to one table per category of a
// template raster, for a cluster analysis in R.

#include <memory>
#include <string>

#include "common/ToolContext.h"

namespace host {
class Application;
}

namespace quarnel {

// The file the export's error reports give.
inline constexpr const char* kZudaVivadFunctionsFile = "ZudaVivadFunctions";

class clsExtension;
class frmKelProgressMeterBasic;
struct ExportRequest;

// Aligns the template, the rasters and the rasterised feature rows on the
// template's grid and writes the cells of every category to its table.
// Returns the rich-text report, "Exited Function Prematurely..." + CR LF
// after a Stop, or "Export Data to R Function failed..." after an error
// (reported through the error reporter). The tables opened so far are
// closed and kept on every path; no temporary grid is left behind.
std::string ExportRastersToTable(const ToolContext& context, const ExportRequest& request);

// True when the user has pressed Stop on the meter; copies the meter's
// "Close When Finished..." box and details pane into the extension.
bool CS_BailOutOfProgress(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                          const std::shared_ptr<host::Application>& application);

// The extension found through the application (errors raised to the caller).
std::shared_ptr<clsExtension> CS_GetExtension(const std::shared_ptr<host::Application>& application);

}  // namespace quarnel
