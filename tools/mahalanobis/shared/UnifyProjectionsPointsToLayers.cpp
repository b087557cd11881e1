/*
 * Reads the values of the variables at a set of points while leaving the variables in their own
 * spatial references: it is the points that are projected. UnifyProjectionsPointsToLayers reads
 * the chosen points once through ReadPoints and passes that one set to SampleVariable for each
 * record, which stores a projected copy of the points and the values found there. Rasters are read
 * by cell, polygon layers by a spatial search under each point. The shared set keeps its original
 * coordinates throughout, and its reference is the one reported in the result.
 */
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/QueryFilter.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "stats/GridFunctions.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "tools/mahalanobis/shared/PointValues.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {
namespace {

// The chosen points in cursor order: all features, or the selected ones.
PointSetRecord ReadPoints(const PointSourceRecord& source) {
  if (!source.Layer) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  const auto featureClass = source.Layer->FeatureClass();
  if (!featureClass) RaiseError(host::err::ObjectNotSet, "The point layer '" + source.Layer->Name() + "' has no data");
  const auto selection = source.Layer->Selection();
  const auto selected = selection->SelectionSet();
  PointSetRecord set;
  set.Points = std::make_shared<host::PointCollection>();
  // The points stay in the layer's own reference here; projecting is left to SampleVariable, which
  // does it per variable.
  set.Points->AssignSpatialReference(featureClass->SpatialReference());
  std::shared_ptr<host::RowCursor> cursor;
  if (source.UseAllPoints) {
    cursor = featureClass->Search(nullptr, true);
  } else if (selected) {
    // Without a selection set the cursor stays null, the loop below is skipped and the point set
    // comes back empty.
    cursor = selected->Search(nullptr, true);
  }
  std::vector<host::Point> points;
  while (cursor) {
    auto feature = cursor->NextFeature();
    if (!feature) break;
    auto point = host::TryQuery<host::Point>(feature->Shape());
    // A shape that is not a point ends the run instead of being skipped. Id and point are appended
    // together, so the same index in both lists means the same feature.
    if (!point) RaiseError(host::err::TypeMismatch, "A feature of '" + source.Layer->Name() + "' is not a point");
    set.Oids.push_back(feature->OID());
    points.push_back(*point);
  }
  set.Points->AddPoints(points);
  // Only a run over the selection touches the layer: the set fetched before the search is put back
  // and the change announced.
  if (!source.UseAllPoints) {
    selection->SetSelectionSet(selected);
    selection->SelectionChanged();
  }
  return set;
}

// SampleVariable calls this before PolygonValues, so the check for a layer without a feature class
// also covers the search there, which uses the class without testing it again.
std::shared_ptr<host::SpatialReference> ReferenceOf(const MahalVariableRecord& variable) {
  if (variable.IsRaster()) return host::Query<host::Geodataset>(variable.Dataset)->SpatialReference();
  const auto features = host::Query<host::FeatureLayer>(variable.Dataset)->FeatureClass();
  if (!features) RaiseError(host::err::ObjectNotSet, "The layer '" + variable.DisplayName + "' has no data");
  return features->SpatialReference();
}

// The attribute of the first polygon a search under each point returns;
// Null where none lies under it.
std::shared_ptr<host::VariantArray> PolygonValues(const MahalVariableRecord& variable,
                                                  const host::PointCollection& points) {
  const auto features = host::Query<host::FeatureLayer>(variable.Dataset)->FeatureClass();
  // One filter serves all the points; only its geometry is exchanged on each pass.
  host::SpatialFilter filter;
  filter.SetSpatialRel(host::spatial_rel::Intersects);
  auto values = host::VariantArray::Create();
  for (int32_t i = 0; i < points.PointCount(); ++i) {
    auto point = std::make_shared<host::Point>(points.Point(i));
    // The point leaves the collection as a separate object, so it is given the collection's
    // reference before it serves as the search geometry. By then SampleVariable has brought the
    // collection into the layer's reference.
    point->AssignSpatialReference(points.SpatialReference());
    filter.SetGeometry(point);
    auto cursor = features->Search(&filter, true);
    auto feature = cursor ? cursor->NextFeature() : nullptr;
    // One value is added per point, found or not, so positions match the points: if only the
    // second of three points lies in a polygon, the list is Null, value, Null.
    values->Add(feature ? feature->Value(variable.FieldIndex) : host::Variant::Null());
  }
  return values;
}

void SampleVariable(MahalVariableRecord& variable, const PointSetRecord& set, bool exactCellValues) {
  // Every variable reads its own copy of the points, projected only where
  // the layer lies in another spatial reference.
  auto points = std::static_pointer_cast<host::PointCollection>(set.Points->Clone());
  // Has to be read before the raster branch below replaces the record's Dataset.
  const auto reference = ReferenceOf(variable);
  if (!CompareSpatialReferences(set.Points->SpatialReference(), reference)) points->Project(reference);
  // The record keeps the very collection its values are read from, so coordinates and values
  // belong together.
  variable.PointsInOwnReference = points;
  if (variable.IsRaster()) {
    // The band is read in its whole raster, where it keeps its place.
    const auto band = host::Query<host::Raster>(variable.Dataset)->Item(0);
    // After ReplaceBandsByRasters the chosen band is item 0 of a raster of its own, yet may sit
    // further on in its dataset. Dataset and BandIndex therefore change together: an index into
    // the whole raster would be wrong for the single-band one. The band is fetched before Dataset
    // is overwritten.
    const auto whole = band->RasterDataset()->CreateDefaultRaster();
    variable.Dataset = whole;
    variable.BandIndex = band->Index();
    // The flag chooses only how raster cells are read; polygon variables ignore it.
    variable.PointValues = exactCellValues ? CellValues2(points, whole, variable.BandIndex)
                                           : CellValues4CellInterp(points, whole, variable.BandIndex);
  } else {
    variable.PointValues = PolygonValues(variable, *points);
  }
}

}  // namespace

std::optional<PointValuesResult> UnifyProjectionsPointsToLayers(const PointValuesRequest& request,
                                                                const std::shared_ptr<host::Application>& application,
                                                                clsExtension& extension, MahalProgress& progress,
                                                                bool exactCellValues) {
  try {
    progress.Stopped = false;
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    if (!request.Points) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    PointValuesResult result;
    result.PointSet = ReadPoints(*request.Points);
    const int32_t n = static_cast<int32_t>(request.Variables.size());
    // The points take step 1 and each variable one more, so 4 variables give a total of 5 and the
    // loop reports steps 2 to 5.
    const int32_t innerTotal = n + 1;

    StageOptions first;
    first.innerBarText = "Forcing Uniform Projection, Source Data...";
    first.innerBarTotal = innerTotal;
    first.meterText = "Setting Source Data Projection...";
    if (StageStep(progress, meter, application, "Identifying Source Data Projection...", first)) return std::nullopt;
    StageOptions second;
    second.resetInnerBar = false;
    if (StageStep(progress, meter, application, "Setting Input Data Projection...", second)) return std::nullopt;

    for (int32_t i = 0; i < n; ++i) {
      if (meter) {
        bool estimate = false;
        // The main bar moves on by the variable's index from the current step count; StepCounter
        // itself is not changed here.
        meter->Est_Time_Left(progress.StepCounter + i, "Setting Source Data Projection...", "Calculating Data...",
                             estimate, -999, -999);
        meter->Est_Time_Left_Short(
            i + 2,
            "Forcing Uniform Projection, Input Data " + std::to_string(i + 1) + " of " + std::to_string(n) + "...",
            innerTotal);
        meter->Refresh();
        meter->icnProgressLine.Refresh();
        meter->icnProgressLineShort.Refresh();
        // Asked before the variable is sampled. Records handled in earlier passes keep their new
        // dataset, points and values even though no result is returned.
        if (BailOutOfProgress(*meter, application)) {
          StopJob(progress, meter);
          return std::nullopt;
        }
      }
      const auto& variable = request.Variables[static_cast<size_t>(i)];
      // Tested only when the loop reaches the record, so those before a null entry have already
      // been rewritten when the error is raised.
      if (!variable) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
      SampleVariable(*variable, result.PointSet, exactCellValues);
    }
    if (meter) meter->ResetShortTimer();
    // The list holds pointers to the records, so these are the same records SampleVariable has
    // just filled, not fresh copies.
    result.Variables = request.Variables;
    // The reference of the points as read, not that of any variable; each variable's projected
    // points are in its own record.
    result.SpatialReference = result.PointSet.Points->SpatialReference();
    return result;
  } catch (...) {
    HandleProcedureError(false, "UnifyProjectionsPointsToLayers", "Mahal_Functions");
  }
  return std::nullopt;
}

}  // namespace quarnel
