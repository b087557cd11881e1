/*
 * Holds one focal shape, checked when it is set, and turns it into row runs of cells once a cell
 * size is known. The four public setters differ only in the kind, the values and how many of these
 * are lengths; they all go through one method.
 */
#include "platform/host/analysis/Neighborhood.h"

#include <cmath>

namespace host {

// The first "lengths" values must not be negative; the rest, such as a wedge's two angles, need
// only be finite. Every check comes before the first assignment, so a refused call keeps the
// previous shape.
void Neighborhood::Set(engine::ShapeKind kind, std::vector<double> params, int32_t units, size_t lengths) {
  if (units != neighborhood_units::MapUnits)
    throw Error(err::InvalidArgument, ClassName(), "Neighborhood sizes must be in map units (1)");
  for (size_t k = 0; k < params.size(); ++k) {
    if (!std::isfinite(params[k]) || (k < lengths && params[k] < 0))
      throw Error(err::InvalidArgument, ClassName(), "Invalid neighborhood size");
  }
  // Read before params is moved away below; sizes the shape does not have become 0.
  shape_ = engine::Shape{kind, params[0], params.size() > 1 ? params[1] : 0.0, params.size() > 2 ? params[2] : 0.0};
  params_ = std::move(params);
  units_ = units;
  set_ = true;
}

void Neighborhood::SetCircle(double radius, int32_t units) { Set(engine::ShapeKind::Circle, {radius}, units, 1); }

void Neighborhood::SetRectangle(double width, double height, int32_t units) {
  Set(engine::ShapeKind::Rectangle, {width, height}, units, 2);
}

void Neighborhood::SetAnnulus(double innerRadius, double outerRadius, int32_t units) {
  Set(engine::ShapeKind::Annulus, {innerRadius, outerRadius}, units, 2);
}

void Neighborhood::SetWedge(double radius, double startAngle, double endAngle, int32_t units) {
  Set(engine::ShapeKind::Wedge, {radius, startAngle, endAngle}, units, 1);
}

std::vector<engine::RowRun> Neighborhood::Runs(double cx, double cy, int32_t columns, int32_t rows) const {
  // Without a shape there are no runs, which FocalStatistics reports as an error.
  if (!set_) return {};
  return engine::Runs(shape_, cx, cy, columns, rows);
}

}  // namespace host
