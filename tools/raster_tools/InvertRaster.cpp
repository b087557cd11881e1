/*
 * Replaces each cell by the reciprocal of its value plus an optional constant. No neighbourhood is
 * involved, so the rows go through a per-cell transform instead of the window scan.
 */
#include <cfloat>
#include <cmath>
#include <memory>

#include "common/ErrorHandling.h"
#include "common/RasterOutputLines.h"
#include "common/RasterToolRun.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/os/Locale.h"
#include "tools/raster_tools/Quarn_Functions.h"

namespace quarnel {
namespace {

std::string InvertParameterLines(const InvertRequest& request) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + kCrLf; };
  line(" --> Input Raster Layer: " + request.LayerText);
  r += RasterOutputLines(request, request.OutputWorkspace->PathName());
  // An added value of 0 changes no cell, so the report leaves it out.
  if (request.AddValue != 0)
    line(" --> Value added to each cell before inversion = " + os::FormatGeneral(request.AddValue));
  return r;
}

}  // namespace

float InvertedCell(double value, bool valid, double add) {
  // A NaN counts as NoData even where the cell is flagged valid.
  if (!valid || std::isnan(value)) return kRasterToolNoData;
  const double sum = add + value;
  // The test is exact: 5 added to -5 gives NoData, but 0.3 added to a -0.3 stored as a 32-bit
  // float leaves about -1.2e-8, whose reciprocal is about -8.4e7.
  if (sum == 0) return kRasterToolNoData;
  // An infinite sum gives 0, which passes the check below; a sum of 1e-39 gives 1e39 and does not.
  const double reciprocal = 1.0 / sum;
  // A 32-bit float cannot hold it: NoData rather than an infinity or an
  // undefined conversion.
  if (!std::isfinite(reciprocal) || std::fabs(reciprocal) > FLT_MAX) return kRasterToolNoData;
  // Very small reciprocals round to 0: a sum of 1e50 is written as 0, not as NoData.
  return static_cast<float>(reciprocal);
}

std::string InvertRaster(const ToolContext& context, const InvertRequest& request) {
  return RunRasterTool(context, "InvertRaster", kRasterToolFile, [&](RasterToolRun& run) {
    if (!request.OutputWorkspace)
      RaiseError(host::err::ObjectNotSet, "No output workspace was given", kRasterToolSource);
    run.OpenInput(request.Band);
    run.ShowProgress("Inverting '" + request.LayerText + "'...");
    run.CreateOutput(request.OutputWorkspace, request.OutputName + request.FileExtension, request.FormatKey);
    run.TransformRows(
        [&request](double value, bool valid, int32_t) { return InvertedCell(value, valid, request.AddValue); }, 1);
    return run.Complete(request.OutputName, GreenYellowRedRamp(),
                        "Invert Raster Function Complete:", InvertParameterLines(request));
  });
}

}  // namespace quarnel
