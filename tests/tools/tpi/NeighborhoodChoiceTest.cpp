/*
 * Checks how the text typed for a neighbourhood becomes either numbers to compute with or a
 * refusal. ChooseNeighborhood returns a variant, and the tests cover its three outcomes: a choice,
 * a refusal and an empty state. Two tests walk tables of inputs, and the last looks at the numbers
 * kept for later. No raster or dialog is involved, so each input carries its own cell size.
 */
#include <gtest/gtest.h>

#include "tools/tpi/NeighborhoodChoice.h"

namespace quarnel {
namespace {

struct Case {
  const char* label;
  // Shape name, unit index (0 for cells, 1 for map units), the texts of the three boxes, and the
  // cell size.
  NeighborhoodInput input;
  NeighborhoodKind shape;
  // In the order the shape takes them, not box order: a wedge is typed as start, end, radius but
  // expected as radius, start, end.
  std::vector<double> arguments;
  const char* description;
};

// Sizes in cells grow by 1.0001 (the annulus's inner radius shrinks by
// 0.9999) so that cells on the boundary stay where the user meant them.
TEST(NeighborhoodChoice, SizesAndDescriptions) {
  const Case cases[] = {
      {"circle 5 cells of 30",
       {"Circle", 0, {"5", "", ""}, 30},
       NeighborhoodKind::Circle,
       {150.015},
       "Neighborhood = Circle [Radius = 5 cells]"},
      {"circle in map units",
       {"Circle", 1, {"90", "", ""}, 30},
       NeighborhoodKind::Circle,
       {90},
       "Neighborhood = Circle [Radius = 90 DEM Horizontal units]"},
      {"2 cells on 10 x 20",
       {"Circle", 0, {"2", "", ""}, 15},
       NeighborhoodKind::Circle,
       {30.003},
       "Neighborhood = Circle [Radius = 2 cells]"},
      {"pasted negative radius",
       {"Circle", 0, {"-4", "", ""}, 10},
       NeighborhoodKind::Circle,
       {40.004},
       "Neighborhood = Circle [Radius = -4 cells]"},
      {"zero radius passes",
       {"Circle", 0, {"0", "", ""}, 10},
       NeighborhoodKind::Circle,
       {0},
       "Neighborhood = Circle [Radius = 0 cells]"},
      {"annulus 2 to 6 cells",
       {"Annulus", 0, {"2", "6", ""}, 10},
       NeighborhoodKind::Annulus,
       {19.998, 60.006},
       "Neighborhood = Annulus [Inner Radius = 2 cells, Outer Radius = 6 cells]"},
      {"annulus 5 to 6 cells of 30",
       {"Annulus", 0, {"5", "6", ""}, 30},
       NeighborhoodKind::Annulus,
       {149.985, 180.018},
       "Neighborhood = Annulus [Inner Radius = 5 cells, Outer Radius = 6 cells]"},
      {"rectangle in map units",
       {"Rectangle", 1, {"100", "50", ""}, 30},
       NeighborhoodKind::Rectangle,
       {100, 50},
       "Neighborhood = Rectangle [Width = 100DEM Horizontal units, Height = 50 DEM Horizontal units]"},
      {"rectangle in cells",
       {"Rectangle", 0, {"3", "2", ""}, 10},
       NeighborhoodKind::Rectangle,
       {30.003, 20.002},
       "Neighborhood = Rectangle [Width = 3 cells, Height = 2 cells]"},
      {"wedge in cells",
       {"Wedge", 0, {"10", "80", "3"}, 30},
       NeighborhoodKind::Wedge,
       {3 * 30 * 1.0001, 10, 80},
       "Neighborhood = Wedge [Radius = 3 cells, Start Angle = 10\u00B0, End Angle = 80\u00B0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto outcome = ChooseNeighborhood(c.input);
    auto* choice = std::get_if<NeighborhoodChoice>(&outcome);
    // A refusal would leave this null, so the test must stop here before the pointer is used.
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->kind, c.shape);
    // Equal lengths keep the indexing below within bounds.
    ASSERT_EQ(choice->arguments.size(), c.arguments.size());
    // The tolerance absorbs rounding only: 5 cells of 30 give 150.015, and a lost 1.0001 factor
    // would be off by 0.015.
    for (size_t i = 0; i < c.arguments.size(); ++i) EXPECT_NEAR(choice->arguments[i], c.arguments[i], 1e-9);
    EXPECT_EQ(choice->description, c.description);
  }
}

TEST(NeighborhoodChoice, RefusalsComeInCheckOrder) {
  struct Refusal {
    NeighborhoodInput input;
    const char* caption;
    int box;
  };
  // The first failing check wins, so "x" and "y" together report only the width. Radii are
  // compared by absolute value, so -6 and 5 are refused as 6 and 5. Equal radii are refused too,
  // although scaling 5 and 5 cells of 30 would give 149.985 and 150.015.
  const Refusal cases[] = {
      {{"Circle", 0, {"", "", ""}, 30}, "Invalid Radius:", 0},
      {{"Circle", 0, {",", "", ""}, 30}, "Invalid Radius:", 0},  // "," is no decimal separator here
      {{"Rectangle", 0, {"x", "y", ""}, 30}, "Invalid Width:", 0},
      {{"Rectangle", 0, {"3", "y", ""}, 30}, "Invalid Height:", 1},
      {{"Annulus", 0, {"a", "6", ""}, 30}, "Invalid Inner Radius:", 0},
      {{"Annulus", 0, {"5", "b", ""}, 30}, "Invalid Outer Radius:", 1},
      {{"Annulus", 0, {"5", "5", ""}, 30}, "Invalid Radius Values:", 1},
      {{"Annulus", 0, {"-6", "5", ""}, 30}, "Invalid Radius Values:", 1},
      {{"Wedge", 0, {"a", "b", "c"}, 30}, "Invalid Start Angle:", 0},
      {{"Wedge", 0, {"1", "b", "c"}, 30}, "Invalid End Angle:", 1},
      {{"Wedge", 0, {"1", "2", "c"}, 30}, "Invalid Wedge Radius:", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input.shape) + " " + c.input.boxes[0] + "/" + c.input.boxes[1]);
    auto outcome = ChooseNeighborhood(c.input);
    auto* refusal = std::get_if<NeighborhoodRefusal>(&outcome);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->caption, c.caption);
    EXPECT_EQ(refusal->box, c.box);
  }
  // Shape names are case-sensitive, and an unknown one yields neither a choice nor a refusal.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ChooseNeighborhood({"circle", 0, {"5", "", ""}, 30})));
}

TEST(NeighborhoodChoice, RemembersTheSignedNumbersTheShapeUses) {
  // The remembered number keeps its sign, while the radius computed from the same -4 is 40.004.
  // Boxes 2 and 3 hold valid numbers but stay unset because a circle does not use them.
  auto circle = std::get<NeighborhoodChoice>(ChooseNeighborhood({"Circle", 0, {"-4", "7", "9"}, 10}));
  EXPECT_EQ(circle.remembered[0], -4.0);
  EXPECT_FALSE(circle.remembered[1]);
  EXPECT_FALSE(circle.remembered[2]);
  // Remembered numbers follow box order, so the wedge's radius is at index 2 here although it
  // comes first in the arguments.
  auto wedge = std::get<NeighborhoodChoice>(ChooseNeighborhood({"Wedge", 1, {"10", "80", "300"}, 10}));
  EXPECT_EQ(wedge.remembered[2], 300.0);
}

}  // namespace
}  // namespace quarnel
