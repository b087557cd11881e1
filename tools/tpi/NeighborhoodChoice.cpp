/*
 * Turns typed shape parameters into checked sizes in map units, and those into a host
 * neighbourhood. ChooseNeighborhood looks up the shape, parses its boxes in table order and stops
 * at the first refusal; otherwise it returns the arguments, a description and the numbers to
 * remember. MakeNeighborhood then relies on the argument order set there, so the two switches must
 * stay in step.
 */
#include "tools/tpi/NeighborhoodChoice.h"

#include <cmath>

#include "platform/host/analysis/Neighborhood.h"
#include "platform/os/Locale.h"

namespace quarnel {
namespace {

// Sizes typed in cells become map units; the factors keep cells that sit
// exactly on the radius inside (and, for the inner radius, outside).
constexpr double kGrow = 1.0001;
// With cells of 10 units, an inner radius of 3 cells becomes 3 * 10 * 0.9999 = 29.997, just short
// of cells whose distance is exactly 30.
constexpr double kShrink = 0.9999;

}  // namespace

// The match is case-sensitive. The pointer refers to the static table, so it stays valid and must
// not be deleted.
const NeighborhoodShape* FindShape(std::string_view name) {
  for (const auto& shape : kShapes)
    if (name == shape.name) return &shape;
  return nullptr;
}

NeighborhoodOutcome ChooseNeighborhood(const NeighborhoodInput& in) {
  const NeighborhoodShape* shape = FindShape(in.shape);
  if (!shape) return std::monostate{};
  std::array<double, 3> v{};
  NeighborhoodChoice out;
  out.kind = shape->kind;
  // Boxes beyond boxesUsed are not parsed, so leftover text in a hidden box cannot cause a
  // refusal, and their remembered entries stay empty.
  for (size_t i = 0; i < static_cast<size_t>(shape->boxesUsed); ++i) {
    const NeighborhoodBox& box = shape->boxes[i];
    auto number = os::ParseNumber(in.boxes[i]);
    if (!number) return NeighborhoodRefusal{box.invalidCaption, box.invalidText, static_cast<int>(i)};
    v[i] = *number;
    // Keeps the sign as typed, while the arguments below use magnitudes.
    out.remembered[i] = *number;
  }

  const bool cells = in.unitsIndex == 0;
  const double m = in.meanCellSize;
  // A size of 5 cells with a mean cell size of 10 gives 5 * 10 * 1.0001 = 50.005; in map units 5
  // stays 5, without a margin.
  auto size = [&](double x) { return cells ? std::fabs(x) * m * kGrow : std::fabs(x); };
  // The descriptions quote the typed text, not the parsed or scaled numbers.
  const std::string& a = in.boxes[0];
  const std::string& b = in.boxes[1];
  const std::string& c = in.boxes[2];
  // What follows the first of two map-unit sizes.
  const std::string unitsAfterFirst = in.blankBeforeFirstUnits ? " DEM Horizontal units" : "DEM Horizontal units";
  switch (shape->kind) {
    case NeighborhoodKind::Circle:
      out.arguments = {size(v[0])};
      out.description = cells ? "Neighborhood = Circle [Radius = " + a + " cells]"
                              : "Neighborhood = Circle [Radius = " + a + " DEM Horizontal units]";
      break;
    case NeighborhoodKind::Rectangle:
      out.arguments = {size(v[0]), size(v[1])};
      out.description = cells ? "Neighborhood = Rectangle [Width = " + a + " cells, Height = " + b + " cells]"
                              : "Neighborhood = Rectangle [Width = " + a + unitsAfterFirst + ", Height = " + b +
                                    " DEM Horizontal units]";
      break;
    case NeighborhoodKind::Annulus:
      // Compares magnitudes before scaling, so equal radii are refused, and so is an inner -8 with
      // an outer 5.
      if (!(std::fabs(v[1]) > std::fabs(v[0])))
        return NeighborhoodRefusal{"Invalid Radius Values:", "Outer Radius must be larger than Inner Radius!", 1};
      out.arguments = {cells ? std::fabs(v[0]) * m * kShrink : std::fabs(v[0]), size(v[1])};
      out.description = cells
                            ? "Neighborhood = Annulus [Inner Radius = " + a + " cells, Outer Radius = " + b + " cells]"
                            : "Neighborhood = Annulus [Inner Radius = " + a + unitsAfterFirst +
                                  ", Outer Radius = " + b + " DEM Horizontal units]";
      break;
    case NeighborhoodKind::Wedge: {
      // The radius is typed last but passed first, and the angles are not scaled: boxes 30, 90 and
      // 5 with cells of 10 units give {50.005, 30, 90}.
      out.arguments = {size(v[2]), std::fabs(v[0]), std::fabs(v[1])};
      const std::string units = cells ? " cells" : " DEM Horizontal units";
      out.description = "Neighborhood = Wedge [Radius = " + c + units + ", Start Angle = " + a +
                        "\u00B0, End Angle = " + b + "\u00B0]";
      break;
    }
  }
  return out;
}

// The arguments must match the kind: one for a circle, two for a rectangle or annulus, three for a
// wedge. They are indexed without a check, so a default-constructed choice will not do. Map units
// apply in all cases because cell counts were converted earlier.
std::shared_ptr<host::Neighborhood> MakeNeighborhood(const NeighborhoodChoice& choice) {
  auto n = std::make_shared<host::Neighborhood>();
  const auto& x = choice.arguments;
  switch (choice.kind) {
    case NeighborhoodKind::Circle:
      n->SetCircle(x[0], host::neighborhood_units::MapUnits);
      break;
    case NeighborhoodKind::Rectangle:
      n->SetRectangle(x[0], x[1], host::neighborhood_units::MapUnits);
      break;
    case NeighborhoodKind::Annulus:
      n->SetAnnulus(x[0], x[1], host::neighborhood_units::MapUnits);
      break;
    case NeighborhoodKind::Wedge:
      n->SetWedge(x[0], x[1], x[2], host::neighborhood_units::MapUnits);
      break;
  }
  return n;
}

}  // namespace quarnel
