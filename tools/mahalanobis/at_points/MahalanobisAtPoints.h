#pragma once
// The computation of the distances-at-points tool: from the wizard's records
// in the extension, the mean vector and covariance are read from two tables,
// every variable is read at the chosen points in its own spatial reference,
// the covariance is inverted once, and the squared Mahalanobis distance of
// every point with a value for every variable goes to a new table, an
// existing field or a new field of the point layer. Progress goes to the
// two-bar meter in the extension's ProgressMeterForm.

#include <memory>
#include <string>

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

// The report: rich text after a complete run and after a stop; plain text
// beginning "Operation Failed:" when the tables or the covariance cannot
// serve. After an error (which is reported) the working text so far, empty
// before the inversion. A run that does not finish leaves no output behind
// and no edit session open.
std::string MahalanobisAtPoints(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                const std::shared_ptr<host::MapDocument>& document);

}  // namespace quarnel
