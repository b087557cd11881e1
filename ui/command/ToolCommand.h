#pragma once
// The frame every tool command with one parameter dialog runs in. OnClick
// makes a new dialog, fills it from a fresh tool context and shows it
// modally; once the dialog has closed come the view refresh, one turn of the
// message loop and the end-of-command call, then, when the dialog's OK
// stored its request in the extension, the computation, the report viewer,
// the clearing of the request and, unless the command ends there, the
// document update and the second end-of-command call. Only the dialog, the
// request property, the computation and that ending differ between the
// commands.

#include <functional>
#include <memory>
#include <string>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"

namespace quarnel {

// What a command does after it has cleared its request.
enum class CommandEnding {
  UpdateDocument,  // the document update and the second end-of-command call
  AfterClearing,   // nothing more
};

// Runs after the dialog has closed. `compute` returns the report; it is
// called only when the extension's ShouldContinue is True.
// `clearRequest` runs after the viewer closes.
void FinishToolCommand(const ToolContext& context, const std::function<std::string()>& compute,
                       const std::function<void()>& clearRequest, CommandEnding ending = CommandEnding::UpdateDocument);

// Shows a report in a new report viewer, modally.
void ShowReport(const std::string& report);

// The whole OnClick: `commandSource` names the command in its errors
// ("Quarnel." + commandSource); the dialog's OK stores its request through
// `setStoredRequest`.
template <class Dialog, class Request>
void RunToolCommand(const std::shared_ptr<host::Application>& application,
                    const std::shared_ptr<clsExtension>& extension, const std::string& commandSource,
                    std::shared_ptr<Request> (clsExtension::*storedRequest)() const,
                    void (clsExtension::*setStoredRequest)(std::shared_ptr<Request>),
                    std::string (*compute)(const ToolContext&, const Request&),
                    CommandEnding ending = CommandEnding::UpdateDocument) {
  // A command whose OnCreate failed has no application to work in.
  if (!application || !application->Document())
    RaiseError(host::err::ObjectNotSet, "The command has no application or document", "Quarnel." + commandSource);
  ToolContext context{application, application->Document(), extension};
  if (!context.Extension)
    RaiseError(host::err::ObjectNotSet, "The Quarnel extension is not loaded", "Quarnel." + commandSource);
  clsExtension& ext = *context.Extension;
  // A dialog that never reaches its OK must leave no earlier answer behind.
  ext.SetShouldContinue(false);
  (ext.*setStoredRequest)(nullptr);
  {
    auto dialog = forms::MakeForm<Dialog>();
    dialog->ArcApplication(context);
    dialog->Show(forms::vbModal);
  }
  FinishToolCommand(
      context,
      [&] {
        auto request = (ext.*storedRequest)();
        if (!request) return std::string("Function failed...");
        return compute(context, *request);
      },
      [&] { (ext.*setStoredRequest)(nullptr); }, ending);
}

}  // namespace quarnel
