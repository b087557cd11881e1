#include "tools/tpi/NeighborhoodChoice.h"

#include <cmath>

#include "platform/host/analysis/Neighborhood.h"
#include "platform/os/Locale.h"

namespace quarnel {
namespace {

// Sizes typed in cells become map units; the factors keep cells that sit
// exactly on the radius inside (and, for the inner radius, outside).
constexpr double kGrow = 1.0001;
constexpr double kShrink = 0.9999;

struct Check {
  int box;
  const char* caption;
  const char* text;
};

std::optional<NeighborhoodRefusal> FirstFailing(const NeighborhoodInput& in, std::initializer_list<Check> checks,
                                                std::array<double, 3>& values) {
  for (const auto& c : checks) {
    auto v = os::ParseNumber(in.boxes[c.box]);
    if (!v) return NeighborhoodRefusal{c.caption, c.text, c.box};
    values[c.box] = *v;
  }
  return std::nullopt;
}

}  // namespace

NeighborhoodOutcome ChooseNeighborhood(const NeighborhoodInput& in) {
  const bool cells = in.unitsIndex == 0;
  const double m = in.meanCellSize;
  auto size = [&](double v) { return cells ? std::fabs(v) * m * kGrow : std::fabs(v); };
  const std::string& a = in.boxes[0];
  const std::string& b = in.boxes[1];
  const std::string& c = in.boxes[2];
  // What follows the first of two map-unit sizes.
  const std::string unitsAfterFirst = in.blankBeforeFirstUnits ? " DEM Horizontal units" : "DEM Horizontal units";
  std::array<double, 3> v{};
  NeighborhoodChoice out;

  if (in.shape == "Circle") {
    if (auto r = FirstFailing(in, {{0, "Invalid Radius:", "Circle Radius must be a positive number!"}}, v)) return *r;
    out.shapeIndex = 0;
    out.arguments = {size(v[0])};
    out.description = cells ? "Neighborhood = Circle [Radius = " + a + " cells]"
                            : "Neighborhood = Circle [Radius = " + a + " DEM Horizontal units]";
    out.remembered = {v[0], std::nullopt, std::nullopt};
  } else if (in.shape == "Rectangle") {
    if (auto r = FirstFailing(in,
                              {{0, "Invalid Width:", "Rectangle Width must be a positive number!"},
                               {1, "Invalid Height:", "Rectangle Height must be a positive number!"}},
                              v))
      return *r;
    out.shapeIndex = 1;
    out.arguments = {size(v[0]), size(v[1])};
    out.description = cells ? "Neighborhood = Rectangle [Width = " + a + " cells, Height = " + b + " cells]"
                            : "Neighborhood = Rectangle [Width = " + a + unitsAfterFirst + ", Height = " + b +
                                  " DEM Horizontal units]";
    out.remembered = {v[0], v[1], std::nullopt};
  } else if (in.shape == "Annulus") {
    if (auto r = FirstFailing(in,
                              {{0, "Invalid Inner Radius:", "Inner Radius must be a positive number!"},
                               {1, "Invalid Outer Radius:", "Outer Radius must be a positive number!"}},
                              v))
      return *r;
    if (!(std::fabs(v[1]) > std::fabs(v[0])))
      return NeighborhoodRefusal{"Invalid Radius Values:", "Outer Radius must be larger than Inner Radius!", 1};
    out.shapeIndex = 2;
    out.arguments = {cells ? std::fabs(v[0]) * m * kShrink : std::fabs(v[0]), size(v[1])};
    out.description = cells ? "Neighborhood = Annulus [Inner Radius = " + a + " cells, Outer Radius = " + b + " cells]"
                            : "Neighborhood = Annulus [Inner Radius = " + a + unitsAfterFirst +
                                  ", Outer Radius = " + b + " DEM Horizontal units]";
    out.remembered = {v[0], v[1], std::nullopt};
  } else if (in.shape == "Wedge") {
    if (auto r = FirstFailing(in,
                              {{0, "Invalid Start Angle:", "Start Angle must be a number!"},
                               {1, "Invalid End Angle:", "End Angle must be a number!"},
                               {2, "Invalid Wedge Radius:", "Wedge Radius must be a positive number!"}},
                              v))
      return *r;
    out.shapeIndex = 3;
    out.arguments = {size(v[2]), std::fabs(v[0]), std::fabs(v[1])};
    const std::string units = cells ? " cells" : " DEM Horizontal units";
    out.description =
        "Neighborhood = Wedge [Radius = " + c + units + ", Start Angle = " + a + "\u00B0, End Angle = " + b + "\u00B0]";
    out.remembered = {v[0], v[1], v[2]};
  } else {
    return std::monostate{};
  }
  return out;
}

std::shared_ptr<host::Neighborhood> MakeNeighborhood(const NeighborhoodChoice& choice) {
  auto n = std::make_shared<host::Neighborhood>();
  const auto& x = choice.arguments;
  switch (choice.shapeIndex) {
    case 0:
      n->SetCircle(x[0], host::neighborhood_units::MapUnits);
      break;
    case 1:
      n->SetRectangle(x[0], x[1], host::neighborhood_units::MapUnits);
      break;
    case 2:
      n->SetAnnulus(x[0], x[1], host::neighborhood_units::MapUnits);
      break;
    default:
      n->SetWedge(x[0], x[1], x[2], host::neighborhood_units::MapUnits);
      break;
  }
  return n;
}

}  // namespace quarnel
