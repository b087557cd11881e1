// Tables: dBASE, CSV, file-geodatabase and in-memory tables written through
// the host and read back with OGR.

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>

#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// The meaning of `width` depends on the type: it becomes the length of a String field and the
// precision of every other type. `decimals` reaches only the non-String branch, so a scale given
// for a String field is dropped.
std::shared_ptr<Field> MakeField(const std::string& name, int32_t type, int32_t width = 0, int32_t decimals = 0) {
  auto f = std::make_shared<Field>();
  f->SetName(name);
  f->SetType(type);
  if (type == field_type::String)
    f->SetLength(width);
  else
    f->SetPrecision(width), f->SetScale(decimals);
  return f;
}

// The order here fixes the column numbers the tests use. With the OID field at index 0, Name is 1,
// Count is 2 and Means is 3, and InsertRows writes by those numbers, so a field moved or inserted
// here must be moved there too.
std::shared_ptr<Fields> StatsFields() {
  auto fields = std::make_shared<Fields>();
  fields->AddField(MakeField("Name", field_type::String, 40));
  fields->AddField(MakeField("Count", field_type::Integer, 10));
  fields->AddField(MakeField("Means", field_type::Double, 24, 8));
  return fields;
}

struct Written {
  std::string name;
  Variant count;
  Variant mean;
};

// Each numeric column has one null, in different rows, so a null cannot be mistaken for a missing
// row. 2147483647 is the largest int32 and its ten digits fill the Count field's width of 10
// exactly.
const std::vector<Written> kRows = {
    {"Zürich Höhe", Variant(int32_t{12}), Variant(1.5e12)},
    {"null count", Variant::Null(), Variant(-0.125)},
    {"plain", Variant(int32_t{2147483647}), Variant::Null()},
};

// Expects a table laid out as StatsFields with an OID field in front. One buffer serves every row,
// so all three fields are set each time, nulls included; a field skipped for a null could carry
// over the previous row's value.
void InsertRows(Table& table) {
  auto cursor = table.Insert(true);
  auto buffer = table.CreateRowBuffer();
  for (const auto& r : kRows) {
    buffer->SetValue(1, Variant(r.name));
    buffer->SetValue(2, r.count);
    buffer->SetValue(3, r.mean);
    cursor->InsertRow(buffer);
  }
  cursor->Flush();
}

// Reads every row of an OGR data source's first layer as text ("" for null).
std::vector<std::vector<std::string>> ReadWithOgr(const std::string& path, const char* const* options = nullptr) {
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, nullptr, options));
  // EXPECT_TRUE records the failure but does not leave the function, so the null check below is
  // still needed. The caller then gets an empty list and fails on its size check.
  EXPECT_TRUE(ds) << path;
  std::vector<std::vector<std::string>> out;
  if (!ds) return out;
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& f : *layer) {
    std::vector<std::string> row;
    // OGR keeps the feature id apart from the attributes, so column 0 here is the host's field 1.
    for (int i = 0; i < f->GetFieldCount(); ++i)
      row.push_back(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "");
    out.push_back(row);
  }
  return out;
}

