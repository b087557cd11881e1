/*
 * Turns squared distances into p-values inside one RunRasterTool call, whose RasterToolRun carries
 * the open input, the output and the progress display from step to step. The request and the
 * format are checked before CreateOutput, so a refusal comes before any dataset is made.
 * TransformRows then passes the cells through ChiSquarePValueCell, with one ChiSquareTail shared
 * by the workers and separate StatWarnings per worker. The summed counts end up in the report
 * through ChiSquareParameterLines.
 */
#include "tools/mahalanobis/chi_square/RasterChiSquareTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/RasterOutputLines.h"
#include "common/RasterToolRun.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/render/ColorRamp.h"
#include "stats/ChiSquareTail.h"
#include "stats/StatProcs.h"
#include "tools/mahalanobis/chi_square/ChiSquareRequest.h"

namespace quarnel {
namespace {
constexpr const char* kFile = "Mahal_Functions";
constexpr const char* kRasterChiSquareTransformSource = "Quarnel.Mahal_Functions";

// Cells that came in as NoData, NaN or negative are not part of `unevaluated`, because
// ChiSquarePValueCell returns for them before it counts anything. The output workspace must not be
// null here.
std::string ChiSquareParameterLines(const ChiSquareRequest& request, int64_t unevaluated) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + kCrLf; };
  line(" --> Input Raster Layer: " + request.LayerText);
  r += RasterOutputLines(request, request.OutputWorkspace->PathName());
  line(" --> Degrees of Freedom = " + std::to_string(request.DegreesOfFreedom));
  if (unevaluated > 0)
    line(" --> Cells set to NoData because their p-value could not be evaluated = " + std::to_string(unevaluated));
  return r;
}

}  // namespace

float ChiSquarePValueCell(double x, bool valid, const ChiSquareTail& tail, StatWarnings& warnings) {
  // A NaN fails x >= 0 as well as a negative distance.
  if (!valid || !(x >= 0)) return kChiSquareNoData;
  // The totals are compared before and after the call to tell whether this very cell failed. That
  // works because `warnings` belongs to one worker: with a shared object, another cell's failure
  // could blank this one.
  const int64_t before = warnings.invalidArguments + warnings.notConverged;
  const double p = tail.Upper(x, &warnings);
  if (warnings.invalidArguments + warnings.notConverged != before) return kChiSquareNoData;
  // Has to precede the clamp, which would turn an infinity into a believable 0 or 1 and let a NaN
  // through.
  if (!std::isfinite(p)) {
    warnings.Add(warnings.notConverged, "The chi-square upper tail is not a number");
    return kChiSquareNoData;
  }
  // 1 minus a series sum can stray a rounding step outside [0, 1].
  return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

std::string RasterChiSquareTransform(const ToolContext& context, const ChiSquareRequest& request) {
  return RunRasterTool(context, "RasterChiSquareTransform", kFile, [&](RasterToolRun& run) {
    if (!request.Band)
      RaiseError(host::err::ObjectNotSet, "No input raster band was given", kRasterChiSquareTransformSource);
    // The workspace is used again at the very end, when the report takes its path name, so a null
    // one is refused before any cell is computed.
    if (!request.OutputWorkspace)
      RaiseError(host::err::ObjectNotSet, "No output workspace was given", kRasterChiSquareTransformSource);
    if (request.DegreesOfFreedom < 1)
      RaiseError(host::err::InvalidArgument, "The degrees of freedom must be 1 or more",
                 kRasterChiSquareTransformSource);
    // A distance is taken at the band's own precision: its p-value is
    // rounded once, to the output's 32-bit float.
    run.OpenInput(request.Band, InputCells::AsStored);
    run.ShowProgress("Applying Chi-Square Transform '" + request.LayerText + "'...");
    // p-values need a floating-point cell; a format without one is refused
    // before any file exists.
    if (!host::RasterFormat::CanStore(request.FormatKey, host::pixel_type::Float))
      RaiseError(host::err::FormatCannotStore,
                 "The format '" + request.FormatName +
                     "' cannot store the 32-bit floating-point cells of p-values; choose ESRI GRID, Imagine Image or "
                     "TIFF File",
                 kRasterChiSquareTransformSource);
    // Name and extension are joined as they are, so the extension must bring its own dot; for the
    // grid format it is empty and the name stands alone.
    run.CreateOutput(request.OutputWorkspace, request.OutputName + request.FileExtension, request.FormatKey);
    const ChiSquareTail tail(request.DegreesOfFreedom);
    // Cells are computed on several workers at once: each counts its own
    // warnings, and the report adds them up.
    SetGammaEstArray();
    // One slot per worker: the worker number passed to the lambda is the index, so it must stay
    // below TransformWorkers().
    std::vector<StatWarnings> perWorker(static_cast<size_t>(RasterToolRun::TransformWorkers()));
    run.TransformRows([&](double x, bool valid, int32_t worker) {
      return ChiSquarePValueCell(x, valid, tail, perWorker[static_cast<size_t>(worker)]);
    });
    StatWarnings warnings;
    for (const auto& w : perWorker) {
      warnings.invalidArguments += w.invalidArguments;
      warnings.notConverged += w.notConverged;
    }
    return run.Complete(request.OutputName, RedYellowGreenRamp(), "",
                        ChiSquareParameterLines(request, warnings.invalidArguments + warnings.notConverged));
  });
}

}  // namespace quarnel
