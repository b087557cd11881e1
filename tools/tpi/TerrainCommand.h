#pragma once
// The OnClick every terrain command runs: a new dialog filled from a fresh
// tool context and shown modally, then the common frame (view refresh,
// end-of-command calls) and, when the dialog's OK stored its request in the
// extension, the computation and its report. Only the dialog, the request
// property and the computation differ between the commands.

#include <memory>
#include <string>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"
#include "tools/tpi/ToolRun.h"

namespace quarnel {

template <class Dialog, class Request>
void RunTerrainCommand(const std::shared_ptr<host::Application>& application,
                       const std::shared_ptr<clsExtension>& extension, const std::string& commandSource,
                       std::shared_ptr<Request> (clsExtension::*storedRequest)() const,
                       void (clsExtension::*setStoredRequest)(std::shared_ptr<Request>),
                       std::string (*compute)(const ToolContext&, const Request&)) {
  // A command whose OnCreate failed has no application to work in.
  if (!application || !application->Document())
    RaiseError(91, "The command has no application or document", "Quarnel." + commandSource);
  ToolContext context{application, application->Document(), extension};
  if (!context.Extension) RaiseError(91, "The Quarnel extension is not loaded", "Quarnel." + commandSource);
  clsExtension& ext = *context.Extension;
  // A dialog that never reaches its OK must leave no earlier answer behind.
  ext.SetShouldContinue(false);
  (ext.*setStoredRequest)(nullptr);
  {
    auto dialog = forms::MakeForm<Dialog>();
    dialog->ArcApplication(context);
    dialog->Show(1);
  }
  FinishTerrainCommand(
      context,
      [&] {
        auto request = (ext.*storedRequest)();
        if (!request) return std::string("Function failed...");
        return compute(context, *request);
      },
      [&] { (ext.*setStoredRequest)(nullptr); });
}

}  // namespace quarnel
