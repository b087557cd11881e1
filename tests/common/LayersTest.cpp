/*
 * Checks which layers and tables of a map are listed for a mask of kinds, and in what order. One
 * test builds a map from small files, with a group, a layer without data and a table, and runs
 * several masks over it; the other uses a map that has no layers. Results are compared as lists of
 * names, so order and repetition count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Layers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

using Layers = testing::WithDriver;

// Tables get a prefix, so a table and a layer of the same name cannot be confused in the expected
// lists.
std::vector<std::string> Names(const std::shared_ptr<host::VariantArray>& list) {
  std::vector<std::string> names;
  for (const host::Variant& item : list->Elements()) {
    if (auto layer = host::TryQuery<host::Layer>(item.Object())) {
      names.push_back(layer->Name());
    } else {
      names.push_back("table:" + host::Query<host::StandaloneTable>(item.Object())->Name());
    }
  }
  return names;
}

TEST_F(Layers, ListsValidLayersOfTheMaskedKindsInMapOrder) {
  fixtures::TempDir dir;
  // One square ring; the first corner is repeated at the end to close it.
  const std::vector<std::vector<std::array<double, 2>>> ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}};
  fixtures::WritePolygonShapefile(dir / "blocks.shp", {ring}, {}, {{}});
  fixtures::WritePointShapefile(dir / "samples.shp", {{1, 1}}, {}, {{}});
  fixtures::WriteFloatTiff(dir / "dem.tif", fixtures::RasterSpec{2, 2}, {1, 2, 3, 4});
  fixtures::WriteDbf(dir / "lookup.dbf", {{"v", fixtures::FieldSpec::Integer}}, {{1}});
  auto shapes = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir.path(), 0));

  auto featureLayer = [&](const std::string& file, const std::string& name) {
    auto layer = std::make_shared<host::FeatureLayer>();
    layer->SetFeatureClass(shapes->OpenFeatureClass(file));
    layer->SetName(name);
    return layer;
  };
  auto rasterLayer = [&](const std::string& name) {
    auto layer = std::make_shared<host::RasterLayer>();
    layer->CreateFromFilePath(dir / "dem.tif");
    layer->SetName(name);
    return layer;
  };
  // This layer has no feature class, so it must be left out even where the mask asks for all
  // feature layers.
  auto broken = std::make_shared<host::FeatureLayer>();  // its data never opened
  broken->SetName("broken");
  // The group is never listed itself. Its members appear at the group's place in the map, which
  // puts "samples in group" ahead of the later "samples".
  auto group = std::make_shared<host::GroupLayer>();
  group->SetName("group");
  group->Add(featureLayer("samples", "samples in group"));
  group->Add(rasterLayer("dem in group"));

  auto map = std::make_shared<host::Map>();
  map->AppendLayer(featureLayer("blocks", "blocks"));
  map->AppendLayer(rasterLayer("dem"));
  map->AppendLayer(broken);
  map->AppendLayer(group);
  map->AppendLayer(featureLayer("samples", "samples"));
  auto table = std::make_shared<host::StandaloneTable>();
  table->Create(shapes->OpenTable("lookup"));
  table->SetName("lookup");
  map->AddStandaloneTable(table);

  struct Case {
    int32_t mask;
    std::vector<std::string> expected;
  } cases[] = {
      {kLayerRaster, {"dem", "dem in group"}},
      {kLayerRaster | kLayerPolygon, {"blocks", "dem", "dem in group"}},  // interleaved in map order
      {kLayerPoint, {"samples in group", "samples"}},
      {kLayerPolygon, {"blocks"}},
      {kLayerFeature | kLayerPolygon, {"blocks", "samples in group", "samples"}},  // each once
      {kLayerTable, {"table:lookup"}},
      {kLayerPolyline | kLayerMultipoint | kLayerTin | kLayerRasterCatalog, {}},
  };
  // The blocks layer matches both bits of the feature and polygon mask but is listed once. A mask
  // that fits nothing still gives a list, an empty one, which Names can walk.
  for (const Case& c : cases) EXPECT_EQ(Names(ReturnLayersByType(map, c.mask)), c.expected) << c.mask;
}

// A map without layers is no error and gives an empty list. A table that was never opened is
// listed all the same, unlike the feature layer without data above.
TEST_F(Layers, AMapWithoutLayersListsOnlyItsTables) {
  auto map = std::make_shared<host::Map>();
  EXPECT_EQ(ReturnLayersByType(map, kLayerRaster)->Count(), 0);
  auto table = std::make_shared<host::StandaloneTable>();
  table->SetName("never opened");
  map->AddStandaloneTable(table);
  EXPECT_EQ(Names(ReturnLayersByType(map, kLayerTable)), std::vector<std::string>{"table:never opened"});
}

}  // namespace
}  // namespace quarnel
