// Feature classes and tables inside a GeoPackage, as OGR writes one: named
// as those of a file geodatabase are ("data.gpkg/LAYER"), a package of one
// feature class by its file alone, and kept by a saved map document.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <string>

#include "platform/host/app/DataSource.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// data.gpkg: points "sites" (3), polygons "zones" (2) and the table "attrs"
// (2 rows); blocks.gpkg: the one polygon class "wildland".
void WritePackages(const fixtures::TempDir& dir) {
  // Drivers have to be registered before the lookup by name, which would otherwise return null.
  GDALAllRegister();
  GDALDriver* gpkg = GetGDALDriverManager()->GetDriverByName("GPKG");
  OGRSpatialReference utm;
  utm.importFromEPSG(32611);
  {
    // The inner scope destroys the dataset at its end, which closes data.gpkg and gets its
    // contents to disk before a test opens it.
    std::unique_ptr<GDALDataset> ds(gpkg->Create((dir / "data.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRLayer* sites = ds->CreateLayer("sites", &utm, wkbPoint, nullptr);
    OGRFieldDefn id("SiteID", OFTInteger);
    sites->CreateField(&id);
    for (int i = 0; i < 3; ++i) {
      OGRFeature f(sites->GetLayerDefn());
      f.SetField("SiteID", i + 1);
      // The points step 10 east and 10 south: (500000, 4000000), (500010, 3999990), (500020,
      // 3999980). SetGeometry copies the point, so a local one will do.
      OGRPoint p(500000 + 10 * i, 4000000 - 10 * i);
      f.SetGeometry(&p);
      ASSERT_EQ(sites->CreateFeature(&f), OGRERR_NONE);
    }
    OGRLayer* zones = ds->CreateLayer("zones", &utm, wkbPolygon, nullptr);
    for (int i = 0; i < 2; ++i) {
      OGRFeature f(zones->GetLayerDefn());
      OGRGeometry* g = nullptr;
      const std::string wkt = "POLYGON ((0 0,1 0,1 1,0 1,0 0))";
      OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g);
      // The feature takes ownership of g here and frees it, so it must not be deleted separately.
      f.SetGeometryDirectly(g);
      ASSERT_EQ(zones->CreateFeature(&f), OGRERR_NONE);
    }
    // With wkbNone and no spatial reference the layer has rows but no geometry, which makes it a
    // plain table rather than a feature class.
    OGRLayer* attrs = ds->CreateLayer("attrs", nullptr, wkbNone, nullptr);
    OGRFieldDefn name("Name", OFTString), score("Score", OFTReal);
    attrs->CreateField(&name);
    attrs->CreateField(&score);
    for (int i = 0; i < 2; ++i) {
      OGRFeature f(attrs->GetLayerDefn());
      f.SetField("Name", i == 0 ? "a" : "b");
      // Scores are 0 and 1.5.
      f.SetField("Score", 1.5 * i);
      ASSERT_EQ(attrs->CreateFeature(&f), OGRERR_NONE);
    }
  }
  // This dataset stays open until the function returns. Locals are destroyed in reverse order, so
  // the feature goes before the dataset that owns its layer definition, and the package is closed
  // by the time the caller reads it.
  std::unique_ptr<GDALDataset> ds(gpkg->Create((dir / "blocks.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  // A multipolygon layer, unlike the plain polygons of zones; both are expected to report shape
  // type 4 below.
  OGRLayer* wildland = ds->CreateLayer("wildland", &utm, wkbMultiPolygon, nullptr);
  OGRFeature f(wildland->GetLayerDefn());
  OGRGeometry* g = nullptr;
  OGRGeometryFactory::createFromWkt("MULTIPOLYGON (((0 0,1 0,1 1,0 1,0 0)))", nullptr, &g);
  f.SetGeometryDirectly(g);
  ASSERT_EQ(wildland->CreateFeature(&f), OGRERR_NONE);
}

TEST(GeoPackageSources, LayersAndTablesAreNamedInsideThePackage) {
  fixtures::TempDir dir;
  WritePackages(dir);
  // Each row gives a path, whether it names a table, and the dataset, row count and shape type
  // expected of it. The 0 given as shape type for attrs is not compared, since a table takes the
  // other branch.
  const struct {
    std::string path;
    bool table;
    std::string dataset;
    int64_t rows;
    int32_t shapeType;
  } cases[] = {
      {dir / "data.gpkg/sites", false, "sites", 3, 1},
      {dir / "data.gpkg/zones", false, "zones", 2, 4},
      {dir / "blocks.gpkg", false, "wildland", 1, 4},  // its one feature class
      {dir / "data.gpkg/attrs", true, "attrs", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The caller, not the path, decides between table and feature class: both kinds are written as
    // package/name, and each has its own resolver.
    const host::DataSource source = c.table ? host::TableSourceForPath(c.path) : host::FeatureSourceForPath(c.path);
    EXPECT_EQ(source.workspaceKind, "GeoPackage");
    // The path is split at the package: "data.gpkg/sites" gives the workspace data.gpkg and the
    // dataset sites. For blocks.gpkg the path is already the workspace, and the dataset is filled
    // in from its contents.
    EXPECT_EQ(source.workspace, c.dataset == "wildland" ? dir / "blocks.gpkg" : dir / "data.gpkg");
    EXPECT_EQ(source.dataset, c.dataset);
    if (c.table) {
      auto table = host::OpenTableSource(source);
      EXPECT_EQ(table->RowCount(nullptr), c.rows);
      // Any index from 0 up means that the field was found.
      EXPECT_GE(table->FindField("Score"), 0);
      // A GeoPackage is a database, as a file geodatabase is.
      EXPECT_EQ(table->Workspace()->Type(), host::workspace_type::LocalDatabase);
    } else {
      auto features = host::OpenFeatureClassSource(source);
      EXPECT_EQ(features->FeatureCount(nullptr), c.rows);
      EXPECT_EQ(features->ShapeType(), c.shapeType);
    }
  }
}

TEST(GeoPackageSources, APackageOfSeveralLayersMustBeToldWhichOne) {
  fixtures::TempDir dir;
  WritePackages(dir);
  try {
    // data.gpkg holds three layers, but attrs has no geometry, so the choice is between two
    // feature classes. That is still ambiguous and must throw; reaching the next line is the
    // failure.
    host::FeatureSourceForPath(dir / "data.gpkg");
    ADD_FAILURE() << "a layer was chosen";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, 5);
    // The message has to name the candidates, so that the user can tell which names may follow the
    // package path.
    EXPECT_NE(std::string(e.what()).find("2 feature classes (sites, zones)"), std::string::npos) << e.what();
  }
  // The one table of data.gpkg is found by the file alone.
  EXPECT_EQ(host::TableSourceForPath(dir / "data.gpkg").dataset, "attrs");
}

TEST(GeoPackageSources, ASavedDocumentOpensThemAgain) {
  fixtures::TempDir dir;
  WritePackages(dir);
  auto doc = std::make_shared<host::MapDocument>();
  auto sites = std::make_shared<host::FeatureLayer>();
  // Layer and table are made from resolved sources, so the document has a workspace and dataset to
  // write for each of them.
  sites->CreateFromSource(host::FeatureSourceForPath(dir / "data.gpkg/sites"));
  doc->FocusMap()->AppendLayer(sites);
  auto table = std::make_shared<host::StandaloneTable>();
  table->CreateFromSource(host::TableSourceForPath(dir / "data.gpkg/attrs"));
  doc->FocusMap()->AddStandaloneTable(table);
  host::WriteMapDocument(*doc, dir / "map.json");

  // Everything checked from here on comes from the file: the document read back has to find and
  // open the package again by itself.
  auto back = host::ReadMapDocument(dir / "map.json");
  auto layer = host::Query<host::FeatureLayer>(back->FocusMap()->Layer(0));
  // A layer can exist without its data having opened, so validity is asserted before the feature
  // class is used; the table below is guarded the same way.
  ASSERT_TRUE(layer->Valid());
  EXPECT_EQ(layer->Source()->workspaceKind, "GeoPackage");
  EXPECT_EQ(layer->FeatureClass()->FeatureCount(nullptr), 3);
  ASSERT_TRUE(back->FocusMap()->StandaloneTable(0)->Table());
  EXPECT_EQ(back->FocusMap()->StandaloneTable(0)->Table()->RowCount(nullptr), 2);
}

}  // namespace
