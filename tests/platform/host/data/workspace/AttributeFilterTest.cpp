// Where clauses on GeoPackage layers take OGR's own dialect, as those on
// shapefiles do: the same clause selects the same rows in both, and what
// OGR's dialect refuses is refused in both; a search given a time limit
// stops there with a message.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/QueryFilter.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Clock.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Ten points written by OGR: v = 0..9, name "site<v>", n Null on odd v.
void WriteSites(const char* driver, const std::string& path) {
  GDALDatasetUniquePtr ds(
      GetGDALDriverManager()->GetDriverByName(driver)->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  OGRLayer* layer = ds->CreateLayer("sites", nullptr, wkbPoint, nullptr);
  OGRFieldDefn v("v", OFTInteger), name("name", OFTString), n("n", OFTReal);
  layer->CreateField(&v);
  layer->CreateField(&name);
  layer->CreateField(&n);
  for (int i = 0; i < 10; ++i) {
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, i);
    f.SetField(1, ("site" + std::to_string(i)).c_str());
    if (i % 2 == 0) f.SetField(2, i * 0.5);
    f.SetGeometryDirectly(new OGRPoint(i, i));
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

struct Layers {
  std::shared_ptr<FeatureClass> shapefile, geopackage;
};

Layers OpenBoth(const fixtures::TempDir& dir) {
  GDALAllRegister();
  WriteSites("ESRI Shapefile", dir / "sites.shp");
  WriteSites("GPKG", dir / "sites.gpkg");
  return {Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()))->OpenFeatureClass("sites"),
          Query<FeatureWorkspace>(GeoPackageWorkspaceFactory().OpenFromFile(dir / "sites.gpkg"))
              ->OpenFeatureClass("sites")};
}

// The v of the rows the clause selects.
std::vector<int32_t> Selected(FeatureClass& fc, const std::string& where) {
  QueryFilter filter;
  filter.SetWhereClause(where);
  std::vector<int32_t> out;
  auto cursor = fc.Search(&filter, false);
  while (auto row = cursor->NextRow()) out.push_back(row->Value(fc.FindField("v")).ToInt32());
  return out;
}

std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return std::to_string(e.number) + " " + e.description;
  }
  return "";
}

TEST(AttributeFilters, AGeoPackageLayerTakesOgrsDialectAsAShapefileDoes) {
  fixtures::TempDir dir;
  const Layers layers = OpenBoth(dir);
  const struct {
    const char* where;
    std::vector<int32_t> selected;
  } cases[] = {
      {"v > 6", {7, 8, 9}},
      {"[v] IN (1, 4) OR name = 'site9'", {1, 4, 9}},
      // Letter case counts for LIKE in OGR's dialect, not in SQLite's.
      {"name LIKE 'SITE_'", {}},
      {"name ILIKE 'SITE_'", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"n IS NULL AND v < 4", {1, 3}},
      {"v BETWEEN 2 AND 3", {2, 3}},
      {"CAST(v AS character) = '5'", {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Selected(*layers.shapefile, c.where), c.selected);
    EXPECT_EQ(Selected(*layers.geopackage, c.where), c.selected);
  }
  const struct {
    const char* where;
    const char* reason;
  } refused[] = {
      {"v >", "syntax error"},
      {"nosuchfunction(v) = 1", "Undefined function 'nosuchfunction'"},
      {"DisableSpatialIndex('sites', 'geom') = 1 OR 1 = 1", "Undefined function 'DisableSpatialIndex'"},
      {"fid IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)", "syntax error"},
      {"depth > 2", "not recognised as an available field"},
      {"name LIKE '%a%b%c'", "at most 2 '%' wildcards before its end"},
      {"name LIKE name", "a LIKE pattern must be a text in quotes"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.where);
    for (const auto& fc : {layers.shapefile, layers.geopackage}) {
      const std::string why = Refusal([&] { Selected(*fc, r.where); });
      EXPECT_EQ(why.rfind("5 Invalid where clause '" + std::string(r.where) + "'", 0), 0u) << why;
      EXPECT_NE(why.find(r.reason), std::string::npos) << why;
    }
  }
}

// A clock that has moved on by a second whenever it is read.
class HurryingClock : public os::FakeClock {
 public:
  int64_t TickCount() override {
    Advance(1000);
    return FakeClock::TickCount();
  }
};

TEST(AttributeFilters, ASearchPastItsTimeLimitStopsWithAMessage) {
  fixtures::TempDir dir;
  const Layers layers = OpenBoth(dir);
  os::SetClock(std::make_shared<HurryingClock>());
  for (const auto& fc : {layers.shapefile, layers.geopackage}) {
    QueryFilter filter;
    filter.SetWhereClause("v >= 0");
    filter.SetTimeLimitSeconds(5);
    EXPECT_EQ(Refusal([&] { fc->Select(&filter); }),
              "5 The where clause 'v >= 0' was stopped after 5 seconds, before it had gone through the layer");
    // Without a limit the same search goes through.
    filter.SetTimeLimitSeconds(0);
    EXPECT_EQ(fc->Select(&filter)->Count(), 10);
  }
  os::SetClock(nullptr);
}

}  // namespace
