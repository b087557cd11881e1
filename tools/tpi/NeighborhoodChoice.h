#pragma once
// Turning the neighbourhood boxes of a terrain dialog into a neighbourhood:
// the checks in the order the OK button makes them, the sizes in map units
// and the description the report prints. Pure, so every dialog that offers
// these boxes shares one implementation.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace host {
class Neighborhood;
}

namespace quarnel {

struct NeighborhoodInput {
  std::string shape;                 // "Circle", "Rectangle", "Annulus" or "Wedge"
  int32_t unitsIndex = 0;            // 0 cells, anything else map units
  std::array<std::string, 3> boxes;  // the three parameter texts as typed
  double meanCellSize = 0;           // (cell width + cell height) / 2
  // The TPI dialog writes a map-unit rectangle or annulus as "Width = 30DEM
  // Horizontal units, ..."; the 4- and 6-class dialogs put a blank there.
  bool blankBeforeFirstUnits = false;
};

// A check that failed: the message box to show and the box (0..2) to focus.
struct NeighborhoodRefusal {
  std::string caption;
  std::string text;
  int box = 0;
};

struct NeighborhoodChoice {
  int shapeIndex = 0;                               // 0 circle, 1 rectangle, 2 annulus, 3 wedge
  std::vector<double> arguments;                    // for the shape call, units code excluded
  std::string description;                          // "Neighborhood = Circle [Radius = 5 cells]"
  std::array<std::optional<double>, 3> remembered;  // signed numbers to remember, per box
};

// std::monostate: the shape text names none of the four shapes.
using NeighborhoodOutcome = std::variant<std::monostate, NeighborhoodRefusal, NeighborhoodChoice>;

NeighborhoodOutcome ChooseNeighborhood(const NeighborhoodInput& input);

// A host neighbourhood with the chosen shape (units code 1).
std::shared_ptr<host::Neighborhood> MakeNeighborhood(const NeighborhoodChoice& choice);

// The shape list and units list of the terrain dialogs.
inline constexpr std::array<const char*, 4> kShapeNames{"Circle", "Rectangle", "Annulus", "Wedge"};
inline constexpr std::array<const char*, 2> kSizeUnitNames{"Cells", "DEM Horizontal Units"};
inline constexpr std::array<const char*, 3> kTPITypeNames{"TPI", "Standardized Elevation", "Standardized TPI"};

}  // namespace quarnel
