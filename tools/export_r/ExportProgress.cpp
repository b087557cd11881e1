/*
 * Provides the export's extension lookup and the cancel check that ExportProgress hands to its
 * base class.
 */
#include "tools/export_r/ExportProgress.h"

#include "common/ErrorHandling.h"
#include "tools/export_r/ZudaVivadFunctions.h"
#include "ui/DialogSupport.h"

namespace quarnel {

std::shared_ptr<clsExtension> CS_GetExtension(const std::shared_ptr<host::Application>& application) {
  try {
    return FindQuarnelExtension(application);
  } catch (...) {
    // Unless the handler itself throws, a failed lookup ends in the null return below, so callers
    // must expect null.
    HandleProcedureError(false, "CS_GetExtension", kZudaVivadFunctionsFile);
  }
  return nullptr;
}

bool CS_BailOutOfProgress(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                          const std::shared_ptr<host::Application>& application) {
  return MeterBailOut(meter, application, "CS_BailOutOfProgress", kZudaVivadFunctionsFile, true);
}

}  // namespace quarnel
