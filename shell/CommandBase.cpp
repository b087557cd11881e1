/*
 * Carries a command from creation to destruction: the constructor loads its bitmap, OnCreate picks
 * up the application, document and extension, and the destructor lets them all go. The three
 * pointers are empty until OnCreate has run. Each step hands its exceptions to
 * HandleProcedureError with the procedure's name and the command's module.
 */
#include "shell/CommandBase.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "platform/host/render/Bitmap.h"
#include "shell/clsExtension.h"

namespace quarnel {

// The parameter has been moved from by the time source_ is set, so its default is read from
// className_, which is declared first and thus initialized first. If loading throws, bitmap_ keeps
// its 0 and the destructor has no bitmap to release.
CommandBase::CommandBase(std::string className, int32_t bitmapResource, std::string moduleName)
    : className_(std::move(className)), source_(moduleName.empty() ? className_ : std::move(moduleName)) {
  try {
    bitmap_ = host::LoadBitmapResource(bitmapResource);
  } catch (...) {
    HandleProcedureError(true, "Class_Initialize", source_);
  }
}

CommandBase::~CommandBase() {
  try {
    if (bitmap_) host::ReleaseBitmap(bitmap_);
    bitmap_ = 0;
    document_.reset();
    application_.reset();
    extension_.reset();
  } catch (...) {
    HandleProcedureError(true, "Class_Terminate", source_);
  }
}

// The application must come first, as the document and the extension are both obtained from it. A
// failure part way leaves the members already set in place and the later ones as they were.
void CommandBase::OnCreate(std::shared_ptr<os::Object> hook) {
  try {
    application_ = host::Query<host::Application>(hook);
    document_ = application_->Document();
    extension_ = host::Query<clsExtension>(application_->FindExtension(host::IdentifierObject(kExtensionProgID)));
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnCreate", source_);
  }
}

}  // namespace quarnel
