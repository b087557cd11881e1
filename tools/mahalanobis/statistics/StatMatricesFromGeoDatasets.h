#pragma once
// The computation of the statistics matrices tool: from the wizard's records
// in the extension, the sample source and the variables are brought into one
// spatial reference, sampled, and the mean vector, covariance, its inverse
// with a check product, and the Pearson and Spearman correlations computed;
// the wanted matrices are saved as tables. Progress goes to the two-bar
// meter in the extension's ProgressMeterForm.

#include <memory>
#include <string>

namespace host {
class Application;
class MapDocument;
}  // namespace host

namespace quarnel {

class clsExtension;

// The plain-text report in every outcome: the parameters and the matrices;
// a cancel note after a stop; "Operation Failed:" with the reason when no
// statistics could be made, and after an error (which is also reported).
// Every ending leaves the meter's button reading "Close".
std::string StatMatricesFromGeoDatasets(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                        const std::shared_ptr<host::MapDocument>& document);

}  // namespace quarnel
