// Category rasters whose attribute table GDAL, QGIS or R wrote: one row per
// value from Row0Min in steps of BinSize, colour, histogram and name
// columns, and no "Value" column. The host's table of such a band has the
// "Value" and "Count" a GIS user expects; a table that gives no row a value
// counts as no table at all.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/analysis/ExtractionOperator.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Error.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// 3 x 2 cells of categories 1, 2 and 4 (3 never occurs; 0 is NoData).
const std::vector<int> kThematicCells{1, 2, 2, 4, 0, 1};

struct ThematicBinning {
  bool linear = true;
  double row0 = 0, size = 1;
};

// Writes the raster and its table through GDAL's own API, as a GIS writes a
// thematic table: Red, Green, Blue, Opacity, Histogram and Class_Name.
void WriteThematicRaster(const std::string& path, const char* driver, const ThematicBinning& bins,
                         const std::vector<std::string>& names) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GetGDALDriverManager()->GetDriverByName(driver)->Create(path.c_str(), 3, 2, 1, GDT_Byte, nullptr));
  ASSERT_TRUE(ds);
  double gt[6] = {500000, 30, 0, 4000000, 0, -30};
  ds->SetGeoTransform(gt);
  GDALRasterBand* band = ds->GetRasterBand(1);
  band->SetNoDataValue(0);
  std::vector<GByte> cells(kThematicCells.begin(), kThematicCells.end());
  ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, 3, 2, cells.data(), 3, 2, GDT_Byte, 0, 0, nullptr), CE_None);
  GDALDefaultRasterAttributeTable rat;
  if (bins.linear) rat.SetLinearBinning(bins.row0, bins.size);
  rat.CreateColumn("Red", GFT_Integer, GFU_Red);
  rat.CreateColumn("Green", GFT_Integer, GFU_Green);
  rat.CreateColumn("Blue", GFT_Integer, GFU_Blue);
  rat.CreateColumn("Opacity", GFT_Integer, GFU_Alpha);
  rat.CreateColumn("Histogram", GFT_Real, GFU_PixelCount);
  rat.CreateColumn("Class_Name", GFT_String, GFU_Name);
  rat.SetRowCount(static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    for (int c = 0; c < 4; ++c) rat.SetValue(r, c, 40 * r + c);
    int count = 0;
    for (int v : kThematicCells) count += v == static_cast<int>(bins.row0) + r * static_cast<int>(bins.size);
    rat.SetValue(r, 4, static_cast<double>(count));
    rat.SetValue(r, 5, names[r].c_str());
  }
  ASSERT_EQ(band->SetDefaultRAT(&rat), CE_None);
}

std::shared_ptr<RasterBand> OpenThematicBand(const fixtures::TempDir& dir, const std::string& name) {
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  return ws->OpenRasterDataset(name)->Item(0);
}

std::vector<std::string> ThematicFieldNames(Table& table) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < table.Fields()->FieldCount(); ++i) names.push_back(table.Fields()->Field(i)->Name());
  return names;
}

// Each row as "Value/Count/Class_Name".
std::vector<std::string> ThematicRows(Table& table) {
  std::vector<std::string> rows;
  const int32_t value = table.FindField("Value"), count = table.FindField("Count"),
                name = table.FindField("Class_Name");
  auto cursor = table.Search(nullptr, false);
  while (auto row = cursor->NextRow())
    rows.push_back(row->Value(value).ToString() + "/" + row->Value(count).ToString() + "/" +
                   row->Value(name).ToString());
  return rows;
}

