/*
 * Answers two kinds of question about a raster: how large its cells are, and what it holds under
 * each of a list of points. The size functions share one division of extent by cell count. The
 * samplers share one routine that builds the grid geometry, makes a reader for it and runs that
 * reader over the points, so they differ only in the reader they name. Errors are reported under
 * the public function's name and end in 0 or a null array.
 */
#include "stats/GridFunctions.h"

#include "stats/GridSampling.h"

namespace quarnel {

using namespace sampling;

namespace {

// The extent's width over the column count, or its height over the row count.
double ExtentPerCell(const std::shared_ptr<host::Raster>& raster, bool across, const char* procedure) {
  try {
    if (!raster) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const auto properties = raster->Properties();
    const int32_t cells = across ? properties->Width() : properties->Height();
    // Floating-point division by zero would give infinity or NaN rather than an error, so the
    // count is tested first.
    if (cells <= 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    const host::Envelope extent = raster->Extent();
    return (across ? extent.Width() : extent.Height()) / cells;
  } catch (...) {
    // CellGeometry rejects the 0 returned here, so no sampler divides by it.
    HandleProcedureError(true, procedure, "GridFunctions");
    return 0;
  }
}

// makeReader is called once, after the geometry has been checked. NoProgress cannot stop the loop,
// so a null result here means an error.
template <class MakeReader>
std::shared_ptr<host::VariantArray> SampleEveryPoint(const char* procedure, MakeReader makeReader,
                                                     const std::shared_ptr<host::PointCollection>& points,
                                                     const std::shared_ptr<host::Raster>& raster, int32_t bandIndex) {
  try {
    const CellGeometry grid(raster);
    NoProgress none;
    return Sample(points, none, makeReader(raster, grid, bandIndex));
  } catch (...) {
    HandleProcedureError(true, procedure, "GridFunctions");
    return nullptr;
  }
}

}  // namespace

double ReturnPixelWidth(const std::shared_ptr<host::Raster>& raster) {
  return ExtentPerCell(raster, true, "ReturnPixelWidth");
}

double ReturnPixelHeight(const std::shared_ptr<host::Raster>& raster) {
  return ExtentPerCell(raster, false, "ReturnPixelHeight");
}

// The cells are taken as square: the height of one stands for its size.
double ReturnCellSize(const std::shared_ptr<host::Raster>& raster) {
  return ExtentPerCell(raster, false, "ReturnCellSize");
}

// False also covers Null and text, so this is no test for a usable number; Number() checks for
// empty and Null first.
bool IsCellNaN(const host::Variant& value) {
  try {
    return value.IsNumeric() && std::isnan(value.ToDouble());
  } catch (...) {
    return false;
  }
}

std::shared_ptr<host::VariantArray> CellValues2(const std::shared_ptr<host::PointCollection>& points,
                                                const std::shared_ptr<host::Raster>& raster, int32_t bandIndex) {
  return SampleEveryPoint(
      "CellValues2", [](auto&&... a) { return ExactReader(a...); }, points, raster, bandIndex);
}

std::shared_ptr<host::VariantArray> CellValues4CellInterp(const std::shared_ptr<host::PointCollection>& points,
                                                          const std::shared_ptr<host::Raster>& raster,
                                                          int32_t bandIndex) {
  return SampleEveryPoint(
      "CellValues4CellInterp", [](auto&&... a) { return BilinearReader(a...); }, points, raster, bandIndex);
}

}  // namespace quarnel
