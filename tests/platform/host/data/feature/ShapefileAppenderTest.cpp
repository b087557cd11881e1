// Polygons inserted into a shapefile through the host go to the files
// straight, where the appender takes them, and through OGR otherwise: either
// way the .shp, .shx and .dbf must be the bytes OGR's own writer (with its
// own rewind of the rings) gives for the same features.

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
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/data/feature/ShapeFields.h"
#include "tests/platform/host/data/feature/ShapefileShapes.h"

namespace host {
namespace {

using host_data_tests::FromWkt;
using host_data_tests::RandomBoxes;

struct NewField {
  const char* name;
  int32_t type;
  int32_t width, decimals;
};

struct Record {
  std::string wkt;  // empty: no shape
  std::vector<Variant> values;
};

// The bytes of a file; a dBASE file without its header's date of last
// update.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.ends_with(".dbf") && bytes.size() > 3) bytes.replace(1, 3, "   ");
  return bytes;
}

OGRFieldType OgrTypeOf(const NewField& f) {
  return f.type == field_type::Double ? OFTReal : f.type == field_type::String ? OFTString : OFTInteger;
}

// OGR alone, as the host makes the layer: the records one by one in
// rounds, each round synced.
void WriteWithOgr(const std::string& path, const std::vector<NewField>& fields,
                  const std::vector<std::vector<Record>>& rounds) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  const char* options[] = {"ENCODING=UTF-8", nullptr};
  OGRSpatialReference utm;
  utm.importFromEPSG(26912);
  OGRLayer* layer = ds->CreateLayer("ogr", &utm, wkbPolygon, const_cast<char**>(options));
  for (const auto& f : fields) {
    OGRFieldDefn defn(f.name, OgrTypeOf(f));
    defn.SetWidth(f.width);
    defn.SetPrecision(f.decimals);
    ASSERT_EQ(layer->CreateField(&defn), OGRERR_NONE);
  }
  layer->SyncToDisk();
  for (const auto& round : rounds) {
    for (const auto& r : round) {
      OGRFeature f(layer->GetLayerDefn());
      for (size_t i = 0; i < r.values.size(); ++i) {
        const Variant& v = r.values[i];
        if (v.IsNull())
          f.SetFieldNull(static_cast<int>(i));
        else if (fields[i].type == field_type::Double)
          f.SetField(static_cast<int>(i), v.ToDouble());
        else if (fields[i].type == field_type::String)
          f.SetField(static_cast<int>(i), v.ToString().c_str());
        else
          f.SetField(static_cast<int>(i), v.ToInt32());
      }
      if (!r.wkt.empty()) {
        auto g = FromWkt(r.wkt);
        if (!g->IsEmpty()) f.SetGeometryDirectly(g.release());
      }
      ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    layer->SyncToDisk();
  }
}

// The host: the same records through an insert cursor per round, with a
// count read between the rounds. Shapes are made in a spatial reference
// equal to the layer's but not the same object.
void WriteWithHost(const std::string& folder, const std::string& name, const std::vector<NewField>& fields,
                   const std::vector<std::vector<Record>>& rounds) {
  auto fw = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(folder));
  auto list = host_data_tests::ShapeFields(geometry_type::Polygon, SpatialReferenceFromEpsg(26912));
  for (const auto& f : fields) {
    auto field = std::make_shared<Field>();
    field->SetName(f.name);
    field->SetType(f.type);
    if (f.type == field_type::String)
      field->SetLength(f.width);
    else
      field->SetPrecision(f.width), field->SetScale(f.decimals);
    list->AddField(field);
  }
  auto fc = fw->CreateFeatureClass(name, list, nullptr, nullptr, 1, "Shape", "");
  const auto sr = SpatialReferenceFromEpsg(26912);
  int64_t expected = 0;
  for (const auto& round : rounds) {
    auto cursor = fc->Insert(true);
    auto buffer = fc->CreateFeatureBuffer();
    for (const auto& r : round) {
      for (size_t i = 0; i < r.values.size(); ++i) buffer->SetValue(fc->FindField(fields[i].name), r.values[i]);
      buffer->SetShape(r.wkt.empty() ? nullptr : GeometryFromOgr(FromWkt(r.wkt).get(), sr));
      EXPECT_EQ(cursor->InsertFeature(buffer), expected++);
    }
    cursor->Flush();
    EXPECT_EQ(fc->FeatureCount(nullptr), expected);
  }
}

void ExpectSameFiles(const fixtures::TempDir& dir, const std::string& host, const std::string& ogr) {
  for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
    SCOPED_TRACE(extension);
    const std::string written = Bytes(dir / (host + extension)), expected = Bytes(dir / (ogr + extension));
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(written == expected) << written.size() << " bytes against " << expected.size();
  }
}

