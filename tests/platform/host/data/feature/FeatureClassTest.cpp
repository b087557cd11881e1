// Feature classes: polygons with parts and holes written to shapefiles and
// geodatabases, read back with OGR; topology and projection of geometry.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>

#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/data/feature/ShapeFields.h"

namespace {

using namespace host;

// Returns the four corners clockwise from the lower left, without repeating the first one, so the
// rings handed to AddPolygon are not closed. Shells and holes come from here with the same
// direction; in a list of rings the hole is the one that follows its shell.
std::vector<Point> Square(double x0, double y0, double size) {
  return {Point(x0, y0), Point(x0, y0 + size), Point(x0 + size, y0 + size), Point(x0 + size, y0)};
}

// ZoneID is added after the fields from ShapeFields, so the tests look its index up with FindField
// instead of assuming a position.
std::shared_ptr<Fields> PolygonFields(const std::shared_ptr<SpatialReference>& sr) {
  auto fields = host_data_tests::ShapeFields(geometry_type::Polygon, sr);
  auto id = std::make_shared<Field>();
  id->SetName("ZoneID");
  id->SetType(field_type::Integer);
  fields->AddField(id);
  return fields;
}

TEST(FeatureClasses, PolygonsWithPartsAndHolesRoundTrip) {
  fixtures::TempDir dir;
  auto sr = SpatialReferenceFromEpsg(26912);
  auto gdb = FileGeodatabaseWorkspaceFactory().Create(dir.path(), "f", nullptr)->Open();
  // Both workspaces live in one temporary folder. For shapefiles the workspace is the folder
  // itself and OGR opens the .shp in it; for the geodatabase OGR opens the .gdb folder.
  struct Case {
    const char* what;
    std::shared_ptr<Workspace> ws;
    std::string path;
    std::string layer;
  } cases[] = {{"shapefile", ShapefileWorkspaceFactory().OpenFromFile(dir.path()), dir / "zones.shp", "zones"},
               {"file geodatabase", gdb, dir / "f.gdb", "zones"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block ends the life of the class, cursor and buffer before OGR opens the same
      // data; the workspace in the case stays open.
      auto fc = Query<FeatureWorkspace>(c.ws)->CreateFeatureClass("zones", PolygonFields(sr), nullptr, nullptr, 1,
                                                                  "Shape", "");
      EXPECT_EQ(fc->ShapeType(), geometry_type::Polygon);
      auto cursor = fc->Insert(true);
      // One buffer serves both inserts, so the shape and ZoneID are both set again before the
      // second InsertFeature.
      auto buffer = fc->CreateFeatureBuffer();
      Polygon donut;
      // The 2 by 2 square spans 2..4 on both axes, well inside the 0..10 square, and becomes its
      // hole. The second AddPolygon call starts a separate part at 20..25.
      donut.AddPolygon({Square(0, 0, 10), Square(2, 2, 2)});
      donut.AddPolygon({Square(20, 0, 5)});
      buffer->SetShape(std::make_shared<Polygon>(donut));
      buffer->SetValue(fc->FindField("ZoneID"), Variant(int32_t{1}));
      cursor->InsertFeature(buffer);
      Polygon plain;
      plain.AddPolygon({Square(5, 5, 10)});
      buffer->SetShape(std::make_shared<Polygon>(plain));
      buffer->SetValue(fc->FindField("ZoneID"), Variant(int32_t{2}));
      cursor->InsertFeature(buffer);
      cursor->Flush();
    }
    // OGR sees two parts, the first with one hole, and the spatial reference.
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(c.path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayerByName(c.layer.c_str());
    ASSERT_TRUE(layer);
    // The layer is in EPSG 26912, a projected system on NAD83, so the code expected here is that
    // of its geographic base, 4269.
    EXPECT_TRUE(layer->GetSpatialRef() && layer->GetSpatialRef()->GetEPSGGeogCS() == 4269);
    std::unique_ptr<OGRFeature> first(layer->GetNextFeature());
    ASSERT_TRUE(first);
    // The geometry still belongs to the feature, so mp is valid only while first lives. The cast
    // gives null if the two parts did not come back as a multipolygon.
    auto* mp = dynamic_cast<OGRMultiPolygon*>(first->GetGeometryRef());
    ASSERT_TRUE(mp);
    ASSERT_EQ(mp->getNumGeometries(), 2);
    EXPECT_EQ(mp->getGeometryRef(0)->getNumInteriorRings(), 1);
    EXPECT_DOUBLE_EQ(mp->get_Area(), 100 - 4 + 25);

    // Through the host: parts keep their holes; union and intersection.
    auto fc = Query<FeatureWorkspace>(c.ws)->OpenFeatureClass("zones");
    EXPECT_TRUE(SameSpatialReference(fc->SpatialReference(), sr));
    auto features = fc->Search(nullptr, false);
    auto a = std::dynamic_pointer_cast<Polygon>(features->NextFeature()->Shape());
    auto b = std::dynamic_pointer_cast<Polygon>(features->NextFeature()->Shape());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->PartCount(), 2);
    EXPECT_DOUBLE_EQ(a->Part(0)->Area(), 96);
    GeometryBag bag;
    bag.AddGeometry(a);
    bag.AddGeometry(b);
    Polygon merged;
    merged.ConstructUnion(bag);
    // The plain square spans 5..15 and meets the donut only in 5..10 by 5..10, clear of the hole
    // and of the second part. That shared 25 is counted once: 121 + 100 - 25 = 196.
    EXPECT_DOUBLE_EQ(merged.Area(), 96 + 25 + 100 - 25);
    auto overlap = std::dynamic_pointer_cast<Polygon>(a->Intersect(*b, 2));
    ASSERT_TRUE(overlap);
    EXPECT_DOUBLE_EQ(overlap->Area(), 25);
    SpatialFilter filter;
    // This box lies inside the donut's second part, 20..25 by 0..5, and outside the plain square,
    // so exactly one of the two features matches.
    filter.SetGeometry(std::make_shared<Envelope>(21, 1, 22, 2));
    EXPECT_EQ(fc->FeatureCount(&filter), 1);
  }
}

// Each layer's rows carry that layer's reference (or none), whether read by a
// cursor or by id, and a shape copied between layers with different
// references is projected on the way in.
TEST(FeatureClasses, ShapesReadCarryTheirOwnLayersReference) {
  fixtures::TempDir dir;
  auto ws = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
  // The kind is the ClassName expected of the reference on each shape read back; it is empty for
  // the layer without one.
  const struct {
    const char* name;
    std::shared_ptr<SpatialReference> sr;
    const char* kind;
  } layers[] = {{"utm", SpatialReferenceFromEpsg(26912), "ProjectedCoordinateSystem"},
                {"lonlat", SpatialReferenceFromEpsg(4326), "GeographicCoordinateSystem"},
                {"bare", nullptr, ""}};
  for (const auto& l : layers) {
    auto fc = Query<FeatureWorkspace>(ws)->CreateFeatureClass(
        l.name, host_data_tests::ShapeFields(geometry_type::Point, l.sr), nullptr, nullptr, 1, "Shape", "");
    auto cursor = fc->Insert(true);
    auto buffer = fc->CreateFeatureBuffer();
    for (double x : {400000.0, 410000.0}) {
      // The points are given no reference of their own. The numbers are UTM metres and mean
      // nothing as degrees, but for the lonlat layer only the reference of these rows is checked,
      // not their coordinates.
      buffer->SetShape(std::make_shared<Point>(x, 4500000.0));
      cursor->InsertFeature(buffer);
    }
    cursor->Flush();
  }
  for (const auto& l : layers) {
    SCOPED_TRACE(l.name);
    auto fc = Query<FeatureWorkspace>(ws)->OpenFeatureClass(l.name);
    auto features = fc->Search(nullptr, false);
    std::vector<std::shared_ptr<Geometry>> shapes;
    while (auto feature = features->NextFeature()) shapes.push_back(feature->Shape());
    // Ids start at 0 here, so 1 is the second point. With the two rows from the cursor this makes
    // three shapes.
    shapes.push_back(fc->GetFeature(1)->Shape());
    ASSERT_EQ(shapes.size(), 3u);
    for (const auto& shape : shapes) {
      ASSERT_TRUE(shape);
      // For the bare layer both sides are null, which must count as the same reference.
      EXPECT_TRUE(SameSpatialReference(shape->SpatialReference(), l.sr));
      EXPECT_EQ(shape->SpatialReference() ? shape->SpatialReference()->ClassName() : "", l.kind);
    }
  }
  auto utm = Query<FeatureWorkspace>(ws)->OpenFeatureClass("utm");
  auto lonlat = Query<FeatureWorkspace>(ws)->OpenFeatureClass("lonlat");
  {
    auto cursor = lonlat->Insert(true);
    auto buffer = lonlat->CreateFeatureBuffer();
    // The shape read from utm brings that layer's reference with it, which is what lets the insert
    // into lonlat project it.
    buffer->SetShape(utm->GetFeature(0)->Shape());
    cursor->InsertFeature(buffer);
    cursor->Flush();
  }
  // The lonlat layer already held ids 0 and 1, so the copied point is id 2.
  auto copied = std::dynamic_pointer_cast<Point>(lonlat->GetFeature(2)->Shape());
  ASSERT_TRUE(copied);
  // Easting 400000 is 100 km west of the zone's central meridian at -111, hence about -112.18.
  // Metres stored unprojected would miss by far more than the tolerance.
  EXPECT_NEAR(copied->X(), -112.18, 0.01);
  EXPECT_NEAR(copied->Y(), 40.65, 0.01);
}

TEST(Geometry, ProjectPointsAndRefuseMissingReferences) {
  // Easting 500000 lies on the central meridian of UTM zone 12, so the longitude must come out as
  // -111. X holds the longitude and Y the latitude.
  Point p(500000, 4000000);
  p.AssignSpatialReference(SpatialReferenceFromEpsg(32612));
  p.Project(SpatialReferenceFromEpsg(4326));
  EXPECT_NEAR(p.X(), -111.0, 1e-6);
  EXPECT_NEAR(p.Y(), 36.1447180988178, 1e-9);  // gdaltransform
  Point bare(1, 2);
  try {
    bare.Project(SpatialReferenceFromEpsg(4326));
    // Reached only if Project returns without throwing.
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::ProjectionImpossible);
  }
  Envelope e(0, 0, 10, 4);
  // With false the amounts are added on each side: the width becomes 10 + 2 * 2 = 14 and the
  // height 4 + 2 * 1 = 6.
  e.Expand(2, 1, false);
  EXPECT_DOUBLE_EQ(e.Width(), 14);
  // With true they are factors of the current size, so the height goes from 6 to 3.
  e.Expand(0.5, 0.5, true);
  EXPECT_DOUBLE_EQ(e.Height(), 3);
}

}  // namespace

