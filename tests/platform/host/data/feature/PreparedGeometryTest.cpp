// Prepared geometries answer as the plain relations do: one table of shapes
// against an L-shaped block with a hole, both ways round the hole's edge.

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/PreparedGeometry.h"

namespace {

using namespace host;

std::vector<Point> Box(double x0, double y0, double x1, double y1) {
  return {Point(x0, y0), Point(x0, y1), Point(x1, y1), Point(x1, y0)};
}

Polygon BoxPolygon(double x0, double y0, double x1, double y1) {
  Polygon p;
  p.AddPolygon({Box(x0, y0, x1, y1)});
  return p;
}

TEST(PreparedGeometry, AnswersAsThePlainRelations) {
  // An L of 0..10 x 0..4 and 0..4 x 4..10, with a hole 1..3 x 1..3.
  Polygon block;
  block.AddPolygon(
      {{Point(0, 0), Point(0, 10), Point(4, 10), Point(4, 4), Point(10, 4), Point(10, 0)}, Box(1, 1, 3, 3)});
  const PreparedGeometry prepared(block);
  struct Case {
    const char* what;
    Polygon shape;
    bool intersects, contains;
  };
  const std::vector<Case> cases = {
      {"inside", BoxPolygon(5, 1, 6, 2), true, true},
      {"inside along the outline", BoxPolygon(0, 5, 1, 6), true, true},
      {"crossing the outline", BoxPolygon(8, 3, 12, 5), true, false},
      {"sharing an outer edge", BoxPolygon(10, 1, 11, 2), true, false},
      {"touching the inner corner", BoxPolygon(4, 4, 5, 5), true, false},
      {"touching an outer corner only", BoxPolygon(10, 4, 11, 5), true, false},
      {"filling the hole", BoxPolygon(1, 1, 3, 3), true, false},
      {"inside the hole", BoxPolygon(1.5, 1.5, 2.5, 2.5), false, false},
      {"in the notch of the L", BoxPolygon(6, 6, 9, 9), false, false},
      {"covering the block", BoxPolygon(-1, -1, 11, 11), true, false},
      {"empty", Polygon(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prepared.Intersects(c.shape), c.intersects) << c.what;
    EXPECT_EQ(prepared.Contains(c.shape), c.contains) << c.what;
    EXPECT_EQ(prepared.Intersects(c.shape), block.Intersects(c.shape)) << c.what;
    EXPECT_EQ(prepared.Contains(c.shape), block.Contains(c.shape)) << c.what;
  }
}

// A rectangle answers from the envelopes alone; the same shapes against it,
// and against outlines that only look like one, answer as GEOS does.
TEST(PreparedGeometry, RectanglesAnswerAsThePlainRelations) {
  Polygon rectangle = BoxPolygon(0, 0, 10, 4);
  Polygon halves;  // the same area as two members: no rectangle
  halves.AddPolygon({Box(0, 0, 5, 4)});
  halves.AddPolygon({Box(5, 0, 10, 4)});
  Polygon notched;  // five corners, one of them inside the envelope
  notched.AddPolygon({{Point(0, 0), Point(0, 4), Point(10, 4), Point(10, 2), Point(8, 0)}});
  Polygon holed;
  holed.AddPolygon({Box(0, 0, 10, 4), Box(4, 1, 6, 3)});
  Polygon ring;  // a polygon with a hole, all inside
  ring.AddPolygon({Box(1, 1, 9, 3), Box(2, 1.5, 3, 2.5)});
  Polyline edge;  // along the outline: intersects, not contained
  edge.AddPath({Point(0, 0), Point(10, 0)});
  Polyline across;
  across.AddPath({Point(1, 1), Point(9, 3)});
  struct Shape {
    const char* what;
    const Geometry& shape;
  };
  const Polygon inside = BoxPolygon(1, 1, 2, 2), filling = BoxPolygon(0, 0, 10, 4), alongEdge = BoxPolygon(0, 1, 3, 4),
                outsideEdge = BoxPolygon(10, 1, 11, 2), corner = BoxPolygon(10, 4, 11, 5),
                crossing = BoxPolygon(9, 3, 12, 5), far = BoxPolygon(20, 20, 21, 21),
                covering = BoxPolygon(-1, -1, 11, 5), inNotch = BoxPolygon(9, 0.2, 9.9, 0.9);
  const Point onOutline(10, 2), within(2, 2);
  const std::vector<Shape> shapes = {
      {"inside", inside},
      {"filling it", filling},
      {"inside along two edges", alongEdge},
      {"sharing an edge", outsideEdge},
      {"at a corner", corner},
      {"crossing", crossing},
      {"far", far},
      {"covering", covering},
      {"in the notch", inNotch},
      {"with a hole", ring},
      {"a line on the outline", edge},
      {"a line inside", across},
      {"a point on the outline", onOutline},
      {"a point inside", within},
  };
  for (const Polygon* block : {&rectangle, &halves, &notched, &holed}) {
    const PreparedGeometry prepared(*block);
    for (const auto& s : shapes) {
      EXPECT_EQ(prepared.Intersects(s.shape), block->Intersects(s.shape)) << s.what;
      EXPECT_EQ(prepared.Contains(s.shape), block->Contains(s.shape)) << s.what;
    }
  }
  const PreparedGeometry prepared(rectangle);
  EXPECT_TRUE(prepared.Contains(alongEdge));
  EXPECT_FALSE(prepared.Contains(edge));
  EXPECT_TRUE(prepared.Intersects(corner));
}

TEST(PreparedGeometry, AnEmptyGeometryMeetsNothing) {
  const PreparedGeometry prepared{Polygon()};
  const Polygon square = BoxPolygon(0, 0, 1, 1);
  EXPECT_FALSE(prepared.Intersects(square));
  EXPECT_FALSE(prepared.Contains(square));
}

}  // namespace
