// The rings of polygons oriented here must be the bytes the shapefile
// writer's own rewind would store: the same shapes written both ways.

#include "platform/host/data/ShapefileRings.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host/data/GdalSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace host {
namespace {

std::unique_ptr<OGRGeometry> FromWkt(const std::string& wkt) {
  OGRGeometry* g = nullptr;
  EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g), OGRERR_NONE) << wkt;
  return std::unique_ptr<OGRGeometry>(g);
}

// The .shp bytes of `shapes` written to a new polygon shapefile, either by
// the writer's rewind or oriented here first.
std::string Written(const std::string& path, const std::vector<std::unique_ptr<OGRGeometry>>& shapes,
                    bool writerRewinds) {
  {
    CPLConfigOptionSetter rewind("SHAPE_REWIND_ON_WRITE", writerRewinds ? "YES" : "NO", false);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("shapes", nullptr, wkbPolygon, nullptr);
    for (const auto& shape : shapes) {
      OGRFeature f(layer->GetLayerDefn());
      std::unique_ptr<OGRGeometry> g(shape->clone());
      if (!writerRewinds) OrientRingsForShapefile(*g);
      f.SetGeometryDirectly(g.release());
      EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
  }
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Axis-aligned boxes on a coarse grid in random directions: nested, apart,
// meeting at corners and sharing edges, as regions and their holes do.
std::string RandomBoxes(std::mt19937& random, double x0, int boxes) {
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
std::string RandomQuads(std::mt19937& random, int quads) {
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

TEST(ShapefileRings, OrientedAsTheWriterRewindsThem) {
  EnsureGdal();
  std::mt19937 random(7);
  const std::vector<std::string> wkts = {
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
  fixtures::TempDir dir;
  for (size_t i = 0; i < wkts.size(); ++i) {
    SCOPED_TRACE(wkts[i].substr(0, 120));
    std::vector<std::unique_ptr<OGRGeometry>> shapes;
    shapes.push_back(FromWkt(wkts[i]));
    const std::string name = std::to_string(i);
    EXPECT_TRUE(Written(dir / ("rewound" + name + ".shp"), shapes, false) ==
                Written(dir / ("writer" + name + ".shp"), shapes, true));
  }
}

TEST(ShapefileRings, OtherGeometriesAreLeftAsTheyAre) {
  EnsureGdal();
  for (const char* wkt : {"LINESTRING (0 0,1 0,1 1,0 0)", "POINT (1 2)", "POLYGON EMPTY", "MULTIPOLYGON EMPTY"}) {
    auto g = FromWkt(wkt);
    std::unique_ptr<OGRGeometry> before(g->clone());
    OrientRingsForShapefile(*g);
    EXPECT_TRUE(g->Equals(before.get()) || g->IsEmpty()) << wkt;
  }
}

}  // namespace
}  // namespace host