TEST(Tables, DbaseAndCsvRoundTripNullsLargeValuesAndUtf8) {
  fixtures::TempDir dir;
  struct Case {
    const char* what;
    std::shared_ptr<WorkspaceFactory> factory;
    std::string name;
    std::string file;
  } cases[] = {{"dBASE", std::make_shared<ShapefileWorkspaceFactory>(), "Stats", "Stats.dbf"},
               {"CSV", std::make_shared<TextFileWorkspaceFactory>(), "Stats.csv", "Stats.csv"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fw = Query<FeatureWorkspace>(c.factory->OpenFromFile(dir.path()));
    {
      // The table and its rows are local to this block, so this reference is gone before OGR opens
      // the file for itself.
      auto table = fw->CreateTable(c.name, StatsFields(), nullptr, nullptr, "");
      InsertRows(*table);
      EXPECT_EQ(table->RowCount(nullptr), 3);
    }
    // Read back with OGR itself.
    const char* csvOptions[] = {"AUTODETECT_TYPE=YES", nullptr};
    auto rows = ReadWithOgr(dir / c.file, std::string(c.what) == "CSV" ? csvOptions : nullptr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Zürich Höhe");
    // Compared as a number because the text differs by format: the dBASE field has eight fixed
    // decimals, while CSV has no such width.
    EXPECT_EQ(std::stod(rows[0][2]), 1.5e12);
    // The helper gives "" for a null and for an empty string alike; the IsNull checks on the
    // host's rows below tell them apart.
    EXPECT_EQ(rows[1][1], "");
    EXPECT_EQ(rows[2][1], "2147483647");
    EXPECT_EQ(rows[2][2], "");

    // And through the host: nulls stay Null, numbers keep their value.
    auto table = fw->OpenTable(c.name);
    auto cursor = table->Search(nullptr, true);
    int n = 0;
    while (auto row = cursor->NextRow()) {
      // Rows are matched by position, so this also requires them to come back in the order they
      // were inserted.
      const auto& w = kRows[n++];
      EXPECT_EQ(row->Value(table->FindField("Name")).ToString(), w.name);
      EXPECT_EQ(row->Value(table->FindField("Count")).IsNull(), w.count.IsNull());
      if (!w.count.IsNull()) {
        EXPECT_EQ(row->Value(table->FindField("Count")).ToInt32(), w.count.ToInt32());
      }
      EXPECT_EQ(row->Value(table->FindField("Means")).IsNull(), w.mean.IsNull());
      if (!w.mean.IsNull()) {
        EXPECT_DOUBLE_EQ(row->Value(table->FindField("Means")).ToDouble(), w.mean.ToDouble());
      }
    }
    // Without this count, a cursor that ended early would pass, as the checks inside the loop
    // would simply not run.
    EXPECT_EQ(n, 3);
  }
}

// The bytes of a file, without the dBASE header's date of last update.
std::string DbaseBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The three bytes are blanked, not removed, so the length and every later offset stay those of
  // the file. Files written on either side of midnight therefore still compare equal.
  if (bytes.size() > 3) bytes.replace(1, 3, "   ");
  return bytes;
}

// A table of numbers takes its inserted rows straight into the file: the
// same bytes as OGR writes row by row (nulls, negative zero, rounding at the
// last decimal, the widest value), with reads, counts and flushes between
// inserts, and a value OGR refuses still refused.
TEST(Tables, DbaseRowsOfNumbersAreTheBytesOgrWrites) {
  fixtures::TempDir dir;
  auto fields = std::make_shared<Fields>();
  fields->AddField(MakeField("elev", field_type::Double, 20, 8));
  fields->AddField(MakeField("slope", field_type::Double, 12, 3));
  // The values sit on the edges of the two formats. 99999999.999 fills the 12 characters of slope;
  // 9999999999.99999999 is nearest to the double 1e10, whose text "10000000000.00000000" fills the
  // 20 of elev. 1e-9 rounds to zero at eight decimals, and 2.0625 is an exact tie at three. The
  // last row gives a string and an integer to fields of doubles.
  const std::vector<std::pair<Variant, Variant>> rows = {
      {Variant(2104.123456789), Variant(0.0005)},         {Variant(-0.0), Variant(-12.3456)},
      {Variant::Null(), Variant(99999999.999)},           {Variant(1e-9), Variant::Null()},
      {Variant(9999999999.99999999), Variant(0.5)},       {Variant(-1234.5), Variant(2.0625)},
      {Variant(std::string("7.25")), Variant(int32_t{3})}};

  // OGR alone: the same layer made as the host makes it, rows one by one.
  {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // The dataset belongs to this block, so it is closed and its file complete before the byte
    // comparison.
    std::unique_ptr<GDALDataset> ds(driver->Create((dir / "ogr.dbf").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    const char* options[] = {"ENCODING=UTF-8", nullptr};
    // With wkbNone the layer has no geometry, so the table stands alone without a shape file.
    OGRLayer* layer = ds->CreateLayer("ogr", nullptr, wkbNone, const_cast<char**>(options));
    // Names, widths and decimals repeat those in `fields` above. They are part of the dBASE
    // header, so a change to one list alone breaks the byte comparison.
    for (const auto& [name, width, decimals] : {std::tuple{"elev", 20, 8}, std::tuple{"slope", 12, 3}}) {
      OGRFieldDefn defn(name, OFTReal);
      defn.SetWidth(width);
      defn.SetPrecision(decimals);
      layer->CreateField(&defn);
    }
    layer->SyncToDisk();
    for (int round = 0; round < 3; ++round) {
      for (const auto& [a, b] : rows) {
        OGRFeature f(layer->GetLayerDefn());
        a.IsNull() ? f.SetFieldNull(0) : f.SetField(0, a.ToDouble());
        b.IsNull() ? f.SetFieldNull(1) : f.SetField(1, b.ToDouble());
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
      }
      layer->SyncToDisk();
    }
  }

  auto fw = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()));
  {
    auto table = fw->CreateTable("host", fields, nullptr, nullptr, "");
    for (int round = 0; round < 3; ++round) {
      auto cursor = table->Insert(true);
      auto buffer = table->CreateRowBuffer();
      // Row identifiers start at 0 and run on across cursors: with seven rows a round, the rounds
      // begin at 0, 7 and 14.
      int64_t expectedOid = round * static_cast<int64_t>(rows.size());
      for (const auto& [a, b] : rows) {
        buffer->SetValue(1, a);
        buffer->SetValue(2, b);
        EXPECT_EQ(cursor->InsertRow(buffer), expectedOid++);
      }
      cursor->Flush();
      // Reading between the rounds sees every row so far.
      EXPECT_EQ(table->RowCount(nullptr), expectedOid);
      if (round == 1) {
        // Row 1 was given -12.3456; reading -12.346 shows the value comes back as stored with
        // three decimals, not as it was handed in.
        EXPECT_DOUBLE_EQ(table->GetRow(1)->Value(2).ToDouble(), -12.346);
      }
    }
    auto buffer = table->CreateRowBuffer();
    // The refusal comes from SetValue, before any InsertRow, so the file compared below still
    // holds just the 21 rows.
    EXPECT_THROW(buffer->SetValue(2, Variant(123456789.5)), Error);  // 13 characters in 12
  }
  EXPECT_EQ(DbaseBytes(dir / "host.dbf"), DbaseBytes(dir / "ogr.dbf"));
  // Two files that could not be read would also have equal bytes; counting the rows rules that
  // out.
  EXPECT_EQ(ReadWithOgr(dir / "host.dbf").size(), 3 * rows.size());
}

TEST(Tables, DbaseValuesThatDoNotFitTheirWidthAreRefused) {
  fixtures::TempDir dir;
  auto fw = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()));
  auto fields = std::make_shared<Fields>();
  // The width counts the point and the decimals: 12 - 8 - 1 leaves three characters before the
  // point, for digits and any minus sign.
  fields->AddField(MakeField("Means", field_type::Double, 12, 8));
  fields->AddField(MakeField("Code", field_type::String, 4));
  auto table = fw->CreateTable("narrow", fields, nullptr, nullptr, "");
  auto row = table->CreateRowBuffer();
  row->SetValue(1, Variant(123.25));  // "123.25000000" is 12 characters: fits
  struct Case {
    int32_t field;
    // 1234.5 is refused although it is a small number: written as "1234.50000000" it takes 13
    // characters.
    Variant value;
  } refused[] = {{1, Variant(1.5e17)}, {1, Variant(1234.5)}, {2, Variant("ABCDE")}};
  for (const auto& c : refused) {
    try {
      row->SetValue(c.field, c.value);
      ADD_FAILURE() << "stored " << c.value.ToString();
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::WriteFailed);
    }
  }
  try {
    // The loop above has already shown that this value throws, so this block checks just the
    // wording of the message.
    row->SetValue(1, Variant(1.5e17));
  } catch (const host::Error& e) {
    EXPECT_EQ(e.description, "Value 1.5E+17 does not fit field 'Means' N(12,8)");
  }
  // The refused values must have left the buffer alone: what is stored is still the 123.25 set
  // before them.
  row->Store();
  EXPECT_DOUBLE_EQ(table->GetRow(row->OID())->Value(1).ToDouble(), 123.25);
  // Names longer than ten bytes or used twice are refused at creation.
  auto bad = std::make_shared<Fields>();
  bad->AddField(MakeField("ElevationMean", field_type::Double));
  EXPECT_THROW(fw->CreateTable("bad", bad, nullptr, nullptr, ""), host::Error);
  // The refusal must come before anything is left on disk, or a broken table would stay in the
  // folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.dbf"));
  // These field names were accepted before; what is refused now is a second table called "narrow".
  EXPECT_THROW(fw->CreateTable("narrow", fields, nullptr, nullptr, ""), host::Error);
}

