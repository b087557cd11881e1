#pragma once
// The frame every terrain command runs in after its dialog closes: the view
// refresh, one turn of the message loop and the end-of-command call, then,
// for a confirmed dialog, the computation, the report viewer, the document
// update and the second end-of-command call.

#include <functional>
#include <memory>
#include <string>

#include "common/ToolContext.h"

namespace quarnel {

// Runs after the dialog has closed. `compute` returns the report; it is
// called only when the extension's ShouldContinue is True.
// `clearRequest` runs after the viewer closes, before the document update.
void FinishTerrainCommand(const ToolContext& context, const std::function<std::string()>& compute,
                          const std::function<void()>& clearRequest);

// Shows a report in a new report viewer, modally.
void ShowReport(const std::string& report);

}  // namespace quarnel