// A row written back keeps the geometry its layer holds, heights and measures
// included, unless its shape was replaced; for a shapefile and a GeoPackage
// that OGR wrote with Z and M.
TEST(FeatureClasses, AnUpdateKeepsTheStoredGeometryUntilItsShapeIsReplaced) {
  // The test asks GDAL for drivers by name before it makes any host object, so they must be
  // registered first.
  GDALAllRegister();
  fixtures::TempDir dir;
  const struct {
    const char* label;
    const char* driver;
    const char* file;
  } kinds[] = {{"shapefile", "ESRI Shapefile", "zm.shp"}, {"GeoPackage", "GPKG", "zm.gpkg"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.label);
    const std::string path = dir / k.file;
    {
      // The dataset closes at the end of this block, which completes the file before the host
      // opens it.
      GDALDatasetUniquePtr ds(
          GetGDALDriverManager()->GetDriverByName(k.driver)->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
      OGRLayer* layer = ds->CreateLayer("zm", nullptr, wkbPointZM, nullptr);
      OGRFieldDefn v("V", OFTInteger);
      layer->CreateField(&v);
      for (int i = 0; i < 2; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, i);
        // The feature takes ownership of the point. Row 0 holds 10 20 30 40 and row 1 holds 11 21
        // 31 41, with V equal to the row number.
        f.SetGeometryDirectly(new OGRPoint(10 + i, 20 + i, 30 + i, 40 + i));
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
      }
    }
    // Only the driver name GPKG starts with G. A GeoPackage workspace is the file, a shapefile
    // workspace the folder around it.
    std::shared_ptr<Workspace> ws = k.driver[0] == 'G' ? GeoPackageWorkspaceFactory().OpenFromFile(path)
                                                       : ShapefileWorkspaceFactory().OpenFromFile(dir.path());
    auto fc = Query<FeatureWorkspace>(ws)->OpenFeatureClass("zm");
    const int32_t v = fc->FindField("V");
    {
      auto cursor = fc->Update(nullptr, false);
      while (auto row = cursor->NextRow()) {
        auto feature = std::dynamic_pointer_cast<Feature>(row);
        ASSERT_TRUE(feature);
        row->SetValue(v, Variant(row->Value(v).ToInt32() + 5));
        // V goes from 0 and 1 to 5 and 6, and the test reads the new value, so only the second row
        // gets a new shape, one without height or measure.
        if (row->Value(v).ToInt32() == 6) feature->SetShape(std::make_shared<Point>(1, 2));
        cursor->UpdateRow(row);
      }
      cursor->Flush();
    }
    // The class and workspace are let go before OGR reopens the file, so the check reads what was
    // stored.
    fc.reset();
    ws.reset();
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    EXPECT_EQ(layer->GetGeomType(), wkbPointZM);
    std::vector<std::string> rows;
    for (auto& f : *layer) {
      char* wkt = nullptr;
      // The ISO variant writes the ZM tag and all four ordinates. The text is allocated by GDAL
      // and must be released with CPLFree.
      f->GetGeometryRef()->exportToWkt(&wkt, wkbVariantIso);
      rows.push_back(std::to_string(f->GetFieldAsInteger(0)) + " " + wkt);
      CPLFree(wkt);
    }
    // The replaced point is stored with 0 for height and measure, because the layer's type stays
    // ZM; the old 31 and 41 are not carried over.
    EXPECT_EQ(rows, (std::vector<std::string>{"5 POINT ZM (10 20 30 40)", "6 POINT ZM (1 2 0 0)"}));
  }
}
