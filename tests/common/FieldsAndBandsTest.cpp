/*
 * Checks the helpers that pick fields by type, find the delimiters for field names, compare
 * spatial references, fetch a band's attribute table and unpack a bit mask. The field and mask
 * tests work on objects in memory, while the workspace and band tests write small files to a
 * temporary folder and open them through the host's workspace factories. Those that need the host
 * also run under the driver fixture, whose error list shows whether a helper reported something.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FieldsAndBands.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

using FieldsAndBands = testing::WithDriver;

// The mask chooses which fields are taken, but the order stays that of the field collection: text
// and numeric together give Name before Small. The object ID is not part of the numeric bit and
// has to be asked for separately. A mask that matches no field gives an empty list.
TEST(ReturnFieldsByType, SelectsFieldsByTheBitsOfTheirTypes) {
  auto fields = std::make_shared<host::Fields>();
  const std::vector<std::pair<std::string, int32_t>> specs{
      {"OID", host::field_type::OID},       {"Shape", host::field_type::Geometry},
      {"Name", host::field_type::String},   {"Small", host::field_type::SmallInteger},
      {"Count", host::field_type::Integer}, {"Ratio", host::field_type::Single},
      {"Mean", host::field_type::Double},   {"When", host::field_type::Date},
      {"Id", host::field_type::GUID},
  };
  for (const auto& [name, type] : specs) {
    auto field = std::make_shared<host::Field>();
    field->SetName(name);
    field->SetType(type);
    fields->AddField(field);
  }
  struct Case {
    int32_t mask;
    std::vector<std::string> expected;
  } cases[] = {
      {kFieldNumeric, {"Small", "Count", "Ratio", "Mean"}},
      {kFieldNumeric | kFieldOID, {"OID", "Small", "Count", "Ratio", "Mean"}},
      {kFieldText, {"Name"}},
      {kFieldText | kFieldNumeric, {"Name", "Small", "Count", "Ratio", "Mean"}},
      {kFieldDate | kFieldGUID | kFieldGeometry, {"Shape", "When", "Id"}},
      {kFieldBlob | kFieldXML, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    const auto list = ReturnFieldsByType(fields, c.mask);
    // The list holds variants, so each element is turned back into a field before its name is
    // read.
    for (const host::Variant& v : list->Elements()) {
      names.push_back(v.As<host::Field>()->Name());
    }
    EXPECT_EQ(names, c.expected) << c.mask;
  }
  for (const auto& [name, type] : specs) {
    // The range test relies on the four numeric type codes lying next to each other, from
    // SmallInteger to Double; a type code added between them would count as numeric here.
    const bool numeric = type >= host::field_type::SmallInteger && type <= host::field_type::Double;
    EXPECT_EQ(FieldIsNumeric(fields->Field(fields->FindField(name))), numeric) << name;
  }
}

TEST_F(FieldsAndBands, FieldNameDelimitersFollowTheWorkspaceKind) {
  fixtures::TempDir dir;
  fixtures::WriteDbf(dir / "lookup.dbf", {{"v", fixtures::FieldSpec::Integer}}, {{1}});
  fixtures::WriteFloatTiff(dir / "dem.tif", fixtures::RasterSpec{2, 2}, {1, 2, 3, 4});
  auto folder = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir.path(), 0));
  auto rasters = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0));
  // Create returns a name object, not the workspace itself; Open gives the workspace that is then
  // queried.
  auto gdb = host::Query<host::FeatureWorkspace>(
      host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "data", nullptr, 0)->Open());
  // One field collection describes both the geodatabase table and the in-memory table, so their
  // differing results come from the workspace alone.
  auto fields = std::make_shared<host::Fields>();
  auto v = std::make_shared<host::Field>();
  v->SetName("v");
  v->SetType(host::field_type::Integer);
  fields->AddField(v);
  auto gdbTable = gdb->CreateTable("t", fields, nullptr, nullptr, "");
  auto memory =
      host::Query<host::FeatureWorkspace>(host::InMemoryWorkspaceFactory().Create("", "inmemory", nullptr, 0)->Open());
  auto memoryTable = memory->CreateTable("m", fields, nullptr, nullptr, "");

  EXPECT_EQ(GetFieldNameBracket(folder->OpenTable("lookup")), 1);
  EXPECT_EQ(GetFieldNameBracket(rasters->OpenRasterDataset("dem.tif")), 1);
  EXPECT_EQ(GetFieldNameBracket(gdbTable), 1);
  EXPECT_EQ(GetFieldNameBracket(memoryTable), 2);  // a local database whose path is no ".gdb"

  // Starting values that are no valid delimiter reveal an output that was left unset.
  std::string prefix = "?";
  std::string suffix = "?";
  EXPECT_TRUE(ReturnQueryStringPrefixSuffix(gdbTable, prefix, suffix));
  // The geodatabase table, which gave 1 above, has its field names put in double quotes.
  EXPECT_EQ(prefix, "\"");
  EXPECT_EQ(suffix, "\"");
}

// Two references made by separate calls from the same code are equal. A missing reference equals
// another missing one but no real one, in whichever position it stands.
TEST_F(FieldsAndBands, SpatialReferencesCompareByCoordinateSystem) {
  auto utm = host::SpatialReferenceFromEpsg(26912);
  auto utmAgain = host::SpatialReferenceFromEpsg(26912);
  auto geographic = host::SpatialReferenceFromEpsg(4326);
  EXPECT_TRUE(CompareSpatialReferences(nullptr, nullptr));
  EXPECT_FALSE(CompareSpatialReferences(utm, nullptr));
  EXPECT_FALSE(CompareSpatialReferences(nullptr, utm));
  EXPECT_TRUE(CompareSpatialReferences(utm, utmAgain));
  EXPECT_FALSE(CompareSpatialReferences(utm, geographic));
}

// A floating-point band has no attribute table, and a null band is accepted too. Both give null
// without an error report, which the last check confirms, so callers have to test the result
// before using it.
TEST_F(FieldsAndBands, BandAttributeTableIsNullWhenTheBandHasNone) {
  fixtures::TempDir dir;
  fixtures::WriteFloatTiff(dir / "dem.tif", fixtures::RasterSpec{2, 2}, {1, 2, 3, 4});
  fixtures::WriteIntTiff(dir / "classes.tif", fixtures::RasterSpec{2, 2}, {1, 2, 2, 3});
  auto rasters = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0));
  EXPECT_FALSE(ReturnBandAttributeTable(rasters->OpenRasterDataset("dem.tif")->Item(0)));
  EXPECT_FALSE(ReturnBandAttributeTable(nullptr));
  auto band = rasters->OpenRasterDataset("classes.tif")->Item(0);
  band->ComputeStatsAndHist();  // builds the value attribute table of an integer band
  auto table = ReturnBandAttributeTable(band);
  ASSERT_TRUE(table);
  // The cells 1, 2, 2, 3 hold three distinct values, and the table has one row for each.
  EXPECT_EQ(table->RowCount(nullptr), 3);
  EXPECT_TRUE(driver->ErrorReports().empty());
}

// Each byte gives eight cells, and a set bit gives true. 128 sets the first cell and 1 the eighth;
// 0xA5 is 1010 0101 in binary and reads off in that order. Two bytes give sixteen cells, and an
// empty mask gives none.
TEST(ConvertNoDataMaskToSomethingUseful, UnpacksMostSignificantBitFirst) {
  struct Case {
    std::vector<uint8_t> mask;
    std::vector<bool> cells;
  } cases[] = {
      {{128}, {true, false, false, false, false, false, false, false}},
      {{1}, {false, false, false, false, false, false, false, true}},
      {{255, 0},
       {true, true, true, true, true, true, true, true, false, false, false, false, false, false, false, false}},
      {{0xA5}, {true, false, true, false, false, true, false, true}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertNoDataMaskToSomethingUseful(c.mask), c.cells);
}

}  // namespace
}  // namespace quarnel