TEST(Tables, ADeletedFieldLeavesTheTablesIndexesInStepWithTheFile) {
  fixtures::TempDir dir;
  auto fw = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()));
  auto table = fw->CreateTable("stats", StatsFields(), nullptr, nullptr, "");
  InsertRows(*table);
  auto added = MakeField("Extra", field_type::Double, 19, 8);
  table->AddField(added);
  // Count lies before Means and Extra, so deleting it shifts both down by one: Extra moves from 4
  // to 3. Deleting `added` next works only if the table follows that shift.
  table->DeleteField(table->Fields()->Field(table->FindField("Count")));
  table->DeleteField(added);
  EXPECT_EQ(table->FindField("Extra"), -1);
  // A field added afterwards is written where its index says.
  table->AddField(MakeField("Later", field_type::Double, 19, 8));
  // What remains is OID 0, Name 1 and Means 2, so the new field must get 3. An index left over
  // from before the deletions would send the value to the wrong column.
  ASSERT_EQ(table->FindField("Later"), 3);
  auto row = table->GetRow(0);
  row->SetValue(3, Variant(1234.5));
  row->Store();
  // The table is still open when OGR reads the file, so the changed row has to be written out
  // first.
  table->Flush();
  const auto rows = ReadWithOgr(dir / "stats.dbf");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Zürich Höhe", "1500000000000.00000000", "1234.50000000"}));
}

