#pragma once
// A focal neighbourhood: one shape with its sizes in map units.

#include <cstdint>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/engine/FocalShape.h"

namespace host {

// The units a neighbourhood's sizes are given in; only map units exist.
namespace neighborhood_units {
inline constexpr int32_t MapUnits = 1;
}  // namespace neighborhood_units

class Neighborhood : public Object {
 public:
  std::string ClassName() const override { return "Neighborhood"; }

  // units must be neighborhood_units::MapUnits; lengths must be finite and not negative
  // (error 5 otherwise). The last call wins.
  void SetCircle(double radius, int32_t units);
  void SetRectangle(double width, double height, int32_t units);
  void SetAnnulus(double innerRadius, double outerRadius, int32_t units);
  void SetWedge(double radius, double startAngle, double endAngle, int32_t units);

  // 0 before any shape was set, else 1 circle, 2 rectangle, 3 annulus, 4 wedge.
  int32_t Shape() const { return set_ ? static_cast<int32_t>(shape_.kind) : 0; }
  // The values as given, in call order.
  const std::vector<double>& Params() const { return params_; }
  int32_t Units() const { return units_; }

  // The members on cells cx wide and cy high as maximal row runs, clipped
  // to a raster of the given size (engine::Runs).
  std::vector<engine::RowRun> Runs(double cx, double cy, int32_t columns = engine::kMaxOffset + 1,
                                   int32_t rows = engine::kMaxOffset + 1) const;
  const engine::Shape& EngineShape() const { return shape_; }

 private:
  void Set(engine::ShapeKind kind, std::vector<double> params, int32_t units, size_t lengths);
  engine::Shape shape_;
  std::vector<double> params_;
  int32_t units_ = neighborhood_units::MapUnits;
  bool set_ = false;
};

}  // namespace host
