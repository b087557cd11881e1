// An IMAGINE (.img) raster keeps its attribute table inside the file: what a
// flush commits is there for any other reader at once, while the host still
// holds the dataset (a map layer does, after a run).

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// The table GDAL reads from the file through a handle of its own: class
// value → (cell count, text of `textColumn`, empty when there is no such
// column).
struct StoredTable {
  bool found = false;
  bool hasTextColumn = false;
  std::map<int, std::pair<int, std::string>> rows;
};

StoredTable ReadStoredTable(const std::string& path, const std::string& textColumn) {
  StoredTable out;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return out;
  const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
  if (!rat) return out;
  out.found = true;
  int value = rat->GetColOfUsage(GFU_MinMax), count = rat->GetColOfUsage(GFU_PixelCount), text = -1;
  for (int i = 0; i < rat->GetColumnCount(); ++i) {
    if (value < 0 && EQUAL(rat->GetNameOfCol(i), "Value")) value = i;
    if (textColumn == rat->GetNameOfCol(i)) text = i;
  }
  out.hasTextColumn = text >= 0 && rat->GetTypeOfCol(text) == GFT_String;
  for (int r = 0; value >= 0 && count >= 0 && r < rat->GetRowCount(); ++r)
    out.rows[rat->GetValueAsInt(r, value)] = {rat->GetValueAsInt(r, count),
                                              text >= 0 ? rat->GetValueAsString(r, text) : ""};
  return out;
}

void NameRows(Table& table, const std::map<int, std::string>& names) {
  const int32_t value = table.FindField("VALUE");
  const int32_t name = table.FindField("Class_Name");
  ASSERT_GT(value, 0);
  ASSERT_GT(name, 0);
  auto cursor = table.Update(nullptr, false);
  while (auto row = cursor->NextRow()) {
    row->SetValue(name, Variant(names.at(row->Value(value).ToInt32())));
    cursor->UpdateRow(row);
  }
  cursor->Flush();
}

TEST(ImagineAttributeTables, ATextFieldAndItsRowsReachTheFileWhileTheDatasetIsHeld) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{4, 2};
  spec.nodata = -1.0;
  fixtures::WriteIntTiff(dir / "source.tif", spec, {1, 2, 3, 3, -1, 2, 3, 3});
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  const std::string img = dir / "classes.img";

  auto saved = ws->OpenRasterDataset("source.tif")->SaveAs("classes.img", ws, "IMAGINE Image");
  // The value attribute table the save builds is in the file already.
  StoredTable stored = ReadStoredTable(img, "Class_Name");
  ASSERT_TRUE(stored.found);
  EXPECT_EQ(stored.rows.size(), 3u);
  EXPECT_FALSE(stored.hasTextColumn);

  auto band = saved->Item(0);
  ASSERT_TRUE(band->HasTable());
  auto table = band->AttributeTable();
  auto field = std::make_shared<Field>();
  field->SetName("Class_Name");
  field->SetType(field_type::String);
  field->SetLength(25);
  table->AddField(field);

  // Two rounds on the same live table: the second goes through the handle
  // the first commit reopened.
  const std::map<int, std::string> rounds[] = {{{1, "Canyons"}, {2, "Slopes"}, {3, "Ridges"}},
                                               {{1, "Valleys"}, {2, "Gentle Slopes"}, {3, "Upper Slopes"}}};
  for (const auto& names : rounds) {
    SCOPED_TRACE(names.at(1));
    NameRows(*table, names);
    table->Flush();
    stored = ReadStoredTable(img, "Class_Name");
    ASSERT_TRUE(stored.found);
    ASSERT_TRUE(stored.hasTextColumn);
    const std::map<int, std::pair<int, std::string>> expected{
        {1, {1, names.at(1)}}, {2, {2, names.at(2)}}, {3, {4, names.at(3)}}};
    EXPECT_EQ(stored.rows, expected);
    // The host's own view agrees.
    EXPECT_EQ(table->GetRow(0)->Value(table->FindField("Class_Name")).ToString(), names.at(1));
  }
  // The cells are untouched by the reopening.
  EXPECT_EQ(fixtures::ReadBand(img), (std::vector<double>{1, 2, 3, 3, -1, 2, 3, 3}));
}

}  // namespace
