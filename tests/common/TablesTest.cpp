/*
 * Checks the helpers that create dBASE tables, geodatabase tables, shapefiles and in-memory
 * feature classes, and those that look for existing ones. Most tests create something through a
 * helper, let go of it and read the file back with GDAL, so the result is judged by a second
 * reader and not by the code that wrote it. Refusals show up as an empty result, in some cases
 * with a message box that the test must announce beforehand. Folder, name and geometry type can be
 * changed by the creators, so the tests pass variables of their own and look at them afterwards.
 */
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Tables.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

using TableHelpers = testing::WithDriver;

// Only doubles get a precision and a scale here; other types keep the field's defaults.
std::shared_ptr<host::Field> MakeField(const std::string& name, int32_t type) {
  auto field = std::make_shared<host::Field>();
  field->SetName(name);
  field->SetType(type);
  if (type == host::field_type::Double) {
    field->SetPrecision(16);
    field->SetScale(8);
  }
  return field;
}

// Keeps the order of the specs, which the field order expected in the files depends on.
std::shared_ptr<host::VariantArray> FieldList(const std::vector<std::pair<std::string, int32_t>>& specs) {
  auto list = host::VariantArray::Create();
  for (const auto& [name, type] : specs) list->Add(host::Variant(MakeField(name, type)));
  return list;
}

// The attribute field names of a dataset's first (or named) layer, read by GDAL.
std::vector<std::string> OgrFieldNames(const std::string& path, const std::string& layerName = "") {
  // The pointer owns the dataset, so the file is closed on each way out and the next step finds it
  // free.
  std::unique_ptr<GDALDataset> ds(
      static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
  // Failures come back as a name in the list, so a comparison fails with a readable text instead
  // of a crash.
  if (!ds) return {"<cannot open " + path + ">"};
  OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
  if (!layer) return {"<no layer " + layerName + ">"};
  std::vector<std::string> names;
  // GDAL keeps the id column apart from the attribute fields, so it is asked for separately and
  // put first with a mark. A format that names no such column adds nothing.
  const std::string fid = layer->GetFIDColumn();
  if (!fid.empty()) names.push_back("FID:" + fid);
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) names.push_back(defn->GetFieldDefn(i)->GetNameRef());
  return names;
}

