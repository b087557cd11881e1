#include "tools/tpi/cmdTPI.h"

#include "platform/forms/Form.h"
#include "platform/host/Application.h"
#include "platform/host/Bitmap.h"
#include "shell/ClassRegistration.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "tools/tpi/TPI_Code.h"
#include "tools/tpi/ToolRun.h"
#include "tools/tpi/frmBasicTPI.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {
constexpr const char* kSource = "cmdTPI";
constexpr int32_t kBitmapResource = 105;

const ClassRegistrar registrar("cmdTPI", [] { return std::make_shared<cmdTPI>(); });
}  // namespace

cmdTPI::cmdTPI() {
  try {
    bitmap_ = host::LoadBitmapResource(kBitmapResource);
  } catch (...) {
    HandleProcedureError(true, "Class_Initialize", kSource);
  }
}

cmdTPI::~cmdTPI() {
  try {
    if (bitmap_) host::ReleaseBitmap(bitmap_);
    bitmap_ = 0;
    document_.reset();
    application_.reset();
    extension_.reset();
  } catch (...) {
    HandleProcedureError(true, "Class_Terminate", kSource);
  }
}

bool cmdTPI::Enabled() { return true; }
bool cmdTPI::Checked() { return false; }
std::string cmdTPI::Name() { return "Dova_Zezar_TPI"; }
std::string cmdTPI::Caption() { return "Calculate &TPI Raster..."; }
std::string cmdTPI::Tooltip() { return ""; }
std::string cmdTPI::Message() { return "Calculate Topographic Position Index (TPI) Raster..."; }
std::string cmdTPI::HelpFile() { return ""; }
std::string cmdTPI::Category() { return "Brimwold Tools"; }
int32_t cmdTPI::HelpContextID() { return 0; }
host::BitmapHandle cmdTPI::Bitmap() { return bitmap_; }

void cmdTPI::OnCreate(std::shared_ptr<os::Object> hook) {
  try {
    application_ = host::Query<host::Application>(hook);
    document_ = application_->Document();
    extension_ = FindQuarnelExtension(application_);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnCreate", kSource);
  }
}

void cmdTPI::OnClick() {
  try {
    ToolContext context{application_, application_->Document(), extension_};
    if (!context.Extension) RaiseError(91, "The Quarnel extension is not loaded", "Quarnel.cmdTPI");
    // A dialog that never reaches its OK must leave no earlier answer behind.
    context.Extension->SetShouldContinue(false);
    context.Extension->SetfrmTPIReturn(nullptr);
    {
      auto dialog = forms::MakeForm<frmBasicTPI>();
      dialog->ArcApplication(context);
      dialog->Show(1);
    }
    FinishTerrainCommand(
        context,
        [&] {
          auto request = context.Extension->frmTPIReturn();
          if (!request) return std::string("Function failed...");
          return Create_TPI(context, *request);
        },
        [&] { context.Extension->SetfrmTPIReturn(nullptr); });
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", kSource);
  }
}

}  // namespace quarnel
