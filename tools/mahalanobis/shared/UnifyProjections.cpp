/*
 * Brings the sample source and the variable records into the spatial reference of the first
 * variable, so that later steps can sample them together. UnifyProjections takes that reference
 * from the first record, collects the source's points or region raster in it, then prepares the
 * variables one after another in list order. The order matters, because the first variable also
 * supplies the cell size and the grid on which later polygon variables are rasterised. A stop at a
 * progress step or between two variables ends the run with an empty optional.
 */
#include "tools/mahalanobis/shared/UnifyProjections.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/CategoryRegion.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

SampleSourceItem SampleSourceItem::FromPoints(const PointSourceRecord& points) {
  SampleSourceItem item;
  item.PointLayer = points.Layer;
  item.UseAllPoints = points.UseAllPoints;
  return item;
}

SampleSourceItem SampleSourceItem::FromRegion(std::shared_ptr<RasterRegionRecord> region) {
  SampleSourceItem item;
  item.Region = std::move(region);
  return item;
}

namespace {

// Tries the raster route first, then the feature layer. A layer without a feature class yields
// null, which becomes a target of no reference, whereas data of any other kind raises an error.
std::shared_ptr<host::SpatialReference> SpatialReferenceOf(const std::shared_ptr<os::Object>& dataset) {
  if (auto geodataset = host::TryQuery<host::Geodataset>(dataset)) return geodataset->SpatialReference();
  if (auto layer = host::TryQuery<host::FeatureLayer>(dataset)) {
    if (auto features = layer->FeatureClass()) return features->SpatialReference();
    return nullptr;
  }
  RaiseError(host::err::InterfaceNotSupported, "The variable's data is neither a raster nor a feature layer");
}

}  // namespace

std::optional<UnifiedSources> UnifyProjections(const SampleSourceItem* source, MahalVariableList& variables,
                                               const std::shared_ptr<host::Application>& application,
                                               clsExtension& extension, MahalProgress& progress) {
  try {
    // Cleared first, so that a stop left from an earlier run is not taken for one of this run.
    progress.Stopped = false;
    // The raw pointer is borrowed from the holder, which therefore stays in scope for the whole
    // run. It may be null, hence the checks before each direct use.
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    if (variables.empty() || !variables.front())
      RaiseError(host::err::SubscriptOutOfRange, "There is no variable to bring into a common projection");
    UnifiedSources result;
    result.SpatialReference = SpatialReferenceOf(variables.front()->Dataset);
    const auto& target = result.SpatialReference;
    const int32_t n = static_cast<int32_t>(variables.size());
    // One step for the source plus one per variable: with 3 variables the total is 4, and the loop
    // below reports steps 2, 3 and 4.
    const int32_t innerTotal = n + 1;

    StageOptions first;
    first.innerBarText = "Forcing Uniform Projection, Source Data...";
    first.innerBarTotal = innerTotal;
    if (StageStep(progress, meter, application, "Setting Source Data Projection...", first)) return std::nullopt;

    // A point layer wins over a region when both are set; with a null source both results stay
    // null.
    if (source && source->PointLayer) {
      result.Points = CollectSamplePoints(source->PointLayer, source->UseAllPoints, target);
    } else if (source && source->Region) {
      result.Region = MakeCategoryRegion(*source->Region, target)->Item(0)->RasterDataset();
    }

    StageOptions second;
    // The inner bar keeps the count begun by the source step, since the loop goes on from step 2
    // of the same total.
    second.resetInnerBar = false;
    if (StageStep(progress, meter, application, "Setting Input Data Projection...", second)) return std::nullopt;

    // Counts only while there is no analysis grid, that is, when the first variable is itself a
    // polygon layer; PreparePolygonVariable prefers the grid once it has one.
    const double cellSize = CommonCellSize(*variables.front());
    // The first variable's grid, once it is prepared: every polygon variable
    // after it is rasterised on its cells, which the sampling and the
    // distance surface read.
    std::shared_ptr<host::RasterDataset> analysisGrid;
    for (int32_t i = 0; i < n; ++i) {
      if (meter) {
        meter->Est_Time_Left_Short(
            i + 2,
            "Forcing Uniform Projection, Input Data " + std::to_string(i + 1) + " of " + std::to_string(n) + "...",
            innerTotal);
        meter->Refresh();
        meter->icnProgressLine.Refresh();
        meter->icnProgressLineShort.Refresh();
        // Asked before the record is touched, so a stop here leaves this variable and the later
        // ones as they were.
        if (BailOutOfProgress(*meter, application)) {
          StopJob(progress, meter);
          return std::nullopt;
        }
      }
      MahalVariableRecord& variable = *variables[static_cast<size_t>(i)];
      if (variable.IsRaster()) {
        PrepareRasterVariable(variable, target);
      } else {
        PreparePolygonVariable(variable, target, cellSize, analysisGrid);
      }
      if (i == 0) analysisGrid = variable.PreparedRaster;
    }
    if (meter) meter->ResetShortTimer();
    return result;
  } catch (...) {
    HandleProcedureError(false, "UnifyProjections", kMahalFunctionsPath);
  }
  return std::nullopt;
}

}  // namespace quarnel