TEST(ThematicAttributeTables, RowsTakeTheirValueFromTheBinsAndTheirCountFromTheHistogram) {
  const std::vector<std::string> names{"", "Forest", "Grass", "", "Water"};
  struct Case {
    const char* label;
    const char* driver;
    const char* file;
    ThematicBinning bins;
    std::vector<std::string> names;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // Row 3 has no name and no count, as the file has it: it stays.
      {"GeoTIFF, Row0Min 0",
       "GTiff",
       "landcover.tif",
       {},
       names,
       {"0/1/", "1/2/Forest", "2/2/Grass", "3/0/", "4/1/Water"}},
      {"GeoTIFF, Row0Min 1",
       "GTiff",
       "from_one.tif",
       {true, 1, 1},
       {"Forest", "Grass", "", "Water"},
       {"1/2/Forest", "2/2/Grass", "3/0/", "4/1/Water"}},
      // IMAGINE indexes a descriptor table without a bin function by value;
      // GDAL stores the name column as "Class_Names".
      {"IMAGINE, no bin function",
       "HFA",
       "landcover.img",
       {false},
       names,
       {"0/1/", "1/2/Forest", "2/2/Grass", "3/0/", "4/1/Water"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fixtures::TempDir dir;
    WriteThematicRaster(dir / c.file, c.driver, c.bins, c.names);
    auto band = OpenThematicBand(dir, c.file);
    ASSERT_TRUE(band->HasTable());
    auto table = band->AttributeTable();
    const std::string nameField = std::string(c.driver) == "HFA" ? "Class_Names" : "Class_Name";
    EXPECT_EQ(ThematicFieldNames(*table),
              (std::vector<std::string>{"OID", "Value", "Red", "Green", "Blue", "Opacity", "Count", nameField}));
    EXPECT_EQ(table->Fields()->Field(table->FindField("Value"))->Type(), field_type::Integer);
    EXPECT_EQ(table->Fields()->Field(table->FindField("Count"))->Type(), field_type::Integer);
    if (nameField != "Class_Name") {
      // Rows() reads Class_Name; read the IMAGINE names by their own field.
      const int32_t name = table->FindField(nameField);
      EXPECT_EQ(table->GetRow(2)->Value(name).ToString(), "Grass");
      EXPECT_EQ(table->GetRow(3)->Value(table->FindField("Value")).ToInt32(), 3);
      EXPECT_EQ(table->GetRow(1)->Value(table->FindField("Count")).ToInt32(), 2);
      continue;
    }
    EXPECT_EQ(ThematicRows(*table), c.rows);
  }
}

TEST(ThematicAttributeTables, ATableThatGivesNoValueCountsAsNone) {
  struct Case {
    const char* label;
    ThematicBinning bins;
  };
  const Case cases[] = {
      {"no bins, no value column", {false}},
      {"bins of a continuous histogram", {true, 0.5, 0.25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fixtures::TempDir dir;
    WriteThematicRaster(dir / "names.tif", "GTiff", c.bins, {"a", "b", "c"});
    auto band = OpenThematicBand(dir, "names.tif");
    EXPECT_FALSE(band->HasTable());
    try {
      band->AttributeTable();
      ADD_FAILURE() << "a table was opened";
    } catch (const os::Error& e) {
      EXPECT_EQ(e.number, 20001);
    }
    // Statistics build no value attribute table over the file's own table.
    band->ComputeStatsAndHist();
    band.reset();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / "names.tif").c_str(), GDAL_OF_RASTER));
    const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    EXPECT_EQ(rat->GetRowCount(), 3);
    EXPECT_STREQ(rat->GetValueAsString(1, 5), "b");
  }
}

TEST(ThematicAttributeTables, ExtractionByANameFindsTheCellsOfItsValue) {
  fixtures::TempDir dir;
  WriteThematicRaster(dir / "landcover.tif", "GTiff", {}, {"", "Forest", "Grass", "", "Water"});
  auto band = OpenThematicBand(dir, "landcover.tif");
  auto raster = std::make_shared<Raster>();
  raster->AppendBand(band);
  QueryFilter where;
  where.SetWhereClause("\"Class_Name\" = 'Grass'");
  RasterDescriptor grass;
  grass.Create(raster, where, "Class_Name");
  ExtractionOperator op;
  auto out = op.Attribute(grass);
  auto saved = out->SaveAs("grass.tif", RasterFolderWorkspaceFactory().OpenFromFile(dir.path()), "TIFF");
  saved.reset();
  std::vector<double> cells = fixtures::ReadBand(dir / "grass.tif");
  ASSERT_EQ(cells.size(), 6u);
  // The two cells of value 2 are kept, every other cell is NoData.
  EXPECT_EQ(cells[1], 2);
  EXPECT_EQ(cells[2], 2);
  for (size_t i : {0, 3, 4, 5}) EXPECT_NE(cells[i], 2) << i;
}

}  // namespace
