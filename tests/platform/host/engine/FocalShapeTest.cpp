// Membership of the neighbourhood shapes and their row runs.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/engine/FocalShape.h"

namespace {

using namespace host::engine;

// Checks the two views of a neighbourhood against each other: IsMember decides a single cell
// offset, while Runs lists the whole shape as row runs with inclusive ends. One table pins
// IsMember to hand-worked cells, and the tests comparing run coverage then use it as the reference
// for Runs. Runs is called with the cell sizes alone for the full shape, or with a raster's
// columns and rows as well to have it clipped. The remaining cases settle which shapes yield no
// run, a result that MakeFocal refuses with an error.
TEST(FocalShape, RunsCoverExactlyTheMembers) {
  const struct {
    Shape shape;
    // Cell width and height in the same map units as the shape's sizes: a circle of 70 on cells of
    // 10 by 25 reaches 7 columns but only 2 rows, since 3 rows would be 75.
    double cx, cy;
  } cases[] = {
      {{ShapeKind::Circle, 5.0}, 1, 1},
      {{ShapeKind::Circle, 150.015}, 30, 30},
      {{ShapeKind::Annulus, 2.0, 6.0}, 1, 1},
      {{ShapeKind::Wedge, 6.0, 10.0, 80.0}, 1, 1},
      {{ShapeKind::Wedge, 6.0, 270.0, 90.0}, 1, 2},
      {{ShapeKind::Rectangle, 7.0, 4.0}, 1, 1},
      {{ShapeKind::Circle, 70.0}, 10, 25},
  };
  for (const auto& c : cases) {
    const auto runs = Runs(c.shape, c.cx, c.cy);
    int members = 0, covered = 0;
    // The scan must extend past every shape in the table; the farthest reach is 7 cells, from the
    // circle of 70 on cells 10 wide.
    for (int32_t j = -30; j <= 30; ++j)
      for (int32_t i = -30; i <= 30; ++i) {
        const bool in = IsMember(c.shape, i, j, c.cx, c.cy);
        members += in;
        int hits = 0;
        // Counts the runs holding this cell rather than stopping at the first, so overlapping runs
        // show up as 2.
        for (const auto& r : runs) hits += r.j == j && i >= r.i0 && i <= r.i1;
        EXPECT_EQ(hits, in ? 1 : 0) << i << "," << j;
        covered += hits;
      }
    EXPECT_EQ(covered, members);
    // Without this, a shape with no members and no runs would pass every check above.
    EXPECT_GT(members, 0);
    for (size_t k = 1; k < runs.size(); ++k)  // maximal: runs of one row never touch
      if (runs[k].j == runs[k - 1].j) {
        // Comparing neighbours in the list relies on a row's runs being adjacent and ordered from
        // left to right. The annulus 2..6 has -6..-3 and 3..6 in row 0, and 3 > -2 holds.
        EXPECT_GT(runs[k].i0, runs[k - 1].i1 + 1);
      }
  }
}

TEST(FocalShape, MembershipFollowsTheExactRules) {
  const struct {
    const char* what;
    Shape shape;
    double cx, cy;
    // Column and row offsets from the processing cell, with j growing downwards. Wedge angles run
    // counterclockwise from east, so (1, -1) lies at 45 degrees and (0, 2) at 270.
    int32_t i, j;
    bool member;
  } cases[] = {
      {"circle boundary is inside", {ShapeKind::Circle, 2.0}, 1, 1, 2, 0, true},
      {"circle just outside", {ShapeKind::Circle, 2.0}, 1, 1, 2, 1, false},
      {"circle in map units on tall cells", {ShapeKind::Circle, 40.0}, 30, 20, 0, 2, true},
      {"circle in map units on tall cells, one row more", {ShapeKind::Circle, 40.0}, 30, 20, 0, 3, false},
      {"annulus inner edge excluded", {ShapeKind::Annulus, 1.0, 3.0}, 1, 1, 1, 0, false},
      {"annulus outer edge included", {ShapeKind::Annulus, 1.0, 3.0}, 1, 1, 0, 3, true},
      {"annulus excludes the centre", {ShapeKind::Annulus, 1.0, 3.0}, 1, 1, 0, 0, false},
      {"even rectangle reaches further left", {ShapeKind::Rectangle, 4.0, 4.0}, 1, 1, -2, -2, true},
      {"even rectangle stops short right", {ShapeKind::Rectangle, 4.0, 4.0}, 1, 1, 2, 0, false},
      {"even rectangle stops short down", {ShapeKind::Rectangle, 4.0, 4.0}, 1, 1, 0, 2, false},
      {"wedge holds the centre", {ShapeKind::Wedge, 3.0, 10.0, 20.0}, 1, 1, 0, 0, true},
      {"wedge north-east cell (45 deg)", {ShapeKind::Wedge, 3.0, 10.0, 80.0}, 1, 1, 1, -1, true},
      {"wedge east cell (0 deg) outside 10..80", {ShapeKind::Wedge, 3.0, 10.0, 80.0}, 1, 1, 1, 0, false},
      {"wedge start angle is inside", {ShapeKind::Wedge, 3.0, 90.0, 180.0}, 1, 1, 0, -1, true},
      {"wrapping wedge holds east", {ShapeKind::Wedge, 3.0, 300.0, 45.0}, 1, 1, 2, 0, true},
      {"wrapping wedge excludes west", {ShapeKind::Wedge, 3.0, 300.0, 45.0}, 1, 1, -2, 0, false},
      {"wedge south is 270 deg", {ShapeKind::Wedge, 3.0, 260.0, 280.0}, 1, 1, 0, 2, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMember(c.shape, c.i, c.j, c.cx, c.cy), c.member) << c.what;
}

TEST(FocalShape, RectangleTooSmallOrAnnulusInsideOutHoldsNoCell) {
  // A width of 29 is less than one 30-unit cell, so no column fits, although the height of 90
  // would give three rows.
  EXPECT_TRUE(Runs({ShapeKind::Rectangle, 29.0, 90.0}, 30, 30).empty());
  EXPECT_TRUE(Runs({ShapeKind::Annulus, 5.0, 5.0}, 1, 1).empty());
  EXPECT_TRUE(Runs({ShapeKind::Annulus, 6.0, 2.0}, 1, 1).empty());
  // A zero radius still holds the processing cell, because its distance of 0 is on the boundary
  // and the boundary is inside.
  const auto single = Runs({ShapeKind::Circle, 0.0}, 30, 30);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], (RowRun{0, 0, 0}));
}

