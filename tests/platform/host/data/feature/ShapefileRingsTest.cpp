// The rings of polygons oriented here must be the bytes the shapefile
// writer's own rewind would store: the same shapes written both ways.

#include "platform/host/data/feature/ShapefileRings.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/GdalSupport.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/data/feature/ShapefileShapes.h"

namespace host {
namespace {

using host_data_tests::FromWkt;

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

TEST(ShapefileRings, OrientedAsTheWriterRewindsThem) {
  EnsureGdal();
  const std::vector<std::string> wkts = host_data_tests::RingOrientationShapes();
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
