/*
 * Builds a raster of Shannon's index over the circle around each cell. The checked request opens
 * the input and creates the output, then one scan passes rows through a ShannonKernel and writes
 * each result row as it is ready. The layer and its report follow once the scan has returned.
 */
#include <memory>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/render/ColorRamp.h"
#include "tools/raster_tools/CircularWindowScan.h"
#include "tools/raster_tools/Quarn_Functions.h"
#include "tools/raster_tools/ShannonKernel.h"

namespace quarnel {
namespace {

std::string DiversityParameterLines(const DiversityRequest& request) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + kCrLf; };
  line(" --> Input Raster Layer: " + request.LayerText);
  line(" --> Output Format: " + request.FormatName);
  line(" --> Circular Neighborhood Radius: " + std::to_string(request.Radius) + " cells...");
  line(" --> Filename: " + request.OutputName + request.FileExtension);
  line(" --> Workspace = " + request.OutputWorkspace->PathName());
  return r;
}

}  // namespace

std::string CreateDiversityRaster(const ToolContext& context, const DiversityRequest& request) {
  return RunRasterTool(context, "CreateDiversityRaster", kRasterToolFile, [&](RasterToolRun& run) {
    // Both checks come before CreateOutput, so a request they refuse creates no raster.
    if (request.Radius < 1)
      RaiseError(host::err::InvalidArgument, "The neighbourhood radius must be at least 1 cell", kRasterToolSource);
    if (!request.OutputWorkspace)
      RaiseError(host::err::ObjectNotSet, "No output workspace was given", kRasterToolSource);
    run.OpenInput(request.Band);
    run.ShowProgress("Calculating Shannon's Index...");
    // Under the strict rule the square must fit inside the raster: with radius 3 and 10 columns,
    // only columns 3 to 6 can hold a value.
    const ScanSize size{run.Cols(), run.Rows(), EffectiveRadius(request.Radius, run.Cols(), run.Rows()),
                        request.ExcludeIfAnyNull};
    const auto runs = CircleRuns(size.radius);
    run.CreateOutput(request.OutputWorkspace, request.OutputName + request.FileExtension, request.FormatKey);
    // The kernel needs no strict flag: it gives invalid cells class -1 and leaves them out of its
    // counts either way, while the scan blanks the windows the strict rule excludes.
    ShannonKernel kernel(runs);
    RunCircularWindowScan(
        size, runs, kernel, [&](int32_t, std::vector<double>& v, std::vector<uint8_t>& ok) { run.ReadRow(v, ok); },
        [&](int32_t y, const std::vector<float>& out) { run.WriteRow(y, out); }, [&] { run.StepProgress(); });
    // Pending messages are handled after the text is set, so that the status bar can show it
    // before Complete occupies this thread.
    run.Status()->SetMessage(0, "Calculating Raster Statistics...");
    context.Application->DoEvents();
    return run.Complete(request.OutputName, GreenYellowRedRamp(),
                        "Shannon's Index Function Complete:", DiversityParameterLines(request));
  });
}

}  // namespace quarnel
