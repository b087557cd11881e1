/*
 * Gives each variable record a raster to sample in the target reference, and gathers the sample
 * points in that reference. A raster variable uses its own dataset or a projected one; a polygon
 * variable is first copied into the target reference in memory if needed, then rasterised into the
 * temporary folder. Both paths end by setting PreparedRaster, BandIndex, MadeDataset and Prepared,
 * in that order, so an error on the way does not mark the record as prepared.
 * ReplaceBandsByRasters belongs before them, because the raster path reads item 0 of the record's
 * raster.
 */
#include "tools/mahalanobis/shared/VariablePreparation.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/UniqueNames.h"
#include "platform/host/analysis/RasterAnalysisEnvironment.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

namespace {

constexpr int32_t kBilinear = 1;

// The session's temporary folder, without its final separator.
std::string TemporaryRasterFolder() {
  // Repeated separators go too, but a lone one stays: "/tmp/s//" becomes "/tmp/s", while "/" is
  // kept, as an empty path would no longer name the root.
  std::string folder = os::SessionTempFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A copy of the feature class in memory, holding only the shapes, projected
// into `target`, and the value field; written through one buffered cursor.
std::shared_ptr<host::FeatureClass> ProjectedCopy(const std::shared_ptr<host::FeatureClass>& source,
                                                  const std::shared_ptr<host::Field>& valueField,
                                                  const std::shared_ptr<host::SpatialReference>& target) {
  auto definition = std::make_shared<host::GeometryDef>();
  definition->SetGeometryType(source->ShapeType());
  // The copy is declared in the target reference, so the shapes have to be projected before they
  // are inserted.
  definition->SetSpatialReference(target);
  auto shape = std::make_shared<host::Field>();
  shape->SetName(source->ShapeFieldName());
  shape->SetType(host::field_type::Geometry);
  shape->SetGeometryDef(definition);
  // The clone keeps the field's name, by which PreparePolygonVariable later names the value field,
  // whichever class it ends up with.
  auto value = valueField->Clone();
  auto fields = std::make_shared<host::Fields>();
  fields->AddField(shape);
  fields->AddField(value);

  auto workspace =
      host::Query<host::FeatureWorkspace>(host::InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open());
  auto copy = workspace->CreateFeatureClass("InMemory", fields, nullptr, nullptr, 1, shape->Name(), "");
  // The two positions are looked up separately: the copy is created from just two fields, so the
  // value field need not stand where it does in the source.
  const int32_t from = source->FindField(valueField->Name());
  const int32_t to = copy->FindField(value->Name());
  auto features = source->Search(nullptr, true);
  // One buffer is reused for all rows. Shape and value are both set on each pass, so nothing of
  // the previous feature remains.
  auto buffer = copy->CreateFeatureBuffer();
  auto insert = copy->Insert(true);
  while (auto feature = features->NextFeature()) {
    auto geometry = feature->Shape();
    // A missing or empty shape has nothing to project, but its row is still inserted with its
    // value.
    if (geometry && !geometry->IsEmpty()) geometry->Project(target);
    buffer->SetShape(geometry);
    buffer->SetValue(to, feature->Value(from));
    insert->InsertFeature(buffer);
  }
  // The cursor is buffered, so the last rows must be written out before the class is handed to the
  // rasteriser.
  insert->Flush();
  return copy;
}

}  // namespace

// Edits the records in place. CommonCellSize and PrepareRasterVariable query the dataset as a
// raster, which is why a bare band is wrapped in one; null entries, polygon variables and datasets
// that are not a band are left alone.
void ReplaceBandsByRasters(MahalVariableList& variables) {
  for (const auto& variable : variables) {
    if (!variable || !variable->IsRaster()) continue;
    if (auto band = host::TryQuery<host::RasterBand>(variable->Dataset)) {
      auto raster = std::make_shared<host::Raster>();
      raster->AppendBand(band);
      variable->Dataset = raster;
    }
  }
}

std::shared_ptr<host::PointCollection> CollectSamplePoints(const std::shared_ptr<host::FeatureLayer>& layer,
                                                           bool useAll,
                                                           const std::shared_ptr<host::SpatialReference>& target) {
  if (!layer) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  const auto featureClass = layer->FeatureClass();
  if (!featureClass) RaiseError(host::err::ObjectNotSet, "The point layer '" + layer->Name() + "' has no data");
  std::shared_ptr<host::RowCursor> cursor;
  if (useAll) {
    // When the selection is wanted but there is none, the cursor stays null and the result is an
    // empty collection, not an error.
    cursor = featureClass->Search(nullptr, true);
  } else if (auto selection = layer->Selection()->SelectionSet()) {
    cursor = selection->Search(nullptr, true);
  }
  auto points = std::make_shared<host::PointCollection>();
  points->AssignSpatialReference(target);
  std::vector<host::Point> read;
  while (cursor) {
    auto feature = cursor->NextFeature();
    if (!feature) break;
    auto point = host::TryQuery<host::Point>(feature->Shape());
    // Shapes that are not points are passed over here as well, where ReadPoints of the
    // point-values job raises an error. The result can hold fewer points than the layer has
    // features.
    if (!point || point->IsEmpty()) continue;
    // Compared for each point by its own reference, so only those lying elsewhere are projected.
    if (!CompareSpatialReferences(point->SpatialReference(), target)) point->Project(target);
    read.push_back(*point);
  }
  points->AddPoints(read);
  return points;
}

double CommonCellSize(const MahalVariableRecord& first) {
  if (first.IsRaster()) {
    const auto size = host::Query<host::Raster>(first.Dataset)->Properties()->MeanCellSize();
    // Cells that are not square are averaged: 30 wide by 20 high gives 25.
    return (size.X + size.Y) / 2;
  }
  host::RasterAnalysisEnvironment environment;
  int32_t option = host::env_option::AsGiven;
  host::Variant cellSize;
  environment.GetCellSize(option, cellSize);
  // A setting that is not a number counts as 0.
  return cellSize.IsNumeric() ? cellSize.ToDouble() : 0.0;
}

void PrepareRasterVariable(MahalVariableRecord& variable, const std::shared_ptr<host::SpatialReference>& target) {
  const auto raster = host::Query<host::Raster>(variable.Dataset);
  const auto band = raster->Item(0);
  const auto dataset = band->RasterDataset();
  // In the target reference already, the stored dataset is used as it is: nothing is written, and
  // BandIndex is the band's place in that dataset, which need not be 0. MadeDataset separates this
  // case from the rasters created by this stage.
  if (CompareSpatialReferences(target, dataset->SpatialReference())) {
    variable.PreparedRaster = dataset;
    variable.BandIndex = band->Index();
    variable.MadeDataset = false;
  } else {
    // Only the variable's own band: the projection of a dataset carries its
    // first band alone, and one band is all the sampling reads.
    auto projected = host::TransformationOperator().ProjectFast(raster, target, kBilinear);
    variable.PreparedRaster = projected->RasterDataset();
    variable.BandIndex = 0;
    variable.MadeDataset = true;
  }
  variable.Prepared = true;
}

void PreparePolygonVariable(MahalVariableRecord& variable, const std::shared_ptr<host::SpatialReference>& target,
                            double cellSize, const std::shared_ptr<host::RasterDataset>& analysisGrid) {
  const auto layer = host::Query<host::FeatureLayer>(variable.Dataset);
  // Not const, because the in-memory copy takes its place when the layer lies in another
  // reference.
  auto features = layer->FeatureClass();
  if (!features) RaiseError(host::err::ObjectNotSet, "The polygon layer '" + layer->Name() + "' has no data");
  if (!variable.Field) RaiseError(host::err::ObjectNotSet, "The polygon variable '" + layer->Name() + "' has no field");
  // The field is required before this point, since both the projected copy and the descriptor
  // below take its name.
  if (!CompareSpatialReferences(target, features->SpatialReference()))
    features = ProjectedCopy(features, variable.Field, target);

  host::FeatureDescriptor descriptor;
  descriptor.Create(features, nullptr, variable.Field->Name());
  host::RasterConversionOperator conversion;
  if (analysisGrid) {
    // The analysis grid's own cells, each taking the polygon that holds its
    // centre: on a grid anchored at the layer's extent, read on the analysis
    // grid by nearest neighbour, a cell near a polygon's edge took the value
    // of the polygon beside it.
    conversion.SetCellSize(host::env_option::AsGiven, host::Variant(analysisGrid));
    // The empty middle argument sets no extent of its own, so the layer's applies; the grid is
    // passed to supply the cell lines to snap to.
    conversion.SetExtent(host::env_option::MinimumOf, host::Variant(), host::Variant(analysisGrid));
  } else {
    conversion.SetCellSize(host::env_option::AsGiven, host::Variant(cellSize));
  }
  const std::string folder = TemporaryRasterFolder();
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(folder, 0);
  // All polygon variables are written to the same folder, so each needs a name not yet taken
  // there; a second one beside "MahalVar" becomes "MahalVar_2".
  const std::string name = MakeUniqueRasterName(kKindGridFolder, folder, "MahalVar", true);
  variable.PreparedRaster = conversion.ToRasterDataset(descriptor, "GRID", workspace, name);
  // The new raster holds just the one field, so its values are in the first band.
  variable.BandIndex = 0;
  variable.MadeDataset = true;
  variable.Prepared = true;
}

}  // namespace quarnel