// Clipped to a raster 7 columns wide and 5 rows high, the runs hold exactly
// the members that can reach a cell of it (|i| <= 6, |j| <= 4), whatever the
// size typed: a neighbourhood larger than the raster costs no more than one
// that just covers it, and sizes beyond any integer convert without overflow.
TEST(FocalShape, RunsAreClippedToTheRaster) {
  // Its square overflows a double to infinity, and the size in cells is far outside the range of
  // int32_t.
  const double huge = 1e300;
  const struct {
    const char* what;
    Shape shape;
    double cx, cy;
  } cases[] = {
      {"circle", {ShapeKind::Circle, 5.0}, 1, 1},
      {"circle of 1e5 cells", {ShapeKind::Circle, 1e5}, 1, 1},
      {"circle of 1e300", {ShapeKind::Circle, huge}, 30, 30},
      {"circle on cells of 1e-300", {ShapeKind::Circle, 150.0}, 1e-300, 1e-300},
      {"infinite circle", {ShapeKind::Circle, INFINITY}, 1, 1},
      {"annulus", {ShapeKind::Annulus, 2.0, 6.0}, 1, 1},
      {"annulus of 1e300", {ShapeKind::Annulus, 3.0, huge}, 1, 2},
      {"wedge of 1e300", {ShapeKind::Wedge, huge, 10.0, 80.0}, 1, 1},
      {"wrapping wedge", {ShapeKind::Wedge, 1e6, 270.0, 90.0}, 1, 2},
      {"rectangle", {ShapeKind::Rectangle, 7.0, 4.0}, 1, 1},
      {"rectangle of 1e300 by 1e300", {ShapeKind::Rectangle, huge, huge}, 1, 1},
      {"rectangle of 4.3e9 cells", {ShapeKind::Rectangle, 4.3e9, 3.0}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For 7 columns and 5 rows the largest useful offsets are 6 and 4, from the first column or
    // row to the last.
    const auto runs = Runs(c.shape, c.cx, c.cy, 7, 5);
    int members = 0, covered = 0;
    for (const auto& r : runs) {
      EXPECT_TRUE(r.j >= -4 && r.j <= 4 && r.i0 >= -6 && r.i1 <= 6 && r.i0 <= r.i1);
      // Summing whole run lengths, not hits in the scan below, makes any overlap or excess cell
      // push covered above members.
      covered += r.i1 - r.i0 + 1;
    }
    for (int32_t j = -4; j <= 4; ++j)
      for (int32_t i = -6; i <= 6; ++i) {
        const bool in = IsMember(c.shape, i, j, c.cx, c.cy);
        members += in;
        int hits = 0;
        for (const auto& r : runs) hits += r.j == j && i >= r.i0 && i <= r.i1;
        EXPECT_EQ(hits, in ? 1 : 0) << i << "," << j;
      }
    EXPECT_EQ(covered, members);
  }
}

// A ring wholly beyond the raster still holds cells (each comes out NoData),
// so it keeps one run outside the raster rather than none.
TEST(FocalShape, ARingBeyondTheRasterKeepsARunOutsideIt) {
  // The farthest offset inside the clip, (6, 4), is about 7.2 cells away, so none of this ring's
  // members can lie within it.
  const auto runs = Runs({ShapeKind::Annulus, 100.0, 200.0}, 1, 1, 7, 5);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_GT(runs[0].j, 4);
  // Narrow, yet it holds (100, 10): 100.4988 cells away.
  EXPECT_EQ(Runs({ShapeKind::Annulus, 100.0, 100.5}, 1, 1, 7, 5).size(), 1u);
  // Equal radii leave no distance that is above 100 and at most 100, so this ring is truly empty
  // and gets no placeholder run, unlike the narrow one above.
  EXPECT_TRUE(Runs({ShapeKind::Annulus, 100.0, 100.0}, 1, 1, 7, 5).empty());
  // No distance compares greater than NaN, so this counts as an empty shape too.
  EXPECT_TRUE(Runs({ShapeKind::Annulus, NAN, 100.0}, 1, 1, 7, 5).empty());
}

}  // namespace
