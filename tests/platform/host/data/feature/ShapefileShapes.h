#pragma once
// Polygons that test how rings reach a shapefile: the worked cases of ring
// orientation and random ones, as WKT.

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace host_data_tests {

inline std::unique_ptr<OGRGeometry> FromWkt(const std::string& wkt) {
  OGRGeometry* g = nullptr;
  EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g), OGRERR_NONE) << wkt;
  return std::unique_ptr<OGRGeometry>(g);
}

// Axis-aligned boxes on a coarse grid in random directions: nested, apart,
// meeting at corners and sharing edges, as regions and their holes do.
inline std::string RandomBoxes(std::mt19937& random, double x0, int boxes) {
  std::uniform_int_distribution<int> corner(0, 40), turn(0, 1);
  std::string wkt = "MULTIPOLYGON (";
  for (int i = 0; i < boxes; ++i) {
    int a = corner(random), b = corner(random), c = corner(random), d = corner(random);
    if (a == c) ++c;
    if (b == d) ++d;
    const std::string xa = std::to_string(x0 + a), xc = std::to_string(x0 + c), yb = std::to_string(b),
                      yd = std::to_string(d);
    wkt += std::string(i ? "," : "") + "((" + xa + " " + yb + "," +
           (turn(random) ? xa + " " + yd + "," + xc + " " + yd + "," + xc + " " + yb
                         : xc + " " + yb + "," + xc + " " + yd + "," + xa + " " + yd) +
           "," + xa + " " + yb + "))";
  }
  return wkt + ")";
}

// Quadrilaterals of random corners: slanted edges, crossings, near misses.
inline std::string RandomQuads(std::mt19937& random, int quads) {
  std::uniform_real_distribution<double> at(-50, 50);
  std::string wkt = "MULTIPOLYGON (";
  for (int i = 0; i < quads; ++i) {
    std::string ring, first;
    for (int k = 0; k < 4; ++k) {
      const std::string p = std::to_string(at(random)) + " " + std::to_string(at(random));
      if (k == 0) first = p;
      ring += p + ",";
    }
    wkt += std::string(i ? "," : "") + "((" + ring + first + "))";
  }
  return wkt + ")";
}

// The worked cases of ring orientation, then random boxes and quadrilaterals.
inline std::vector<std::string> RingOrientationShapes() {
  std::mt19937 random(7);
  return {
      // exterior and hole both the wrong way round
      "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))",
      // already right: nothing changes
      "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))",
      // an island in a hole with a hole of its own
      "MULTIPOLYGON (((0 0,0 30,30 30,30 0,0 0),(5 5,25 5,25 25,5 25,5 5)),"
      "((10 10,10 20,20 20,20 10,10 10),(12 12,18 12,18 18,12 18,12 12)),((14 14,16 14,16 16,14 16,14 14)))",
      // regions meeting at corners; a hole meeting its exterior at a corner
      "MULTIPOLYGON (((0 0,1 0,1 1,0 1,0 0)),((1 1,2 1,2 2,1 2,1 1)),((1 0,1 -1,2 -1,2 0,1 0)))",
      "POLYGON ((0 0,0 4,4 4,4 0,0 0),(0 0,2 1,1 2,0 0))",
      // a shared edge, and two rings lying on each other everywhere
      "MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((1 0,2 0,2 1,1 1,1 0)))",
      "MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((0 0,1 0,1 1,0 1,0 0)))",
      // no area, two points, not closed
      "POLYGON ((0 0,1 1,2 2,0 0))",
      "POLYGON ((0 0,1 1))",
      "POLYGON ((0 0,1 0,1 1,0 1))",
      // a ring within the writer's tolerance of another at a large x, and
      // rings about x = 0 where that tolerance is nothing
      "MULTIPOLYGON (((600000 0,600010 0,600010 10,600000 10,600000 0)),"
      "((600010.0003 2,600010.0003 8,600020 8,600020 2,600010.0003 2)),((600002 2,600004 2,600004 4,600002 4,600002 "
      "2)))",
      "MULTIPOLYGON (((-2 -2,2 -2,2 2,-2 2,-2 -2)),((-1 -1,-1 1,1 1,1 -1,-1 -1)),((0 -0.5,0.5 0,0 0.5,-0.5 0,0 -0.5)))",
      RandomBoxes(random, 500000, 400),
      RandomBoxes(random, 0, 400),
      RandomQuads(random, 300),
  };
}

}  // namespace host_data_tests
