// quarnel-host select on a GeoPackage layer that OGR wrote (with its
// R-tree index, triggers and extension rows): a filter is an attribute
// expression in OGR's own dialect, as on a shapefile. What is not one (a
// function call that writes, a recursive query, a clause SQLite would only
// fail on while reading) is refused with exit status 2, and neither the
// document nor a byte of the package changes, whatever the filter.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/HostProgramFixture.h"

namespace apptest {
namespace {

void WriteSites(const std::string& path) {
  GDALAllRegister();
  GDALDatasetUniquePtr ds(
      GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  OGRSpatialReference utm;
  utm.importFromEPSG(32610);
  OGRLayer* layer = ds->CreateLayer("sites", &utm, wkbPoint, nullptr);
  OGRFieldDefn v("v", OFTReal);
  layer->CreateField(&v);
  for (int i = 0; i < 10; ++i) {
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, i);
    f.SetGeometryDirectly(new OGRPoint(500000 + i, 4000000 + i));
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

TEST_F(HostProgram, SelectOnAGeoPackageTakesAnAttributeExpressionAndNeverWrites) {
  const std::string package = dir / "sites.gpkg", doc = dir / "map.qmd";
  WriteSites(package);
  ASSERT_EQ(Run({"new", doc, "--features", dir / "sites.gpkg/sites"}).status, 0);
  Result four = Run({"select", doc, "--layer", "sites", "--where", "v IN (1, 2, 3, 4)"});
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(four.out, "4 of 10 features of the layer 'sites' selected in " + doc + "\n");
  const std::string bytes = ReadAll(package), kept = ReadAll(doc);

  const std::string nested = std::string(40000, '(') + "v > 1" + std::string(40000, ')');
  const struct {
    std::string where;
    std::string reason;
  } refused[] = {
      {"DisableSpatialIndex('sites','geom') = 1 OR 1=1", "Undefined function 'DisableSpatialIndex' used"},
      {"v >", "syntax error"},
      {"nosuchfunction(v) = 1", "Undefined function 'nosuchfunction' used"},
      {nested, "memory exhausted"},
      {"fid IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c)", "syntax error"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.where.substr(0, 60));
    Result run = Run({"select", doc, "--layer", "sites", "--where", r.where});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find("cannot select in the layer 'sites': Invalid where clause '" + r.where.substr(0, 100)),
              std::string::npos)
        << run.err.substr(0, 400);
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << run.err.substr(0, 400);
    EXPECT_EQ(ReadAll(doc), kept);
    EXPECT_EQ(ReadAll(package) == bytes, true);
  }

  Result six = Run({"select", doc, "--layer", "sites", "--where", "v > 3 AND fid <> 10"});
  ASSERT_EQ(six.status, 0) << six.err;
  EXPECT_EQ(six.out, "5 of 10 features of the layer 'sites' selected in " + doc + "\n");
  EXPECT_EQ(nlohmann::json::parse(ReadAll(doc))["maps"][0]["layers"][0]["selection"], nlohmann::json({5, 6, 7, 8, 9}));
  EXPECT_EQ(ReadAll(package) == bytes, true);
}

}  // namespace
}  // namespace apptest
