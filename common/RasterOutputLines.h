#pragma once
// The lines a tool's report gives its written raster, shared by every tool
// whose request carries the output members its dialog takes
// (RasterOutputDialog::TakeOutput).

#include <string>

#include "common/TextHelpers.h"

namespace quarnel {

// " --> Output Format: ", " --> Filename: " and " --> Workspace = ", each
// line ending in CR LF; `workspacePath` is the output folder as the report
// names it.
template <class Request>
std::string RasterOutputLines(const Request& request, const std::string& workspacePath) {
  return " --> Output Format: " + request.FormatName + kCrLf + " --> Filename: " + request.OutputName +
         request.FileExtension + kCrLf + " --> Workspace = " + workspacePath + kCrLf;
}

}  // namespace quarnel
