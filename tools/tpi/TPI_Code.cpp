/*
 * Computes a topographic position surface from an elevation band, saves it, adds it to the map and
 * returns a text report. Create_TPI drives the run: it wraps the band as a raster, aligns the
 * constant rasters with it, lets BuildTPISurface pick one of three builders, and passes the result
 * to SaveRequestedRaster. The builders share the operators handed to them and end in Finish, which
 * computes statistics. Failures in a builder go to HandleProcedureError; if that returns, the null
 * surface is caught before saving. SavedOutput guards a saved file until its statistics exist.
 */
#include "tools/tpi/TPI_Code.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/RasterOutputLines.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/analysis/NeighborhoodOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/analysis/SurfaceOperator.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "platform/os/Clock.h"
#include "tools/tpi/SavedOutput.h"

namespace quarnel {
namespace {

// The dataset behind an operation's result, with band 0's statistics.
std::shared_ptr<host::RasterDataset> Finish(const std::shared_ptr<host::Raster>& result) {
  // Raised inside the calling builder's try block, so a missing result is reported under that
  // builder's name.
  if (!result) RaiseError(host::err::ObjectNotSet, "The raster operation returned no raster", kTPICodeSource);
  auto dataset = result->RasterDataset();
  dataset->Item(0)->ComputeStatsAndHist();
  return dataset;
}

// Takes an intermediate raster off the disk where the dataset permits it; one that refuses is left
// alone.
void DeleteIfPossible(const std::shared_ptr<host::Raster>& raster) {
  auto dataset = raster->RasterDataset();
  if (dataset->CanDelete()) dataset->Delete();
}

// Parentheses are needed here: with braces the string would hold two characters, the one with code
// 58 and a dash.
const std::string kRule(58, '-');

}  // namespace

// Wraps just the given band, so other bands of its dataset stay out of the calculation. Create_TPI
// uses the band directly after this call and depends on the null check made here.
std::shared_ptr<host::Raster> BandAsRaster(const std::shared_ptr<host::RasterBand>& band) {
  if (!band) RaiseError(host::err::ObjectNotSet, "No elevation band was given", kTPICodeSource);
  auto raster = std::make_shared<host::Raster>();
  raster->AppendBand(band);
  return raster;
}

// TPI is the cell's elevation minus the mean of its neighbourhood: a cell at 105 with a mean of
// 100 gets 5, and one at 95 gets -5. The prefix must bring its own blanks on both sides, because
// the status text joins it directly to the words around it.
std::shared_ptr<host::RasterDataset> ReturnTPIDataset(const std::shared_ptr<host::Raster>& dem,
                                                      const std::shared_ptr<host::StatusBar>& statusBar,
                                                      const std::string& layerText,
                                                      const std::shared_ptr<host::NeighborhoodOperator>& focal,
                                                      const std::shared_ptr<host::Neighborhood>& neighborhood,
                                                      const std::shared_ptr<host::RasterMathOperator>& math,
                                                      bool excludeIfAnyNull, const std::string& prefix) {
  try {
    statusBar->SetMessage(0, "Calculating" + prefix + "TPI from " + layerText + "...");
    // The last argument is the reverse of the option: true lets the mean be taken from the
    // remaining cells when some neighbours are NoData.
    auto mean = focal->FocalStatistics(dem, host::focal_statistic::Mean, *neighborhood, !excludeIfAnyNull);
    auto tpi = math->Minus(dem, mean->RasterDataset());
    return Finish(tpi);
  } catch (...) {
    HandleProcedureError(true, "ReturnTPIDataset", kTPICodeFile);
  }
  return nullptr;
}

// Divides the difference from the neighbourhood mean by the neighbourhood's standard deviation, so
// the scale is local to each cell. An elevation of 120 with mean 110 and deviation 5 gives 2.
std::shared_ptr<host::RasterDataset> ReturnStandardizedElevationDataset(
    const std::shared_ptr<host::Raster>& dem, const std::shared_ptr<host::NeighborhoodOperator>& focal,
    const std::shared_ptr<host::StatusBar>& statusBar, const std::shared_ptr<host::ConstantRasterMaker>& constants,
    const std::shared_ptr<host::Neighborhood>& neighborhood, const std::string& layerText, bool excludeIfAnyNull,
    const std::string& prefix) {
  try {
    statusBar->SetMessage(
        0, "Calculating" + prefix + "Standardized [by neighborhood] Elevation from " + layerText + "...");
    auto compare = std::make_shared<host::RasterMathOperator>();
    auto math = std::make_shared<host::RasterMathOperator>();
    auto conditional = std::make_shared<host::ConditionalOperator>();
    auto s = focal->FocalStatistics(dem, host::focal_statistic::StandardDeviation, *neighborhood, !excludeIfAnyNull);
    auto m = focal->FocalStatistics(dem, host::focal_statistic::Mean, *neighborhood, !excludeIfAnyNull);
    // Serves twice: as the value the deviation is compared with, and as the result where they are
    // equal.
    auto z = constants->MakeConstant(0.0, true);
    auto e = compare->EqualTo(s->RasterDataset(), z);
    auto d = math->Minus(dem, m->RasterDataset());
    auto q = math->Divide(d->RasterDataset(), s->RasterDataset());
    // On flat ground the deviation is 0 and the quotient has no usable value, so the cell takes 0
    // from the constant; elsewhere it takes the quotient.
    auto r = conditional->Con(e->RasterDataset(), z, q->RasterDataset());
    auto result = Finish(r);
    // The intermediates can go only now, since Finish has to read the result computed from them.
    DeleteIfPossible(e);
    DeleteIfPossible(d);
    DeleteIfPossible(q);
    return result;
  } catch (...) {
    HandleProcedureError(true, "ReturnStandardizedElevationDataset", kTPICodeFile);
  }
  return nullptr;
}

// Standardizes with the mean and deviation of the whole TPI raster, not of each neighbourhood, so
// values depend on the extent of the DEM. A TPI of 12 with an overall mean of 2 and deviation of 5
// becomes 2. The label goes into the status text and needs no blanks of its own.
std::shared_ptr<host::RasterDataset> ReturnStandardizedTPIDataset(
    const std::shared_ptr<host::Raster>& dem, const std::shared_ptr<host::Neighborhood>& neighborhood,
    const std::string& label, const std::string& layerText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::NeighborhoodOperator>& focal,
    const std::shared_ptr<host::ConstantRasterMaker>& constants, bool excludeIfAnyNull) {
  try {
    statusBar->SetMessage(0, "Calculating " + label + " from " + layerText + "...");
    auto math = std::make_shared<host::RasterMathOperator>();
    auto m = focal->FocalStatistics(dem, host::focal_statistic::Mean, *neighborhood, !excludeIfAnyNull);
    auto t = math->Minus(dem, m->RasterDataset());
    auto tpiBand = t->RasterDataset()->Item(0);
    // Must precede the reading of the mean and deviation, which are taken from these statistics.
    tpiBand->ComputeStatsAndHist();
    auto stats = tpiBand->Statistics();
    const double mean = stats->Mean();
    const double std = stats->StandardDeviation();
    // The two numbers become constant rasters to serve as operands of Minus and Divide; their grid
    // comes from SetTerrainEnvironment.
    auto cm = constants->MakeConstant(mean, false);
    auto cs = constants->MakeConstant(std, false);
    // A TPI of standard deviation 0 divides by zero: the engine gives
    // NoData there, never infinities.
    auto r = math->Divide(math->Minus(t->RasterDataset(), cm), cs);
    return Finish(r);
  } catch (...) {
    HandleProcedureError(true, "ReturnStandardizedTPIDataset", kTPICodeFile);
  }
  return nullptr;
}

// Gives slope in degrees, the unit in which the slope dialogs state their threshold. The
// statistics are computed as for the TPI surfaces.
std::shared_ptr<host::RasterDataset> ReturnSlopeDataset(const std::shared_ptr<host::Raster>& dem,
                                                        const std::shared_ptr<host::StatusBar>& statusBar,
                                                        const std::string& layerText) {
  try {
    statusBar->SetMessage(0, "Calculating Slope from " + layerText + "...");
    auto surface = std::make_shared<host::SurfaceOperator>();
    return Finish(surface->Slope(dem, host::slope_measurement::Degrees));
  } catch (...) {
    HandleProcedureError(true, "ReturnSlopeDataset", kTPICodeFile);
  }
  return nullptr;
}

// Gives constant rasters the DEM's cell size, extent and spatial reference, so that they line up
// with it cell by cell. Call it before any builder that uses MakeConstant; both standardized types
// do.
void SetTerrainEnvironment(host::ConstantRasterMaker& constants, const std::shared_ptr<host::Raster>& dem,
                           const std::shared_ptr<host::SpatialReference>& sr) {
  constants.SetCellSize(host::env_option::AsGiven, host::Variant(std::static_pointer_cast<os::Object>(dem)));
  constants.SetExtent(host::env_option::AsGiven, host::Variant(std::static_pointer_cast<os::Object>(dem)),
                      host::Variant(std::static_pointer_cast<os::Object>(dem)));
  constants.SetOutSpatialReference(sr);
}

// Expects constants to be prepared by SetTerrainEnvironment already. The plain TPI type uses math
// but not constants, and the standardized types the other way round, creating their own math
// operators.
std::shared_ptr<host::RasterDataset> BuildTPISurface(const TPIRequest& request,
                                                     const std::shared_ptr<host::Raster>& dem,
                                                     const std::shared_ptr<host::StatusBar>& statusBar,
                                                     const std::shared_ptr<host::NeighborhoodOperator>& focal,
                                                     const std::shared_ptr<host::RasterMathOperator>& math,
                                                     const std::shared_ptr<host::ConstantRasterMaker>& constants) {
  // Every builder takes the neighbourhood by reference.
  if (!request.Neighborhood) RaiseError(host::err::ObjectNotSet, "No neighbourhood was given", kTPICodeSource);
  const TPITypeRow* type = FindTPIType(request.TPIType);
  // An unknown type name is not raised here; the null travels on to SaveRequestedRaster, which
  // raises the error.
  if (!type) return nullptr;
  const bool strict = request.ExcludeIfAnyNull;
  switch (type->kind) {
    case TPIKind::TPI:
      return ReturnTPIDataset(dem, statusBar, request.LayerText, focal, request.Neighborhood, math, strict, " ");
    case TPIKind::StandardizedElevation:
      return ReturnStandardizedElevationDataset(dem, focal, statusBar, constants, request.Neighborhood,
                                                request.LayerText, strict, " ");
    case TPIKind::StandardizedTPI:
      return ReturnStandardizedTPIDataset(dem, request.Neighborhood, "TPI", request.LayerText, statusBar, focal,
                                          constants, strict);
  }
  return nullptr;
}

// Writes the surface under the requested name and returns the dataset that was saved, so later
// statistics and the layer belong to the output and not to the temporary surface.
std::shared_ptr<host::RasterDataset> SaveRequestedRaster(const TPIRequest& request,
                                                         const std::shared_ptr<host::RasterDataset>& surface,
                                                         int32_t pixelType) {
  if (!surface) RaiseError(host::err::ObjectNotSet, "No surface was built", kTPICodeSource);
  // The geodatabase branch uses the bare name: extension, format key and pixelType play no part in
  // it.
  if (request.IsGeodatabase) {
    auto gdb = host::Query<host::DatabaseRasterWorkspace>(request.OutputWorkspace);
    return gdb->SaveAsRasterDataset(request.OutputName, surface->CreateDefaultRaster());
  }
  auto folder = host::Query<host::RasterWorkspace>(request.OutputWorkspace);
  const std::string fileName = request.OutputName + request.FileExtension;
  {
    // The inner block ends the life of this raster before the file is opened again below.
    auto raster = surface->CreateDefaultRaster();
    raster->Properties()->SetPixelType(pixelType);
    // The saved raster keeps the DEM's grid (the storage cell size is only
    // a hint), so non-square cells stay as they are.
    raster->SaveAs(fileName, request.OutputWorkspace, request.FormatKey);
  }
  // Opens the file by the name it was saved under, for example "ridge" and ".tif" as "ridge.tif".
  return folder->OpenRasterDataset(fileName);
}

// Lists the settings one per line, each closed by a line break, and leaves the output lines to
// RasterOutputLines. It has no heading or rule, so a caller can set it inside a larger report.
std::string TPIParameterLines(const TPIRequest& request, const std::string& workspacePath) {
  std::string r;
  auto line = [&r](const std::string& text) { r += text + kCrLf; };
  line(" --> TPI Type = " + request.TPIType);
  line(" --> Input Raster Layer: " + request.LayerText);
  line(" --> " + request.NeighborhoodDescription);
  line(std::string(" --> Option to Mark as NoData if any NoData Cells in Neighborhood: ") +
       (request.ExcludeIfAnyNull ? "TRUE" : "FALSE"));
  return r + RasterOutputLines(request, workspacePath);
}

// Frames the parameters between two rules and appends timeLines unchanged, so any closing line
// break has to come with that text.
std::string TPIReportText(const TPIRequest& request, const std::string& workspacePath, const std::string& timeLines) {
  const std::string rule = kRule + kCrLf;
  return std::string("Calculate TPI Function Complete:") + kCrLf + rule + "Analysis Parameters:" + kCrLf +
         TPIParameterLines(request, workspacePath) + rule + timeLines;
}

// Returns the report, or "Function failed..." when a step throws and the error handler returns.
// Callers have to tell the two apart by the text.
std::string Create_TPI(const ToolContext& context, const TPIRequest& request) {
  // Declared outside the try block so that the handler can still stop it.
  std::shared_ptr<host::AnimationProgressor> animation;
  std::string result = "Function failed...";
  try {
    // Declared before the datasets: locals are destroyed in reverse order, so on a failure the
    // surface and output are released before the saved file is deleted.
    SavedOutput saved;
    auto statusBar = context.Application->StatusBar();
    animation = statusBar->ProgressAnimation();
    animation->Show();
    animation->Play(0, true, true);
    const os::DateTime began = os::Now();
    auto constants = std::make_shared<host::ConstantRasterMaker>();
    auto math = std::make_shared<host::RasterMathOperator>();
    auto focal = std::make_shared<host::NeighborhoodOperator>();

    auto dem = BandAsRaster(request.DEMBand);
    auto demDataset = request.DEMBand->RasterDataset();
    // Held for the final refresh, which takes its address and redraws just the area the DEM
    // covers.
    const host::Envelope demExtent = demDataset->Extent();
    SetTerrainEnvironment(*constants, dem, demDataset->SpatialReference());

    auto surface = BuildTPISurface(request, dem, statusBar, focal, math, constants);
    auto output = SaveRequestedRaster(request, surface, host::pixel_type::Float);
    // The name must be composed as in SaveRequestedRaster, or the clean-up would look for another
    // file. Geodatabase output is not held, so a later failure leaves it in place.
    if (!request.IsGeodatabase) saved.Hold(request.OutputWorkspace, request.OutputName + request.FileExtension);
    // Lets go of the temporary surface as soon as the saved copy exists.
    surface.reset();
    output->Item(0)->ComputeStatsAndHist();
    // From here the raster is complete: if adding the layer fails, the file stays.
    saved.Keep();
    AddStretchedLayer(context.Document, output, request.OutputName, host::stretch_type::StandardDeviations,
                      GreenYellowRedRamp());

    // Taken after the layer is added, so the reported time covers that step but not the redraw.
    const os::DateTime completed = os::Now();
    result = TPIReportText(request, request.OutputWorkspace->PathName(), ReturnTimeElapsed(began, completed));
    context.Document->UpdateContents();
    context.Document->ActiveView()->PartialRefresh(host::refresh_phase::Geography, nullptr, &demExtent);
    animation->Stop();
    animation->Hide();
    return result;
  } catch (...) {
    // Null if the failure came before the status bar handed out its animation.
    if (animation) {
      animation->Stop();
      animation->Hide();
    }
    HandleProcedureError(true, "Create_TPI", kTPICodeFile);
  }
  return "Function failed...";
}

}  // namespace quarnel
