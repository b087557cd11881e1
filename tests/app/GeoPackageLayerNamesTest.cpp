// GeoPackage layers whose names a path below the package cannot give, as
// quarnel-host new and add meet them: a name holding "/" and one ending in
// ".gpkg", in a package OGR wrote. Every legal name has a way in (--layer
// beside the package's path), the layer then opens and the commands list
// it; a path that cannot name it says how to, and blames no file.
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <string>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace geopackage_layer_names {

void WritePackage(const std::string& path) {
  GDALAllRegister();
  GDALDatasetUniquePtr ds(
      GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_NE(ds, nullptr);
  OGRSpatialReference sr;
  sr.importFromEPSG(26912);
  for (const char* name : {"roads/2020", "old.gpkg"}) {
    OGRLayer* layer = ds->CreateLayer(name, &sr, wkbPoint, nullptr);
    ASSERT_NE(layer, nullptr) << name;
    OGRFieldDefn field("v", OFTInteger);
    layer->CreateField(&field);
    for (int k = 0; k < 3; ++k) {
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetField("v", k);
      OGRPoint point(500100 + 10 * k, 3999900);
      feature.SetGeometry(&point);
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
  }
}

TEST(GeoPackageLayerNames, EveryLegalNameHasAWayInAndAPathThatCannotNameItSaysHow) {
  fixtures::TempDir dir;
  const std::string package = dir / "g.gpkg", map = dir / "map.json";
  WritePackage(package);

  // A path below the package names a layer ending in ".gpkg".
  auto made = fixtures::RunHost("new '" + map + "' --features '" + package + "/old.gpkg'");
  EXPECT_EQ(made.exitCode, 0) << made.out;
  // One holding "/" cannot be a path: the message says how to name it.
  made = fixtures::RunHost("new --force '" + map + "' --features '" + package + "/roads/2020'");
  EXPECT_EQ(made.exitCode, 2);
  EXPECT_NE(made.out.find("--features '" + package + "' --layer 'roads/2020'"), std::string::npos) << made.out;
  EXPECT_EQ(made.out.find("does not exist"), std::string::npos) << made.out;

  made = fixtures::RunHost("new --force '" + map + "' --features '" + package + "' --layer 'roads/2020'");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  made = fixtures::RunHost("add '" + map + "' --features '" + package + "' --layer old.gpkg --name Old");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const auto listed = fixtures::RunHost("layers '" + map + "'");
  EXPECT_EQ(listed.out, "feature: Old [" + package + "/old.gpkg]\nfeature: roads/2020 [" + package + "/roads/2020]\n");
  const auto controls = fixtures::RunHost("controls '" + map + "' --command Quarnel.cmdCovFromDatasets");
  EXPECT_NE(controls.out.find("items: \"1]  Old\", \"2]  roads/2020\""), std::string::npos) << controls.out;

  // A name the package does not hold is named as the layer it is.
  made = fixtures::RunHost("add '" + map + "' --features '" + package + "' --layer nosuch");
  EXPECT_EQ(made.exitCode, 2);
  EXPECT_NE(made.out.find("'nosuch' not found"), std::string::npos) << made.out;
  made = fixtures::RunHost("add '" + map + "' --raster '" + package + "' --layer x");
  EXPECT_EQ(made.exitCode, 2);
  EXPECT_NE(made.out.find("--layer must follow a --features or --table path"), std::string::npos) << made.out;

  for (const char* form : {"new", "add"}) {
    const auto help = fixtures::RunHost(std::string(form) + " --help");
    EXPECT_NE(help.out.find("GeoPackage"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--layer LAYER"), std::string::npos) << help.out;
  }
}

}  // namespace geopackage_layer_names
