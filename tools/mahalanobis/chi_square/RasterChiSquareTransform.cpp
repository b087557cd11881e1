#include "tools/mahalanobis/chi_square/RasterChiSquareTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/StretchedLayers.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/PixelBlock.h"
#include "platform/host/data/PixelBlockCursor.h"
#include "platform/host/data/Raster.h"
#include "platform/host/data/RasterBand.h"
#include "platform/host/data/RasterDataset.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/RasterProperties.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/render/Renderer.h"
#include "platform/os/Clock.h"
#include "stats/ChiSquareTail.h"
#include "stats/StatProcs.h"
#include "tools/mahalanobis/chi_square/ChiSquareRequest.h"

namespace quarnel {
namespace {
constexpr const char* kFile = "Mahal_Functions";
constexpr const char* kRasterChiSquareTransformSource = "Quarnel.Mahal_Functions";
constexpr const char* kRasterChiSquareTransformCrLf = "\r\n";

// The dataset the run created, deleted again unless the run got to its end,
// so a failed transform leaves no half-written raster behind.
class CreatedOutput {
 public:
  CreatedOutput(std::shared_ptr<host::Workspace> workspace, std::string fileName)
      : workspace_(std::move(workspace)), fileName_(std::move(fileName)) {}
  CreatedOutput(const CreatedOutput&) = delete;
  CreatedOutput& operator=(const CreatedOutput&) = delete;
  ~CreatedOutput() {
    if (kept_) return;
    try {
      auto dataset = host::Query<host::RasterWorkspace>(workspace_)->OpenRasterDataset(fileName_);
      if (dataset->CanDelete()) dataset->Delete();
    } catch (...) {
    }
  }
  void Keep() { kept_ = true; }

