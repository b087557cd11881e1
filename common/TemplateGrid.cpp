/*
 * Brings rasters onto the cell grid of a template band. The settings are read from the band once
 * and then applied to each analysis operator, so that they all work with the same cell size,
 * extent and spatial reference. The aligner prepares its operators and two constant rasters of
 * value 1 when constructed; after that, Align multiplies by one of the constants and Resample uses
 * the transformation operator.
 */
#include "common/TemplateGrid.h"

#include "common/ErrorHandling.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"

namespace quarnel {

bool IsFloatBand(const std::shared_ptr<host::RasterBand>& band) {
  return !host::IsIntegerPixelType(band->Properties()->PixelType());
}

TemplateGridSettings::TemplateGridSettings(const std::shared_ptr<host::RasterBand>& templateBand) {
  auto props = templateBand->Properties();
  const host::PixelPair cell = props->MeanCellSize();
  sr = props->SpatialReference();
  templateRaster = templateBand->RasterDataset()->CreateDefaultRaster();
  shrunkExtent = std::make_shared<host::Envelope>(props->Extent());
  // A tenth of a cell comes off each side, so 3 units for cells of 30. The edge stays within the
  // template's outermost cells, and rounding cannot push it into an extra row or column.
  shrunkExtent->Expand(-cell.X / 10, -cell.Y / 10, false);
  shrunkExtent->AssignSpatialReference(sr);
}

void TemplateGridSettings::ApplyTo(host::AnalysisEnvironment& op) const {
  op.SetOutSpatialReference(sr);
  op.SetCellSize(host::env_option::AsGiven, host::Variant(templateRaster));
  // The template raster goes along with the extent so that the output cells line up with its
  // cells.
  op.SetExtent(host::env_option::AsGiven, host::Variant(shrunkExtent), host::Variant(templateRaster));
  // The constructor sets no mask; without one, the operator's own mask setting is left alone.
  if (mask) op.SetMask(mask);
}

TemplateGridAligner::TemplateGridAligner(const TemplateGridSettings& settings)
    : math_(std::make_shared<host::RasterMathOperator>()), resample_(std::make_shared<host::TransformationOperator>()) {
  host::ConstantRasterMaker constants;
  // The settings must be in place before the constants are made, since they determine the grid the
  // constants cover.
  settings.ApplyTo(constants);
  one_ = constants.MakeConstant(1.0, false);
  integerOne_ = constants.MakeConstant(1.0, true);
  settings.ApplyTo(*math_);
  settings.ApplyTo(*resample_);
}

std::shared_ptr<host::RasterBand> TemplateGridAligner::Resample(const std::shared_ptr<host::RasterBand>& band) const {
  auto result = resample_->Resample(band);
  if (!result) RaiseError(host::err::ObjectNotSet, "The alignment returned no raster");
  return result->Item(0);
}

std::shared_ptr<host::RasterBand> TemplateGridAligner::Align(const std::shared_ptr<os::Object>& input,
                                                             bool floatInput) const {
  // Multiplying by 1 keeps the values while the operator writes them on the template's grid. The
  // integer constant keeps integer input integer.
  auto result = math_->Times(input, floatInput ? one_ : integerOne_);
  if (!result) RaiseError(host::err::ObjectNotSet, "The alignment returned no raster");
  return result->RasterDataset()->Item(0);
}

}  // namespace quarnel