// Flattening drops the Z and M variants, so only the basic type is compared. A file or layer that
// cannot be opened gives wkbUnknown, which none of the tests expects.
OGRwkbGeometryType OgrGeometryType(const std::string& path, const std::string& layerName = "") {
  std::unique_ptr<GDALDataset> ds(
      static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
  if (!ds) return wkbUnknown;
  OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
  return layer ? wkbFlatten(layer->GetGeomType()) : wkbUnknown;
}

// The folder and the name are cleaned on the way: an ending of ".dbf" in either case is dropped
// from the name, and in the third row the folder "Other.dbf", which is not there, is cut back to
// its parent with a final "/".
TEST_F(TableHelpers, DbaseCreatorWritesUniqueIdThenTheCallersFields) {
  fixtures::TempDir dir;
  struct Case {
    std::string folder, name;
    bool addUniqueId;
    std::string expectedFolder, expectedName;
    std::vector<std::string> fields;
  } cases[] = {
      {dir.path(), "Means", false, dir.path(), "Means", {"Value", "Mean"}},
      {dir.path() + "/", "Ids.dbf", true, dir.path() + "/", "Ids", {"Unique_ID", "Value", "Mean"}},
      {dir / "Other.dbf", "Cov.DBF", false, dir.path() + "/", "Cov", {"Value", "Mean"}},
  };
  for (const Case& c : cases) {
    // Copies, because the creator writes the cleaned folder and name back into its arguments.
    std::string folder = c.folder;
    std::string name = c.name;
    auto table = CreatedBASETableInFolder2(
        folder, name, FieldList({{"Value", host::field_type::Integer}, {"Mean", host::field_type::Double}}),
        c.addUniqueId);
    ASSERT_TRUE(table) << c.name;
    EXPECT_EQ(folder, c.expectedFolder);
    EXPECT_EQ(name, c.expectedName);
    // Let go of before GDAL opens the file, so that nothing is still held by the writer.
    table.reset();
    const std::string file = dir / (c.expectedName + ".dbf");
    ASSERT_TRUE(fs::exists(file)) << file;
    std::vector<std::string> names = OgrFieldNames(file);
    EXPECT_EQ(names, c.fields) << c.name;
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

TEST_F(TableHelpers, DbaseCreatorRefusesAMissingFolderAndAnExistingFile) {
  fixtures::TempDir dir;
  // The file has one field, "Old", that the creator would not write, so finding it later proves
  // that the table was not replaced.
  fixtures::WriteDbf(dir / "Means.dbf", {{"Old", fixtures::FieldSpec::Integer}}, {{1}});

  std::string folder = dir.path();
  std::string name = "Means";
  // Announced before the call that shows it. The name is given without its ending and must still
  // collide with "Means.dbf".
  driver->ExpectMessageBox(forms::vbOK, "Duplicate Filename:");
  EXPECT_FALSE(CreatedBASETableInFolderMahal(folder, name, nullptr, false));
  EXPECT_NE(driver->MessageBoxes().back().prompt.find(dir / "Means.dbf"), std::string::npos);
  EXPECT_EQ(OgrFieldNames(dir / "Means.dbf"), std::vector<std::string>{"Old"});  // untouched

  // The second refusal concerns the folder, and its prompt has to quote that folder as it was
  // passed.
  folder = dir / "missing";
  driver->ExpectMessageBox(forms::vbOK, "Failed to Create Table:");
  EXPECT_FALSE(CreatedBASETableInFolder2(folder, name, nullptr, false));
  EXPECT_EQ(driver->MessageBoxes().back().prompt,
            "Unable to create dBASE Table:\r\n" + dir / "missing" + " is not a valid workspace...");
}

TEST_F(TableHelpers, GeodatabaseTableGetsItsObjectIdField) {
  fixtures::TempDir dir;
  auto workspace = host::Query<host::FeatureWorkspace>(
      host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "stats", nullptr, 0)->Open());
  auto table = CreateGDBTableMahal(workspace, "Means", FieldList({{"Mean", host::field_type::Double}}));
  ASSERT_TRUE(table);
  // An empty name or an absent workspace gives no table and, as the end of the test checks, no
  // message box either.
  EXPECT_FALSE(CreateGDBTableMahal(workspace, "", nullptr));
  EXPECT_FALSE(CreateGDBTableMahal(nullptr, "Cov", nullptr));
  // Both the table and its workspace are released before GDAL opens the same geodatabase.
  table.reset();
  workspace.reset();
  // The caller asked for "Mean" only; the id column was added by the creator.
  EXPECT_EQ(OgrFieldNames(dir / "stats.gdb", "Means"), (std::vector<std::string>{"FID:Object_ID", "Mean"}));
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The expected size is the square root of area / count * 200, at most the shorter side of the
// extent. For 1000 by 1000 with 2000 features that is sqrt(100000), about 316.2; with one feature
// it would be about 14142 and is cut to 1000. No extent, an empty one or a count of 0 gives 100.
TEST(SpatialIndexGridSize, SizesCellsForAboutTwoHundredFeatures) {
  const host::Envelope wide(0, 0, 1000, 500);
  const host::Envelope square(0, 0, 1000, 1000);
  const host::Envelope empty;
  struct Case {
    const host::Envelope* extent;
    int32_t count;
    double expected;
  } cases[] = {
      {nullptr, 200, 100},
      {&empty, 200, 100},
      {&wide, 0, 100},
      {&wide, 200, 500},  // sqrt(500000) ~ 707.1, clipped to the height
      {&square, 2000, std::sqrt(100000.0)},
      {&square, 1, 1000},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SpatialIndexGridSize(c.extent, c.count), c.expected) << c.count;
}

// The id field takes the first free name: "Object_ID", then "Object_ID2", then "Object_ID3". The
// caller's own field of that name is kept as it is.
TEST_F(TableHelpers, GeodatabaseFeatureClassNamesItsObjectIdAroundTheCallersFields) {
  fixtures::TempDir dir;
  auto workspace = host::Query<host::FeatureWorkspace>(
      host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr, 0)->Open());
  auto sr = host::SpatialReferenceFromEpsg(26912);
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> fields;
    std::string oidName;
  } cases[] = {
      {"plain", {{"Value", host::field_type::Integer}}, "Object_ID"},
      {"clash1", {{"Object_ID", host::field_type::Integer}}, "Object_ID2"},
      {"clash2", {{"Object_ID", host::field_type::Integer}, {"Object_ID2", host::field_type::Integer}}, "Object_ID3"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since the creator takes it by reference and may change it.
    int32_t geometryType = host::geometry_type::Polygon;
    const host::Envelope extent(0, 0, 1000, 500);
    auto fc = CreateGDBFeatureClass(workspace, c.name, 1, sr, geometryType, FieldList(c.fields), nullptr, nullptr, "",
                                    &extent, 200);
    ASSERT_TRUE(fc) << c.name;
    EXPECT_EQ(fc->OIDFieldName(), c.oidName);
  }
  // Asked for as a polygon; with 7 as the third argument the creator makes points instead and says
  // so through the variable.
  int32_t junction = host::geometry_type::Polygon;
  EXPECT_TRUE(
      CreateGDBFeatureClass(workspace, "junctions", 7, sr, junction, nullptr, nullptr, nullptr, "", nullptr, 0));
  EXPECT_EQ(junction, host::geometry_type::Point);
  // With 1 as the third argument, 13 is accepted and comes back as Polyline.
  int32_t line = 13;
  EXPECT_TRUE(CreateGDBFeatureClass(workspace, "lines", 1, sr, line, nullptr, nullptr, nullptr, "", nullptr, 0));
  EXPECT_EQ(line, host::geometry_type::Polyline);
  int32_t none = host::geometry_type::Point;
  // With 11 as the third argument nothing is created, although the geometry type itself is a valid
  // one.
  EXPECT_FALSE(CreateGDBFeatureClass(workspace, "never", 11, sr, none, nullptr, nullptr, nullptr, "", nullptr, 0));
  // Closes the geodatabase before GDAL reads it.
  workspace.reset();
  EXPECT_EQ(OgrFieldNames(dir / "out.gdb", "clash1"), (std::vector<std::string>{"FID:Object_ID2", "Object_ID"}));
  // Polygons in a geodatabase read back as multipolygons, while the shapefile test below expects
  // plain polygons.
  EXPECT_EQ(OgrGeometryType(dir / "out.gdb", "plain"), wkbMultiPolygon);
  EXPECT_EQ(OgrGeometryType(dir / "out.gdb", "junctions"), wkbPoint);
}

// As with the geodatabase, a taken name gets a number: the caller's "Unique_ID" stays and the
// added field becomes "Unique_ID2", placed before it.
TEST_F(TableHelpers, ShapefileCreatorAddsUniqueIdUnlessTheNameIsTaken) {
  fixtures::TempDir dir;
  auto sr = host::SpatialReferenceFromEpsg(26912);
  struct Case {
    std::string name;
    bool addUniqueId;
    std::vector<std::pair<std::string, int32_t>> fields;
    std::vector<std::string> expected;
  } cases[] = {
      {"termini.shp", true, {{"Hab_Block", host::field_type::Integer}}, {"Unique_ID", "Hab_Block"}},
      {"clash", true, {{"Unique_ID", host::field_type::Integer}}, {"Unique_ID2", "Unique_ID"}},
      {"bare", false, {}, {}},
  };
  for (const Case& c : cases) {
    std::string folder = dir.path();
    std::string name = c.name;
    auto fc =
        CreateShapefileFeatureClass(folder, name, sr, host::geometry_type::Polygon, FieldList(c.fields), c.addUniqueId);
    ASSERT_TRUE(fc) << c.name;
    fc.reset();
    // Uses the name as the creator left it, without ".shp"; the case's own name would give
    // "termini.shp.shp".
    const std::string file = dir / (name + ".shp");
    std::vector<std::string> names = OgrFieldNames(file);
    // A leading "FID" field is not one the caller asked for, so it is taken out. This lets the
    // case without fields expect an empty list.
    if (!names.empty() && names[0] == "FID") names.erase(names.begin());
    EXPECT_EQ(names, c.expected) << c.name;
    EXPECT_EQ(OgrGeometryType(file), wkbPolygon);
    // The projection file shows that the spatial reference was written along with the shapes.
    EXPECT_TRUE(fs::exists(dir / (name + ".prj")));
  }
  std::string folder = dir / "missing";
  std::string name = "x";
  driver->ExpectMessageBox(forms::vbOK, "Failed to Create Feature Class:");
  EXPECT_FALSE(CreateShapefileFeatureClass(folder, name, sr, host::geometry_type::Point, nullptr, false));
}

// Gives the four corners counterclockwise from the lower left, without repeating the first one at
// the end.
std::shared_ptr<host::Polygon> Square(double x0, double y0, double size) {
  auto square = std::make_shared<host::Polygon>();
  square->AddPolygon({{host::Point(x0, y0), host::Point(x0 + size, y0), host::Point(x0 + size, y0 + size),
                       host::Point(x0, y0 + size)}});
  return square;
}

TEST_F(TableHelpers, InMemoryFeatureClassCopiesEachGeometryWithItsNumberOrValue) {
  auto sr = host::SpatialReferenceFromEpsg(26912);
  auto geometries = host::ObjectArray::Create();
  // The squares cover 0..5 and 10..15 along x. Each carries the spatial reference itself, because
  // the creator is given none and has to take it from the geometries.
  for (int i = 0; i < 2; ++i) {
    auto square = Square(i * 10.0, 0, 5);
    square->AssignSpatialReference(sr);
    geometries->Add(square);
  }
  auto values = host::VariantArray::Create();
  values->Add(host::Variant(int32_t{7}));
  values->Add(host::Variant(int32_t{9}));
  // Values are used only together with a field to hold them; the second case below passes the
  // values alone and gets the numbers 1 and 2, not 7 and 9.
  auto valueField = MakeField("Hab_Block", host::field_type::Integer);

  struct Case {
    std::shared_ptr<host::VariantArray> values;
    std::shared_ptr<host::Field> field;
    std::string fieldName;
    std::vector<int32_t> expected;
  } cases[] = {
      {nullptr, nullptr, "Unique_ID", {1, 2}},
      {values, nullptr, "Unique_ID", {1, 2}},  // values without a field still number the features
      {values, valueField, "Hab_Block", {7, 9}},
  };
  for (const Case& c : cases) {
    auto fc = CreateInMemoryFeatureClass(geometries, c.values, c.field);
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->Name(), "In_Memory");
    EXPECT_EQ(fc->ShapeType(), host::geometry_type::Polygon);
    EXPECT_TRUE(host::SameSpatialReference(fc->SpatialReference(), sr));
    ASSERT_EQ(fc->FeatureCount(nullptr), 2);
    const int32_t index = fc->FindField(c.fieldName);
    // Stops here if the field is absent, as the index is used to read each row.
    ASSERT_GE(index, 0);
    auto cursor = fc->Search(nullptr, false);
    std::vector<int32_t> got;
    while (auto row = cursor->NextRow()) got.push_back(row->Value(index).ToInt32());
    // The comparison is ordered, so each value must also sit with the geometry at its own position
    // in the list.
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_EQ(host::Query<host::Geometry>(geometries->Element(0))->Envelope().XMin(),
            0.0);  // the caller's stay as they were
}

// "alone" is a table without shapes and "points" a shapefile, yet both checks must find both: in a
// shapefile folder the two kinds share their names.
TEST_F(TableHelpers, ExistenceTestsFindTablesAndFeatureClassesUnderEitherName) {
  fixtures::TempDir dir;
  fixtures::WriteDbf(dir / "alone.dbf", {{"v", fixtures::FieldSpec::Integer}}, {{1}});
  fixtures::WritePointShapefile(dir / "points.shp", {{1, 2}}, {{"v", fixtures::FieldSpec::Integer}}, {{1}});
  auto workspace = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir.path(), 0));
  for (const std::string name : {"alone", "points"}) {
    EXPECT_TRUE(CheckIfTableExists(workspace, name)) << name;
    EXPECT_TRUE(CheckIfFeatureClassExists(workspace, name)) << name;
  }
  EXPECT_FALSE(CheckIfTableExists(workspace, "missing"));
  EXPECT_FALSE(CheckIfFeatureClassExists(workspace, "missing"));
  // An absent workspace counts as not having the table and is no error.
  EXPECT_FALSE(CheckIfTableExists(nullptr, "alone"));
}

}  // namespace
}  // namespace quarnel