 private:
  std::shared_ptr<host::Workspace> workspace_;
  std::string fileName_;
  bool kept_ = false;
};

void HideProgress(host::StatusBar& statusBar) {
  statusBar.ProgressBar()->SetPosition(0);
  statusBar.HideProgressBar();
}

std::string Report(const ChiSquareRequest& request, int64_t unevaluated, const os::DateTime& began,
                   const os::DateTime& completed) {
  const std::string rule = std::string(58, '-') + kRasterChiSquareTransformCrLf;
  std::string r = rule + "Analysis Parameters:" + kRasterChiSquareTransformCrLf;
  auto line = [&r](const std::string& text) { r += text + kRasterChiSquareTransformCrLf; };
  line(" --> Input Raster Layer: " + request.LayerText);
  line(" --> Output Format: " + request.FormatName);
  line(" --> Filename: " + request.OutputName + request.FileExtension);
  line(" --> Workspace = " + request.OutputWorkspace->PathName());
  line(" --> Degrees of Freedom = " + std::to_string(request.DegreesOfFreedom));
  if (unevaluated > 0)
    line(" --> Cells set to NoData because their p-value could not be evaluated = " + std::to_string(unevaluated));
  return r + rule + ReturnTimeElapsed(began, completed);
}

}  // namespace

float ChiSquarePValueCell(double x, bool valid, const ChiSquareTail& tail, StatWarnings& warnings) {
  // A NaN fails x >= 0 as well as a negative distance.
  if (!valid || !(x >= 0)) return kChiSquareNoData;
  const int64_t before = warnings.invalidArguments + warnings.notConverged;
  const double p = tail.Upper(x, &warnings);
  if (warnings.invalidArguments + warnings.notConverged != before) return kChiSquareNoData;
  if (!std::isfinite(p)) {
    warnings.Add(warnings.notConverged, "The chi-square upper tail is not a number");
    return kChiSquareNoData;
  }
  // 1 minus a series sum can stray a rounding step outside [0, 1].
  return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

std::string RasterChiSquareTransform(const ToolContext& context, const ChiSquareRequest& request) {
  std::shared_ptr<host::StatusBar> statusBar;
  std::unique_ptr<CreatedOutput> created;
  try {
    const os::DateTime began = os::Now();
    if (!context.Application || !context.Document)
      RaiseError(91, "The transform has no application or document", kRasterChiSquareTransformSource);
    if (!request.Band) RaiseError(91, "No input raster band was given", kRasterChiSquareTransformSource);
    if (!request.OutputWorkspace) RaiseError(91, "No output workspace was given", kRasterChiSquareTransformSource);
    if (request.DegreesOfFreedom < 1)
      RaiseError(5, "The degrees of freedom must be 1 or more", kRasterChiSquareTransformSource);

    auto input = std::make_shared<host::Raster>();
    input->AppendBand(request.Band);
    auto grid = input->Properties();
    const int32_t cols = grid->Width();
    const int32_t rows = grid->Height();

    statusBar = context.Application->StatusBar();
    const std::string message = "Applying Chi-Square Transform '" + request.LayerText + "'...";
    statusBar->ProgressBar()->SetPosition(0);
    statusBar->ShowProgressBar(message, 1, std::max(1, rows), 1, true);
    statusBar->ProgressBar()->SetMessage(message);

    // p-values need a floating-point cell; a format without one is refused
    // before any file exists.
    if (!host::RasterFormat::CanStore(request.FormatKey, host::pixel_type::Float))
      RaiseError(20012,
                 "The format '" + request.FormatName +
                     "' cannot store the 32-bit floating-point cells of p-values; choose ESRI GRID, Imagine Image or "
                     "TIFF File",
                 kRasterChiSquareTransformSource);

    // The platform's create call takes the lower-left corner: with it the
    // output lies exactly on the input's grid.
    const host::Envelope extent = grid->Extent();
    const host::PixelPair cell = grid->MeanCellSize();
    const std::string fileName = request.OutputName + request.FileExtension;
    auto folder = host::Query<host::FolderRasterWorkspace>(request.OutputWorkspace);
    auto dataset =
        folder->CreateRasterDataset(fileName, request.FormatKey, host::Point(extent.XMin(), extent.YMin()), cols, rows,
                                    cell.X, cell.Y, 1, host::pixel_type::Float, grid->SpatialReference(), true);
    created = std::make_unique<CreatedOutput>(request.OutputWorkspace, fileName);
    auto output = dataset->CreateDefaultRaster();
    output->Item(0)->Properties()->SetNoDataValue(host::Variant(static_cast<int16_t>(-9999)));

    auto outBlock = output->CreatePixelBlock(host::PixelPair(cols, 1));
    auto& outValues = outBlock->Values(0);
    auto& outValid = outBlock->Valid(0);
    auto cursor = input->CreateCursor(host::PixelPair(cols, 1));
    cursor->Reset();
    const ChiSquareTail tail(request.DegreesOfFreedom);
    StatWarnings warnings;
    for (int32_t row = 0; row < rows; ++row) {
      statusBar->StepProgressBar();
      context.Application->DoEvents();
      host::PixelPair topLeft, size;
      auto block = cursor->NextBlock(topLeft, size);
      if (!block) RaiseError(9, "The input ended before its last row", kRasterChiSquareTransformSource);
      const auto& values = block->Values(0);
      const auto& valid = block->ValidMask(0);
      for (int32_t i = 0; i < cols; ++i) {
        const float p = ChiSquarePValueCell(values[i], valid[i] != 0, tail, warnings);
        outValues[i] = p;
        outValid[i] = p != kChiSquareNoData;
      }
      output->Write(host::PixelPair(0, row), *outBlock);
    }
    dataset->Flush();
    outBlock.reset();
    output.reset();
    dataset.reset();

    auto written = host::Query<host::RasterWorkspace>(request.OutputWorkspace)->OpenRasterDataset(fileName);
    written->Item(0)->ComputeStatsAndHist();
    AddStretchedLayer(context.Document, written, request.OutputName, host::stretch_type::MinimumMaximum,
                      RedYellowGreenRamp());
    created->Keep();
    HideProgress(*statusBar);

    const std::string report = Report(request, warnings.invalidArguments + warnings.notConverged, began, os::Now());
    context.Document->UpdateContents();
    context.Document->ActiveView()->PartialRefresh(host::refresh_phase::Geography, nullptr, nullptr);
    return report;
  } catch (...) {
    try {
      if (statusBar) HideProgress(*statusBar);
    } catch (...) {
    }
    created.reset();
    HandleProcedureError(true, "RasterChiSquareTransform", kFile);
  }
  return "Function failed...";
}

}  // namespace quarnel
