/*
 * Builds a raster that holds, for each cell, the share of the circle around it that belongs to the
 * chosen category. The request is checked, the input opened and the output created before one scan
 * streams rows from the input through a DensityKernel into the output. The colour ramp and the
 * report are made last, once every row is written.
 */
#include <memory>

#include "common/ErrorHandling.h"
#include "common/RasterOutputLines.h"
#include "common/RasterToolRun.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/os/Locale.h"
#include "platform/os/Random.h"
#include "tools/raster_tools/CircularWindowScan.h"
#include "tools/raster_tools/DensityKernel.h"
#include "tools/raster_tools/Quarn_Functions.h"

namespace quarnel {
namespace {

std::string DensityParameterLines(const DensityRequest& request) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + kCrLf; };
  line(" --> Input Raster Layer: " + request.LayerText);
  line("     --> Attribute Field = [" + request.FieldName + "]");
  line("     --> Selected Attribute Value = " + request.CategoryText);
  // The radius as requested; the scan may use a smaller one, capped at the raster's diagonal.
  line(" --> Circular Neighborhood Radius: " + std::to_string(request.Radius) + " cells...");
  line(std::string(" --> Option to set cell to NoData if any NoData values in neighborhood = ") +
       (request.ExcludeIfAnyNull ? "TRUE" : "FALSE"));
  return r + RasterOutputLines(request, request.OutputWorkspace->PathName());
}

}  // namespace

std::shared_ptr<host::AlgorithmicColorRamp> WhiteToRandomColorRamp() {
  auto& random = os::CurrentRandom();
  random.SeedFromClock();
  // A draw of 0.256 gives 25.6, which rounds to 26 and makes the component 76.
  auto component = [&random] { return 50 + static_cast<int>(os::RoundHalfEven(random.Next() * 100)); };
  // Separate statements fix the order of the draws; C++ leaves the order in which function
  // arguments are evaluated open.
  const int red = component();
  const int green = component();
  const int blue = component();
  return TwoColorRamp(Rgb(255, 255, 255), Rgb(red, green, blue));
}

std::string CreateDensityRaster(const ToolContext& context, const DensityRequest& request) {
  return RunRasterTool(context, "CreateDensityRaster", kRasterToolFile, [&](RasterToolRun& run) {
    if (request.Radius < 1)
      RaiseError(host::err::InvalidArgument, "The neighbourhood radius must be at least 1 cell", kRasterToolSource);
    if (!request.OutputWorkspace)
      RaiseError(host::err::ObjectNotSet, "No output workspace was given", kRasterToolSource);
    run.OpenInput(request.Band);
    run.ShowProgress("Calculating Density of '" + request.CategoryText + "' in Cell Neighborhoods...");
    const ScanSize size{run.Cols(), run.Rows(), EffectiveRadius(request.Radius, run.Cols(), run.Rows()),
                        request.ExcludeIfAnyNull};
    // Kernel and scan must share these runs, since slotOfRun is indexed by run.
    const auto runs = CircleRuns(size.radius);
    run.CreateOutput(request.OutputWorkspace, request.OutputName + request.FileExtension, request.FormatKey);
    // With radius 1 the circle has 5 cells, so 2 matches give 0.4. In a corner, without the strict
    // rule, only 3 cells count and 1 match gives 0.33333.
    DensityKernel kernel(request.TargetValues, request.ExcludeIfAnyNull, runs);
    RunCircularWindowScan(
        size, runs, kernel, [&](int32_t, std::vector<double>& v, std::vector<uint8_t>& ok) { run.ReadRow(v, ok); },
        [&](int32_t y, const std::vector<float>& out) { run.WriteRow(y, out); }, [&] { run.StepProgress(); });
    return run.Complete(request.OutputName, WhiteToRandomColorRamp(),
                        "Raster Density Function Complete:", DensityParameterLines(request));
  });
}

}  // namespace quarnel
