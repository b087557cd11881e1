#pragma once
// The computation of the Mahalanobis raster tool: from the wizard's records
// in the extension, the mean vector and covariance are taken from sample
// points, a raster category or two tables, the sources are brought into one
// spatial reference, the covariance inverted (and the wanted tables saved),
// and the squared distance surface built by map algebra is saved as a GRID
// and added to the map. Progress goes to the two-bar meter in the
// extension's ProgressMeterForm.

#include <memory>
#include <string>

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

// The report: rich text after a complete run and after a stop; plain text
// beginning "Operation Failed:" when the statistics cannot serve (tables
// that do not fit the variables, no complete sample, a singular covariance)
// and after an error (which is also reported). Every ending leaves the
// meter's button reading "Close".
std::string MahalanobisRaster(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                              const std::shared_ptr<host::MapDocument>& document);

}  // namespace quarnel
