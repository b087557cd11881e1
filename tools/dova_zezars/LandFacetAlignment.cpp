/*
 * Builds the raster stack that the cell pass later classifies. The template band is resampled
 * first, then the step 3 variables are taken in list order and each adds one band. A raster band
 * goes straight through the aligner; a polygon layer is first converted to a temporary grid on its
 * field, read back through the math operator and then aligned. The state records the variable in
 * hand before work on it starts, and progress advances with each long step.
 */
#include "tools/dova_zezars/LandFacetAlignment.h"

#include "common/ErrorHandling.h"
#include "common/TemplateGrid.h"
#include "common/TemporaryGrids.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Progress.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetState.h"
#include "ui/progress/PassProgress.h"

namespace quarnel {

// Needs step1 with its categorical band and step3 set. An empty variable list gives a stack of the
// template alone. Errors are not caught here: they leave through the caller.
std::shared_ptr<host::Raster> AlignLandFacetInputs(const LandFacetInputs& in, LandFacetState& s, PassProgress& progress,
                                                   TemporaryGrids& temporaries) {
  // The alignments and rasterisations below are long host calls: the engine
  // keeps the meter alive and hears a Stop while they run.
  const host::engine::ProgressScope alive([&progress](double) { progress.Pulse(); });
  const auto& templateBand = in.step1->CategoricalBand;
  auto templateProps = templateBand->Properties();
  const host::PixelPair cell = templateProps->MeanCellSize();
  // The mean of cell width and height: 30 by 32 gives 31.
  s.dblCellSize = (cell.X + cell.Y) / 2;
  const TemplateGridSettings settings(templateBand);
  s.Hold("pTemplateRaster");
  s.Hold("pTemplateDataset");
  s.Hold("pTemplateProps");
  s.Hold("pTemplateSpRef");
  s.Hold("pEnv");
  const TemplateGridAligner aligner(settings);
  auto& math = aligner.Math();
  s.Hold("pRastMakerOp");
  s.Hold("pOneDataset");
  s.Hold("pMathOp");
  auto stack = std::make_shared<host::Raster>();
  // Every value of the template and of the raster variables as it is (a
  // UInt32 category above 2^31 - 1, an Int32 value of -2147483648).
  stack->AppendBand(aligner.Resample(templateBand));
  auto stackProps = stack->Properties();
  stackProps->SetResampleMethod(0);
  stackProps->SetSpatialReference(settings.sr);
  // The cell pass derives cell centres and its row and column counts from the stack's properties,
  // so they must be the template's own.
  stackProps->SetExtent(templateProps->Extent());
  stackProps->SetWidth(templateProps->Width());
  stackProps->SetHeight(templateProps->Height());
  s.Hold("pInputRaster");

  std::shared_ptr<host::RasterConversionOperator> conversion;
  std::shared_ptr<host::Workspace> gridFolder;
  for (const auto& variable : in.step3->Variables) {
    // The subtraction gives the position only because the loop variable is a reference into the
    // vector; a copy would break it. The third variable gets 2, and its band in the stack is 3.
    s.lngIndex = &variable - in.step3->Variables.data();
    s.strVariableName = variable.Label;
    s.strLayerName = variable.ListText;
    s.strFieldName = variable.FieldName;
    if (auto band = std::dynamic_pointer_cast<host::RasterBand>(variable.Layer)) {
      progress.NextStep(variable.ListText);
      s.lngTransformCounter = progress.StepNumber();
      stack->AppendBand(aligner.Resample(band));
      continue;
    }
    auto layer = std::dynamic_pointer_cast<host::FeatureLayer>(variable.Layer);
    if (!layer)
      RaiseError(host::err::TypeMismatch,
                 "The variable '" + variable.Label + "' is neither a raster band nor a polygon layer",
                 kLandFacetFunctionsSource);
    const std::string name = layer->Name();
    s.strAddName = name;
    progress.NextStep(name);
    s.lngTransformCounter = progress.StepNumber();
    auto features = layer->FeatureClass();
    if (!features)
      RaiseError(host::err::ObjectNotSet, "The polygon layer '" + name + "' has no feature class",
                 kLandFacetFunctionsSource);
    // Made at the first polygon layer and reused by later ones; a run with raster variables alone
    // never opens the output folder here.
    if (!conversion) {
      conversion = std::make_shared<host::RasterConversionOperator>();
      settings.ApplyTo(*conversion);
      gridFolder = host::RasterFolderWorkspaceFactory().OpenFromFile(in.outputFolder, 0);
      temporaries.NoteInfoFolder();
      s.Hold("pConOp");
      s.Hold("pRastWS");
    }
    host::FeatureDescriptor descriptor;
    descriptor.Create(features, nullptr, variable.FieldName);
    s.strTempName = temporaries.NewGridName();
    auto grid = conversion->ToRasterDataset(descriptor, "GRID", gridFolder, s.strTempName);
    temporaries.Hold(grid);
    s.Hold("pTempConversionRasterDataset");
    progress.NextStep(name);
    s.lngTransformCounter = progress.StepNumber();
    // Taken from the converted grid, not from the field. One flag picks both the read and the
    // alignment, so the two agree on the cell type.
    const bool floatField = IsFloatBand(grid->Item(0));
    auto read = floatField ? math.Float(grid) : math.Int(grid);
    auto band = aligner.Align(read->RasterDataset(), floatField);
    // Computing the statistics takes the cells off the temporary grid.
    band->ComputeStatsAndHist();
    // A variable that added no band would shift all later ones against their columns in the
    // centroids.
    stack->AppendBand(band);
    temporaries.DeleteGrid();
    s.Drop("pTempConversionRasterDataset");
  }
  return stack;
}

}  // namespace quarnel