// Shapes whose boxes have 0 and -0 at their edges, in either order: which
// of the two the boxes keep is the writer's.
const std::vector<std::string> kSignedZeros = {"POLYGON ((5 1,-0 1,0 5,5 5,5 1))", "POLYGON ((5 1,0 1,-0 5,5 5,5 1))"};

// The shapes of the ring orientation's test, and among them shapes the
// appender leaves to OGR (two points, a ring not closed, no shape at all,
// an empty polygon).
std::vector<std::string> VariedShapes() {
  std::vector<std::string> shapes = host_data_tests::RingOrientationShapes();
  std::vector<std::string> more = kSignedZeros;
  more.insert(more.end(), {"", "POLYGON EMPTY"});
  shapes.insert(shapes.begin() + 3, more.begin(), more.end());
  return shapes;
}

TEST(ShapefileAppender, PolygonsAreTheBytesOgrWrites) {
  EnsureGdal();
  const std::vector<NewField> numbers = {{"ID", field_type::Integer, 10, 0},
                                         {"GRIDCODE", field_type::Integer, 11, 0},
                                         {"Block", field_type::Integer, 0, 0},
                                         {"Value", field_type::Double, 12, 3}};
  const std::vector<NewField> withText = {{"ID", field_type::Integer, 10, 0}, {"Name", field_type::String, 8, 0}};
  const std::vector<Variant> someValues[] = {
      {Variant(int32_t{1}), Variant(int32_t{-12}), Variant(int32_t{2}), Variant(2104.1236)},
      {Variant(int32_t{2147483647}), Variant::Null(), Variant(int32_t{-99999999}), Variant(-0.0)},
      {Variant::Null(), Variant(int32_t{-2147483647}), Variant::Null(), Variant::Null()},
      {Variant(int32_t{0}), Variant(int32_t{0}), Variant(int32_t{0}), Variant(-99999.9995)}};
  const std::vector<std::string> varied = VariedShapes();
  struct Case {
    const char* label;
    std::vector<NewField> fields;
    const std::vector<std::string>& shapes;
    const char* firstShape;  // before the others (null: none)
  } cases[] = {{"numbers", numbers, varied, nullptr},
               // the file's bounds then start from 0 0
               {"numbers, a first record without a shape", numbers, varied, ""},
               {"numbers, a first shape left to OGR", numbers, varied, "POLYGON ((7 7,8 8))"},
               {"the file's bounds at 0 and -0", numbers, kSignedZeros, nullptr},
               {"a text field: OGR writes every record", withText, varied, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Three rounds: the shapes in order, then in reverse, then a few.
    std::vector<std::vector<Record>> rounds(3);
    const std::vector<std::string>& shapes = c.shapes;
    for (size_t i = 0; i < shapes.size(); ++i) {
      std::vector<Variant> values = someValues[i % std::size(someValues)];
      if (c.fields.size() == 2) values = {values[0], i % 3 ? Variant("r" + std::to_string(i)) : Variant::Null()};
      if (i == 0 && c.firstShape) rounds[0].push_back({c.firstShape, values});
      rounds[0].push_back({shapes[i], values});
      rounds[1].push_back({shapes[shapes.size() - 1 - i], values});
      if (i % 5 == 0) rounds[2].push_back({shapes[i], values});
    }
    fixtures::TempDir dir;
    WriteWithOgr(dir / "ogr.shp", c.fields, rounds);
    WriteWithHost(dir.path(), "host", c.fields, rounds);
    ExpectSameFiles(dir, "host", "ogr");
  }
}

// The regions of a conversion in a real reference, many of them: the writes
// go to the files in several pieces.
TEST(ShapefileAppender, ManyRegionsInPiecesAreTheBytesOgrWrites) {
  EnsureGdal();
  std::mt19937 random(11);
  std::vector<std::vector<Record>> rounds(1);
  for (int i = 0; i < 3000; ++i)
    rounds[0].push_back({RandomBoxes(random, 500000 + 50.0 * i, 12), {Variant(int32_t{i + 1}), Variant(int32_t{1})}});
  const std::vector<NewField> fields = {{"ID", field_type::Integer, 10, 0}, {"GRIDCODE", field_type::Integer, 11, 0}};
  fixtures::TempDir dir;
  WriteWithOgr(dir / "ogr.shp", fields, rounds);
  WriteWithHost(dir.path(), "host", fields, rounds);
  ExpectSameFiles(dir, "host", "ogr");
}

}  // namespace
}  // namespace host
