#include "stats/GridFunctions.h"

#include "stats/GridSampling.h"

namespace quarnel {

using namespace sampling;

double ReturnPixelWidth(const std::shared_ptr<host::Raster>& raster) {
  try {
    if (!raster) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const int32_t columns = raster->Properties()->Width();
    if (columns <= 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    return raster->Extent().Width() / columns;
  } catch (...) {
    HandleProcedureError(true, "ReturnPixelWidth", __FILE__);
    return 0;
  }
}

double ReturnPixelHeight(const std::shared_ptr<host::Raster>& raster) {
  try {
    if (!raster) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const int32_t rows = raster->Properties()->Height();
    if (rows <= 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    return raster->Extent().Height() / rows;
  } catch (...) {
    HandleProcedureError(true, "ReturnPixelHeight", __FILE__);
    return 0;
  }
}

double ReturnCellSize(const std::shared_ptr<host::Raster>& raster) {
  try {
    if (!raster) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const int32_t rows = raster->Properties()->Height();
    if (rows <= 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    return raster->Extent().Height() / rows;
  } catch (...) {
    HandleProcedureError(true, "ReturnCellSize", __FILE__);
    return 0;
  }
}

bool IsCellNaN(const host::Variant& value) {
  try {
    return value.IsNumeric() && std::isnan(value.ToDouble());
  } catch (...) {
    return false;
  }
}

std::shared_ptr<host::VariantArray> CellValues2(const std::shared_ptr<host::PointCollection>& points,
                                                const std::shared_ptr<host::Raster>& raster, int32_t bandIndex) {
  try {
    const CellGeometry grid(raster);
    NoProgress none;
    return Sample(points, none, ExactReader(raster, grid, bandIndex));
  } catch (...) {
    HandleProcedureError(true, "CellValues2", __FILE__);
    return nullptr;
  }
}

std::shared_ptr<host::VariantArray> CellValues4CellInterp(const std::shared_ptr<host::PointCollection>& points,
                                                          const std::shared_ptr<host::Raster>& raster,
                                                          int32_t bandIndex) {
  try {
    const CellGeometry grid(raster);
    NoProgress none;
    return Sample(points, none, BilinearReader(raster, grid, bandIndex));
  } catch (...) {
    HandleProcedureError(true, "CellValues4CellInterp", __FILE__);
    return nullptr;
  }
}

}  // namespace quarnel
