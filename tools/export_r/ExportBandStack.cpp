#include "tools/export_r/ExportBandStack.h"

#include <limits>

#include "common/ErrorHandling.h"
#include "common/Paths.h"
#include "common/TemplateGrid.h"
#include "common/UniqueNames.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Progress.h"
#include "platform/os/Files.h"
#include "tools/export_r/ExportProgress.h"
#include "tools/export_r/ExportRequest.h"

namespace quarnel {
bool IsFloatTemplate(const ExportRequest& request) { return IsFloatBand(request.TemplateBand); }

namespace {

constexpr double kNoNoData = std::numeric_limits<double>::quiet_NaN();

double DeclaredNoData(const std::shared_ptr<host::RasterBand>& band) {
  const host::Variant v = band->Properties()->NoDataValue();
  return v.IsEmpty() ? kNoNoData : v.ToDouble();
}

}  // namespace

ExportBandStacks BuildBandStack(const ExportRequest& request, const std::string& folder, ExportTemporaries& temporaries,
                                ExportProgress& progress) {
  // The alignments and rasterisations below are long host calls: the engine
  // keeps the meter alive and hears a Stop while they run.
  const host::engine::ProgressScope alive([&progress](double) { progress.Pulse(); });

  // Phase 4: the analysis environment and the constants.
  const auto& templateBand = request.TemplateBand;
  auto templateProps = templateBand->Properties();
  TemplateGridSettings settings(templateBand);
  if (request.Clip) {
    if (!request.ClipLayer) RaiseError(host::err::ObjectNotSet, "The clip layer is missing");
    settings.mask = request.ClipLayer->FeatureClass();
    if (!settings.mask)
      RaiseError(host::err::ObjectNotSet, "The clip layer '" + request.ClipLayer->Name() + "' has no feature class");
  }
  const TemplateGridAligner aligner(settings);
  auto& math = aligner.Math();

  // Phase 5: the stacks and their first band, the template.
  ExportBandStacks stacks{std::make_shared<host::Raster>(), std::make_shared<host::Raster>(), {}};
  const auto appendToBoth = [&stacks](const std::shared_ptr<host::RasterBand>& band, double noData) {
    stacks.cells->AppendBand(band);
    stacks.combined->AppendBand(band);
    stacks.noData.push_back(noData);
  };
  // The template's values as they are (a UInt32 category above 2^31 - 1,
  // an Int32 category of -2147483648), as the rasters' below.
  appendToBoth(aligner.Resample(templateBand), kNoNoData);
  for (const auto& stack : {stacks.cells, stacks.combined}) {
    auto stackProps = stack->Properties();
    stackProps->SetResampleMethod(0);
    stackProps->SetSpatialReference(settings.sr);
    stackProps->SetExtent(templateProps->Extent());
    stackProps->SetWidth(templateProps->Width());
    stackProps->SetHeight(templateProps->Height());
  }

  // Phase 6: the rasters.
  for (const auto& raster : request.Rasters) {
    progress.NextStep(raster.Label);
    if (!raster.Band) RaiseError(host::err::ObjectNotSet, "The raster '" + raster.Label + "' has no band");
    const auto band = aligner.Resample(raster.Band);
    stacks.cells->AppendBand(band);
    stacks.combined->AppendBand(band);
    stacks.noData.push_back(DeclaredNoData(raster.Band));
  }

  // Phase 7: the feature rows, each rasterised into a temporary grid in the
  // output folder, read through the one-input operation that keeps its
  // type and aligned like the rasters.
  if (request.FeatureRows.empty()) return stacks;
  auto conversion = std::make_shared<host::RasterConversionOperator>();
  settings.ApplyTo(*conversion);
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(folder, 0);
  temporaries.NoteInfoFolder();
  for (const auto& row : request.FeatureRows) {
    if (!row.Layer || !row.Field) RaiseError(host::err::ObjectNotSet, "A feature row has no layer or no field");
    const std::string name = row.Layer->Name();
    progress.NextStep(name);
    auto features = row.Layer->FeatureClass();
    if (!features) RaiseError(host::err::ObjectNotSet, "The feature layer '" + name + "' has no feature class");
    host::FeatureDescriptor descriptor;
    descriptor.Create(features, nullptr, row.Field->Name());
    auto grid = conversion->ToRasterDataset(descriptor, "GRID", workspace, temporaries.NewGridName());
    temporaries.Hold(grid);
    progress.NextStep(name);
    const bool floatField = IsFloatBand(grid->Item(0));
    auto read = floatField ? math.Float(grid) : math.Int(grid);
    progress.NextStep(name);
    auto band = aligner.Align(read->RasterDataset(), floatField);
    // Computing the statistics also takes the cells off the temporary grid.
    band->ComputeStatsAndHist();
    appendToBoth(band, DeclaredNoData(band));
    temporaries.DeleteGrid();
  }
  return stacks;
}

}  // namespace quarnel
