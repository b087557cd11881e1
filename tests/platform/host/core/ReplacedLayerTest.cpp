// A run that replaces its output (deletes it or sets it aside by a rename,
// then writes it anew) adds a layer on the new data: the map keeps that one
// layer, not the stale one beside it under the same name. A layer added
// again on data nothing removed stays beside the first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/host/app/DataSource.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// Checks which layers a map keeps when one is added on data that was written again. The fixture
// writes a small raster or shapefile in its own temporary folder and opens it anew for every
// layer, so two layers on one file never share a layer object. The cases differ in what happens to
// the data between two AddLayer calls: removed and rewritten, missing at first, or left alone.
class ReplacedLayer : public ::testing::Test {
 public:  // the cases below call these
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;

  // Four cell values are given, so spec must be set to 2 by 2 before this is called; each test
  // does so first.
  void WriteDem(float value) { fixtures::WriteFloatTiff(dir / "dem.tif", spec, {value, value, value, value}); }
  std::shared_ptr<host::RasterWorkspace> Folder() {
    return host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  }
  std::shared_ptr<host::RasterLayer> DemLayer() {
    auto layer = std::make_shared<host::RasterLayer>();
    layer->CreateFromDataset(Folder()->OpenRasterDataset("dem.tif"));
    return layer;
  }
  void WritePoints() {
    fixtures::WritePointShapefile(dir / "sites.shp", {{1, 1}, {2, 2}}, {{"id", fixtures::FieldSpec::Integer}},
                                  {{1}, {2}});
  }
  std::shared_ptr<host::FeatureLayer> PointsLayer() {
    auto layer = std::make_shared<host::FeatureLayer>();
    layer->CreateFromSource(host::FeatureSourceForPath(dir / "sites.shp"), true);
    return layer;
  }
};

TEST_F(ReplacedLayer, ARunThatReplacesItsOutputLeavesOneLayerOfIt) {
  spec.width = spec.height = 2;
  struct Case {
    const char* how;
    // Both steps take the fixture as an argument, so the lambdas in the table need no capture.
    std::function<std::shared_ptr<host::Layer>(ReplacedLayer&)> first;
    std::function<std::shared_ptr<host::Layer>(ReplacedLayer&)> replace;  // removes the data, writes, opens anew
  };
  const Case cases[] = {
      {"raster deleted",
       [](ReplacedLayer& t) {
         t.WriteDem(1);
         return t.DemLayer();
       },
       [](ReplacedLayer& t) {
         // The file is deleted through the host's own dataset, not behind its back, and the new
         // one is written under the same name.
         t.Folder()->OpenRasterDataset("dem.tif")->Delete();
         t.WriteDem(2);
         return t.DemLayer();
       }},
      {"raster set aside, then deleted",
       [](ReplacedLayer& t) {
         t.WriteDem(1);
         return t.DemLayer();
       },
       [](ReplacedLayer& t) {
         auto aside = t.Folder()->OpenRasterDataset("dem.tif");
         // Renaming frees the name dem.tif for the new data. The aside object still stands for the
         // old raster, so its Delete below removes the renamed file and not the one the new layer
         // has open.
         aside->Rename(".dem-aside.tif");
         t.WriteDem(2);
         auto layer = t.DemLayer();
         aside->Delete();
         return layer;
       }},
      {"shapefile deleted",
       [](ReplacedLayer& t) {
         t.WritePoints();
         return t.PointsLayer();
       },
       [](ReplacedLayer& t) {
         auto shapes =
             host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(t.dir.path()));
         shapes->OpenFeatureClass("sites")->Delete();
         t.WritePoints();
         return t.PointsLayer();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    host::Map map;
    auto old = c.first(*this);
    map.AddLayer(old);
    // The group gives the map a second entry, which shows that only the stale layer goes: 2 layers
    // remain, not 3.
    auto group = std::make_shared<host::GroupLayer>();
    map.AddLayer(group);
    auto added = c.replace(*this);
    map.AddLayer(added);
    ASSERT_EQ(map.LayerCount(), 2);  // the new layer and the group
    EXPECT_EQ(map.Layer(0), added);
    EXPECT_EQ(map.Layer(1), group);
    // Within a group too.
    auto inGroup = c.first(*this);
    // The top-level layer is taken out first, so that the one inside the group is the only layer
    // on this data when it is replaced.
    map.DeleteLayer(added);
    group->Add(inGroup);
    auto again = c.replace(*this);
    map.AddLayer(again);
    EXPECT_EQ(group->Count(), 0);
    // The list with nested layers holds just the new layer and the emptied group.
    EXPECT_EQ(map.Layers(true).size(), 2u);
  }
}

TEST_F(ReplacedLayer, ALayerWhoseDataDidNotOpenGivesWayToTheLayerOnTheDataARunWrote) {
  spec.width = spec.height = 2;
  host::Map map;
  auto broken = std::make_shared<host::RasterLayer>();
  // Nothing has been written yet, so the source names a file that does not exist. The layer is
  // invalid, yet the map accepts it.
  broken->CreateFromSource(host::RasterSourceForPath(dir / "dem.tif"));
  ASSERT_FALSE(broken->Valid());
  map.AddLayer(broken);
  WriteDem(3);
  auto written = DemLayer();
  // No Delete or Rename took place here: the old layer gives way because it never opened and the
  // new one is on the same path.
  map.AddLayer(written);
  ASSERT_EQ(map.LayerCount(), 1);
  EXPECT_EQ(map.Layer(0), written);
}

TEST_F(ReplacedLayer, TheSameDataAddedTwiceWithoutARemovalAreTwoLayers) {
  spec.width = spec.height = 2;
  WriteDem(1);
  WritePoints();
  host::Map map;
  // Each pair shares a file, but no removal comes between the two calls, so nothing is stale: 2
  // raster and 2 point layers make 4.
  map.AddLayer(DemLayer());
  map.AddLayer(DemLayer());
  map.AddLayer(PointsLayer());
  map.AddLayer(PointsLayer());
  EXPECT_EQ(map.LayerCount(), 4);
}

}  // namespace
