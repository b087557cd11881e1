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
#include <string_view>
#include <variant>
#include <vector>

namespace host {
class Neighborhood;
}

namespace quarnel {

enum class NeighborhoodKind { Circle, Rectangle, Annulus, Wedge };

// A parameter box of a shape: its label's caption, and the message box OK
// shows when its text is no number.
struct NeighborhoodBox {
  const char* caption = nullptr;  // "Radius ="
  const char* invalidCaption = nullptr;
  const char* invalidText = nullptr;
};

// A shape as the terrain dialogs offer it: its name in the shape list and
// the boxes it uses, the first `boxesUsed` of txtNbr1..3, in the order OK
// checks them. Unused boxes are hidden and their labels keep their captions.
struct NeighborhoodShape {
  NeighborhoodKind kind;
  const char* name;
  int boxesUsed;
  std::array<NeighborhoodBox, 3> boxes;
};

// The shape list, in list order (the extension remembers the position).
inline constexpr std::array<NeighborhoodShape, 4> kShapes{{
    {NeighborhoodKind::Circle,
     "Circle",
     1,
     {{{"Radius =", "Invalid Radius:", "Circle Radius must be a positive number!"}}}},
    {NeighborhoodKind::Rectangle,
     "Rectangle",
     2,
     {{{"Width =", "Invalid Width:", "Rectangle Width must be a positive number!"},
       {"Height =", "Invalid Height:", "Rectangle Height must be a positive number!"}}}},
    {NeighborhoodKind::Annulus,
     "Annulus",
     2,
     {{{"Inner Radius =", "Invalid Inner Radius:", "Inner Radius must be a positive number!"},
       {"Outer Radius =", "Invalid Outer Radius:", "Outer Radius must be a positive number!"}}}},
    {NeighborhoodKind::Wedge,
     "Wedge",
     3,
     {{{"Start Angle =", "Invalid Start Angle:", "Start Angle must be a number!"},
       {"End Angle =", "Invalid End Angle:", "End Angle must be a number!"},
       {"Wedge Radius =", "Invalid Wedge Radius:", "Wedge Radius must be a positive number!"}}}},
}};

// The row named exactly `name`; null for any other text.
const NeighborhoodShape* FindShape(std::string_view name);

struct NeighborhoodInput {
  std::string shape;                 // a name from kShapes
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
  NeighborhoodKind kind = NeighborhoodKind::Circle;
  std::vector<double> arguments;                    // for the shape call, units code excluded
  std::string description;                          // "Neighborhood = Circle [Radius = 5 cells]"
  std::array<std::optional<double>, 3> remembered;  // signed numbers to remember, per box
};

// std::monostate: the shape text names none of the shapes.
using NeighborhoodOutcome = std::variant<std::monostate, NeighborhoodRefusal, NeighborhoodChoice>;

NeighborhoodOutcome ChooseNeighborhood(const NeighborhoodInput& input);

// A host neighbourhood with the chosen shape (units code 1).
std::shared_ptr<host::Neighborhood> MakeNeighborhood(const NeighborhoodChoice& choice);

// The units list of the terrain dialogs.
inline constexpr std::array<const char*, 2> kSizeUnitNames{"Cells", "DEM Horizontal Units"};

}  // namespace quarnel
