/*
 * Ties the about box to a host command. OnCreate takes the application from the host's hook and
 * keeps it, and OnClick opens a new frmAbout with it. The name, captions and category are fixed
 * texts, and the command reports itself enabled and unchecked whatever the state of the document.
 */
#include "ui/cmdAbout.h"

#include "platform/forms/Form.h"
#include "platform/host/Application.h"
#include "platform/host/Bitmap.h"
#include "shell/ClassRegistration.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"
#include "ui/frmAbout.h"

namespace quarnel {

namespace {
constexpr const char* kSource = "cmdAbout";
constexpr int32_t kBitmapResource = 102;

// A namespace-scope object, so its constructor registers the class name and factory at load time
// without a call from here.
const ClassRegistrar registrar("cmdAbout", [] { return std::make_shared<cmdAbout>(); });
}  // namespace

cmdAbout::cmdAbout() {
  try {
    bitmap_ = host::LoadBitmapResource(kBitmapResource);
  } catch (...) {
    HandleProcedureError(true, "Class_Initialize", kSource);
  }
}

cmdAbout::~cmdAbout() {
  try {
    // The command owns the handle that Bitmap() gives out. Zero means there is nothing to release.
    if (bitmap_) host::ReleaseBitmap(bitmap_);
    bitmap_ = 0;
    document_.reset();
    application_.reset();
    extension_.reset();
  } catch (...) {
    HandleProcedureError(true, "Class_Terminate", kSource);
  }
}

bool cmdAbout::Enabled() { return true; }
bool cmdAbout::Checked() { return false; }
std::string cmdAbout::Name() { return "Dova_Zezar_About"; }
std::string cmdAbout::Caption() { return "&About Brimwold Tools..."; }
std::string cmdAbout::Tooltip() { return ""; }
std::string cmdAbout::Message() { return "About the Brimwold Tools..."; }
std::string cmdAbout::HelpFile() { return ""; }
std::string cmdAbout::Category() { return "Brimwold Tools"; }
int32_t cmdAbout::HelpContextID() { return 0; }
host::BitmapHandle cmdAbout::Bitmap() { return bitmap_; }

void cmdAbout::OnCreate(std::shared_ptr<os::Object> hook) {
  try {
    application_ = host::Query<host::Application>(hook);
    document_ = application_->Document();
    extension_ = FindQuarnelExtension(application_);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnCreate", kSource);
  }
}

void cmdAbout::OnClick() {
  try {
    auto box = forms::MakeForm<frmAbout>();
    // The application must be set before Show, because the box is modal and Show returns once it
    // has closed.
    box->ArcApplication(application_);
    box->Show(1);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", kSource);
  }
}

}  // namespace quarnel