TEST(Tables, FileGeodatabaseAndInMemoryTables) {
  fixtures::TempDir dir;
  auto name = FileGeodatabaseWorkspaceFactory().Create(dir.path(), "results", nullptr);
  EXPECT_EQ(name->PathName(), dir / "results.gdb");
  struct Case {
    const char* what;
    std::shared_ptr<Workspace> ws;
  } cases[] = {{"file geodatabase", name->Open()},
               {"in memory", InMemoryWorkspaceFactory().Create("", "inmemory", nullptr)->Open()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fw = Query<FeatureWorkspace>(c.ws);
    auto fields = StatsFields();
    auto oid = MakeField("Object_ID", field_type::OID);
    auto withOid = std::make_shared<Fields>();
    // The OID field goes first so that Name, Count and Means keep the indexes 1 to 3 that
    // InsertRows writes to.
    withOid->AddField(oid);
    for (int i = 0; i < fields->FieldCount(); ++i) withOid->AddField(fields->Field(i));
    auto table = fw->CreateTable("Stats", withOid, nullptr, nullptr, "");
    InsertRows(*table);
    EXPECT_EQ(table->Fields()->Field(0)->Type(), field_type::OID);
    EXPECT_EQ(table->RowCount(nullptr), 3);
    QueryFilter filter;
    // One row matches: the null count equals nothing, and the third row holds 2147483647.
    filter.SetWhereClause("[Count] = 12");
    auto found = table->Search(&filter, false)->NextRow();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Value(1).ToString(), "Zürich Höhe");
    EXPECT_EQ(table->Select(&filter)->Count(), 1);
    // The name differs from the existing "Stats" in case alone, so table names must be compared
    // without regard to case.
    EXPECT_THROW(fw->CreateTable("stats", withOid, nullptr, nullptr, ""), host::Error);
  }
  // The geodatabase table is an ordinary OpenFileGDB layer with its OID column.
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / "results.gdb").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayerByName("Stats");
  ASSERT_TRUE(layer);
  // The OID field given at creation has become the layer's own id column, under the name it was
  // given, instead of an ordinary attribute.
  EXPECT_STREQ(layer->GetFIDColumn(), "Object_ID");
  EXPECT_EQ(layer->GetFeatureCount(), 3);
}

}  // namespace
