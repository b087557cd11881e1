#include "tools/dova_zezars/cmdImportFromR.h"

#include <memory>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "shell/ClassRegistration.h"
#include "shell/WizardLoop.h"
#include "shell/clsExtension.h"
#include "tools/import_r/frmRImport_1.h"
#include "tools/import_r/frmRImport_2.h"
#include "tools/import_r/frmRImport_3.h"
#include "tools/import_r/frmRImport_4.h"

namespace quarnel {
namespace {

const ClassRegistrar registrar("cmdImportFromR", [] { return std::make_shared<cmdImportFromR>(); });

void ClearStepRecords(clsExtension& extension) {
  extension.SetfrmImportStep1Return(nullptr);
  extension.SetfrmImportStep2Return(nullptr);
  extension.SetfrmImportStep3Return(nullptr);
}

template <class Dialog>
void UnloadAndRelease(std::shared_ptr<Dialog>& dialog) {
  if (dialog && dialog->IsLoaded()) forms::Unload(*dialog);
  dialog.reset();
}

}  // namespace

void cmdImportFromR::OnClick() {
  std::shared_ptr<frmRImport_1> step1;
  std::shared_ptr<frmRImport_2> step2;
  std::shared_ptr<frmRImport_3> step3;
  std::shared_ptr<frmRImport_4> step4;
  try {
    // A command whose OnCreate failed has no application to work in.
    if (!application_ || !document_ || !extension_)
      RaiseError(91, "The command has no application, document or extension", "Quarnel." + SourceName());
    clsExtension& ext = *extension_;
    ClearStepRecords(ext);
    const ToolContext context{application_, document_, extension_};
    step1 = forms::MakeForm<frmRImport_1>();
    step2 = forms::MakeForm<frmRImport_2>();
    step3 = forms::MakeForm<frmRImport_3>();
    step4 = forms::MakeForm<frmRImport_4>();
    RunWizardLoop(ext, kImportWizardExit,
                  {[&] { ShowWizardStep(*step1, context); }, [&] { ShowWizardStep(*step2, context); },
                   [&] { ShowWizardStep(*step3, context); }, [&] { ShowWizardStep(*step4, context); }});
    UnloadAndRelease(step1);
    UnloadAndRelease(step2);
    UnloadAndRelease(step3);
    UnloadAndRelease(step4);
    if (!ext.ShouldContinue()) {
      ClearStepRecords(ext);
      return;
    }
    // ---- Seam: the land-facet classification joins here. With the three
    // step records and the two fuzziness settings complete in the extension,
    // it runs CalcLandFacetRaster, shows the report in the viewer and copies
    // it to the clipboard; after the clearing below come the document update
    // and the end-of-command call. Until then a finished wizard ends here.
    ClearStepRecords(ext);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
    step1.reset();
    step2.reset();
    step3.reset();
    step4.reset();
    if (extension_) ClearStepRecords(*extension_);
  }
}

}  // namespace quarnel
