// Raster attribute tables as tables, pixel blocks with NoData masks, cursors
// and rasters created for writing.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/PixelBlockCursor.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/ParallelFor.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Runs the host's raster classes on small files in temporary folders and checks the results cell
// by cell, often by reading the file again through GDAL or a fresh workspace. The table and block
// tests start from rasters with known cells; the creation tests make a dataset, write blocks into
// it through its default raster and then read, reopen or delete it. Datasets are mostly held in an
// inner scope, because the file is to be read only after the host has released them. Block
// positions are column first, then row, counted from the top left cell.
std::shared_ptr<RasterWorkspace> FolderWorkspace(const std::string& path) {
  return Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(path));
}

TEST(RasterAttributeTables, TextFieldAddedAndUpdatedIsStoredBesideTheRaster) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{3, 2};
  spec.nodata = -1.0;
  // The cells with data hold 1, 3 and 7, hence the three table rows expected below.
  fixtures::WriteIntTiff(dir / "classes.tif", spec, {3, 1, 3, 7, -1, 1});
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {{"classes.tif", nullptr}, {"classes.img", "IMAGINE Image"}};
  auto ws = FolderWorkspace(dir.path());
  ws->OpenRasterDataset("classes.tif")->SaveAs("classes.img", ws, "IMAGINE Image");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Band, table and cursor live only in this block, so they are gone before GDAL opens the
      // file.
      auto band = ws->OpenRasterDataset(c.name)->Item(0);
      // A raster may come without a table, in which case computing the statistics has to build
      // one.
      if (!band->HasTable()) band->ComputeStatsAndHist();
      ASSERT_TRUE(band->HasTable());
      auto table = band->AttributeTable();
      EXPECT_EQ(table->Fields()->Field(0)->Type(), field_type::OID);
      int32_t value = table->FindField("value");
      // Field 0 is the object ID, so the value field must come after it.
      ASSERT_GT(value, 0);
      EXPECT_EQ(table->RowCount(nullptr), 3);
      auto label = std::make_shared<Field>();
      label->SetName("Label");
      label->SetType(field_type::String);
      label->SetLength(20);
      table->AddField(label);
      int32_t labelIndex = table->FindField("Label");
      auto cursor = table->Update(nullptr, false);
      while (auto row = cursor->NextRow()) {
        row->SetValue(labelIndex, Variant("class " + row->Value(value).ToString()));
        cursor->UpdateRow(row);
      }
      cursor->Flush();
    }
    // GDAL sees the column and the texts.
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / c.name).c_str(), GDAL_OF_RASTER));
    auto* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_TRUE(rat);
    int labelColumn = -1, valueColumn = -1;
    for (int i = 0; i < rat->GetColumnCount(); ++i) {
      if (std::string(rat->GetNameOfCol(i)) == "Label") labelColumn = i;
      // The value column is recognised by its usage or by its name, since the two formats need not
      // mark it in the same way.
      if (rat->GetUsageOfCol(i) == GFU_MinMax || EQUAL(rat->GetNameOfCol(i), "Value")) valueColumn = i;
    }
    ASSERT_GE(labelColumn, 0);
    ASSERT_GE(valueColumn, 0);
    ASSERT_EQ(rat->GetRowCount(), 3);
    // Each text is compared with the value in its own row, so the order of the rows does not
    // matter.
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(std::string(rat->GetValueAsString(r, labelColumn)),
                "class " + std::to_string(rat->GetValueAsInt(r, valueColumn)));
  }
  // GDAL keeps a TIFF's attribute table in this side file, not in the TIFF itself.
  EXPECT_TRUE(std::filesystem::exists(dir / "classes.tif.aux.xml"));
}

TEST(PixelBlocks, BlocksPastTheEdgeAndNoDataCellsAreMaskedAndCursorsTile) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{5, 3};
  fixtures::WriteFloatTiff(dir / "r.tif", spec, {1, 2, 3, 4, 5, 6, -9999, 8, 9, 10, 11, 12, 13, 14, 15});
  auto raster = FolderWorkspace(dir.path())->OpenRasterDataset("r.tif")->CreateDefaultRaster();
  auto block = raster->CreatePixelBlock(PixelPair(3, 2));
  raster->Read(PixelPair(3, 1), *block);  // columns 3..5, rows 1..2: column 5 lies outside
  // Column 3 of row 1 is the ninth of the fifteen cells, which holds 9.
  EXPECT_EQ(block->GetVal(0, 0, 0).ToDouble(), 9);
  EXPECT_TRUE(block->GetVal(0, 2, 0).IsEmpty());
  EXPECT_EQ(block->SafeArray(0)->Get(1, 1), 15);
  // Packed mask: row 0 = 1 1 0, row 1 = 1 1 0 → 110110 then padding.
  EXPECT_EQ(block->NoDataMask(0), std::vector<uint8_t>{0xD8});
  // The same block is read into again, so the mask left by the first read must be replaced: column
  // 2 has data now, and only the -9999 at column 1 of row 1 is masked.
  raster->Read(PixelPair(0, 1), *block);
  EXPECT_EQ(block->ValidMask(0), (std::vector<uint8_t>{1, 0, 1, 1, 1, 1}));

  auto cursor = raster->CreateCursor(PixelPair(2, 2));
  std::vector<std::array<double, 4>> seen;
  PixelPair tl, size;
  while (auto b = cursor->NextBlock(tl, size)) seen.push_back({tl.X, tl.Y, size.X, size.Y});
  // Steps of 2 over 5 columns and 3 rows give 3 x 2 blocks, and the last one is cut down to the
  // single cell at column 4, row 2.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen.back(), (std::array<double, 4>{4, 2, 1, 1}));
  EXPECT_FALSE(cursor->NextBlock(tl, size));
}

// A whole plane put at once holds what its values set one by one hold, bit
// for bit: rounded to the plane's type, a NaN kept as it is, a value beyond
// a float's range its infinity.
TEST(PixelBlocks, APlanePutWholeIsRoundedAsItsValuesSetOneByOne) {
  // Values chosen for their edges: 2.5, 3.5 and -2.5 are ties, 3.4028235677973366e38 lies halfway
  // between the largest float and 2^128, and 1e-46 is too small for any float but zero. 4294967296
  // is one past the unsigned 32-bit range, and -2147483649 is one below the signed one.
  std::vector<double> values{
      0.1,  -0.5,    2.5,      3.5,          -2.5,          1e39,     -1e39,     3.4028235677973366e38, 1e-46,
      -0.0, 70000.7, -40000.2, 4294967296.0, -2147483649.0, INFINITY, -INFINITY, 123456789.123};
  double payload;
  const uint64_t bits = 0x7ff8000000012345;
  // Copying the bytes gives a NaN with chosen low bits, so a NaN replaced by a default one would
  // be noticed.
  std::memcpy(&payload, &bits, sizeof payload);
  values.push_back(payload);
  values.push_back(-NAN);
  while (values.size() < 41) values.push_back(values.size() * 0.37);  // past a few vectors' width
  for (const int32_t type :
       {pixel_type::Float, pixel_type::Double, pixel_type::S16, pixel_type::U8, pixel_type::U32, pixel_type::S32}) {
    SCOPED_TRACE(type);
    const int32_t width = static_cast<int32_t>(values.size());
    PixelBlock whole(width, 1, {type}), oneByOne(width, 1, {type});
    PixelArray array(width, 1, type);
    array.Data() = values;
    whole.PutSafeArray(0, array);
    for (int32_t x = 0; x < width; ++x) oneByOne.SetVal(0, x, 0, Variant(values[static_cast<size_t>(x)]));
    // Bytes are compared because == would call equal NaNs different and would take -0.0 for 0.0.
    for (int32_t x = 0; x < width; ++x)
      EXPECT_EQ(std::memcmp(&whole.Values(0)[static_cast<size_t>(x)], &oneByOne.Values(0)[static_cast<size_t>(x)],
                            sizeof(double)),
                0)
          << values[static_cast<size_t>(x)] << " became " << whole.Values(0)[static_cast<size_t>(x)] << ", not "
          << oneByOne.Values(0)[static_cast<size_t>(x)];
  }
}

// Bands of files and of engine results read side by side give what a read
// band after band gives, and no engine result is written out for it (a
// handle asked of one would make it a file).
TEST(PixelBlocks, BandsReadSideBySideAreTheBandsReadInTurn) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{300, 200};
  std::vector<float> a(300 * 200), b(a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    // Every seventh cell of the first file is NoData, so the sum and the product have masks to
    // compare as well.
    a[k] = k % 7 == 0 ? -9999.0f : static_cast<float>(k % 1000);
    b[k] = static_cast<float>(k) * 0.5f;
  }
  fixtures::WriteFloatTiff(dir / "a.tif", spec, a);
  fixtures::WriteFloatTiff(dir / "b.tif", spec, b);
  auto ws = FolderWorkspace(dir.path());
  auto first = ws->OpenRasterDataset("a.tif"), second = ws->OpenRasterDataset("b.tif");
  RasterMathOperator math;
  auto sum = math.Plus(first, second), product = math.Times(second, first);
  auto stack = std::make_shared<Raster>();
  // The same file twice, two results and a file: five bands, four datasets.
  for (const auto& band : {first->Item(0), sum->Item(0), first->Item(0), product->Item(0), second->Item(0)})
    stack->AppendBand(band);
  auto inTurn = stack->CreatePixelBlock(PixelPair(300, 150));
  auto sideBySide = stack->CreatePixelBlock(PixelPair(300, 150));
  // Four workers share five bands, and one file appears twice among them, so reads of the same
  // dataset can meet.
  os::KeptWorkers workers(4);
  // The second read covers rows 120 to 269 of a 200-row raster, so its last 70 rows lie outside.
  // It also reuses both blocks, which must not keep anything from the first read.
  for (const int y0 : {0, 120}) {
    SCOPED_TRACE(y0);
    stack->Read(PixelPair(0, y0), *inTurn);
    stack->ReadSideBySide(PixelPair(0, y0), *sideBySide, workers);
    for (int32_t k = 0; k < 5; ++k) {
      // The whole value vectors are compared, including what lies under masked cells.
      EXPECT_EQ(sideBySide->Values(k), inTurn->Values(k)) << "band " << k;
      EXPECT_EQ(sideBySide->ValidMask(k), inTurn->ValidMask(k)) << "band " << k;
    }
  }
  // An empty path means that the result still has no file of its own.
  EXPECT_EQ(sum->RasterDataset()->FileOfCells(), "");
  EXPECT_EQ(product->RasterDataset()->FileOfCells(), "");
}

TEST(RasterCreation, NewDatasetsStartAsNoDataAndTakeWrittenBlocks) {
  fixtures::TempDir dir;
  auto ws = Query<FolderRasterWorkspace>(FolderWorkspace(dir.path()));
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {{"new.tif", "TIFF"}, {"newgrid", "GRID"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The point is the lower left corner: three rows of 10 above y = 2000 put the top at the
      // 2030 checked below.
      auto ds = ws->CreateRasterDataset(c.name, c.key, Point(1000, 2000), 4, 3, 10, 10, 1, pixel_type::Float,
                                        SpatialReferenceFromEpsg(26912), true);
      EXPECT_TRUE(std::filesystem::exists(dir / c.name));
      auto raster = ds->CreateDefaultRaster();
      auto block = raster->CreatePixelBlock(PixelPair(4, 1));
      for (int x = 0; x < 4; ++x) block->SetVal(0, x, 0, Variant(x + 0.5));
      // Column 3 was just given 3.5 but is marked as NoData, so it must read back masked like the
      // rows never written.
      block->SetValid(0, 3, 0, false);
      raster->Write(PixelPair(0, 1), *block);
      ds->Flush();
    }
    auto values = fixtures::ReadBand(dir / c.name);
    // A new workspace opens the dataset from disk, apart from the objects that wrote it.
    auto reread = FolderWorkspace(dir.path())->OpenRasterDataset(c.name);
    EXPECT_DOUBLE_EQ(reread->Extent().XMin(), 1000);
    EXPECT_DOUBLE_EQ(reread->Extent().YMax(), 2030);
    auto block = reread->CreateDefaultRaster()->CreatePixelBlock(PixelPair(4, 3));
    reread->CreateDefaultRaster()->Read(PixelPair(0, 0), *block);
    // Only entries 4 to 6, the first three cells of row 1, were written with data.
    EXPECT_EQ(block->ValidMask(0), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(block->GetVal(0, 2, 1).ToDouble(), 2.5);
  }
}

}  // namespace

// A grid written from the top down, the whole width at a time, gives its
// finished rows up as it goes: cells of those rows read back or written
// again before the commit are still what was written last, and the grid
// holds every row.
TEST(RasterCreation, AGridWrittenTopDownKeepsEveryRowItGaveUp) {
  fixtures::TempDir dir;
  auto ws = Query<FolderRasterWorkspace>(FolderWorkspace(dir.path()));
  constexpr int kCols = 300, kRows = 700;
  // Each cell gets a number of its own, since x stays below 1000. The largest, 699299, is well
  // within the integers a float holds exactly.
  const auto cell = [](int x, int y) { return y * 1000.0 + x; };
  {
    auto ds = ws->CreateRasterDataset("topdown", "GRID", Point(0, 0), kCols, kRows, 10, 10, 1, pixel_type::Float,
                                      SpatialReferenceFromEpsg(26912), true);
    auto raster = ds->CreateDefaultRaster();
    // Bands of rows that end inside and on the scratch file's blocks, one
    // past the grid's end.
    for (const auto& [first, rows] : std::vector<std::pair<int, int>>{{0, 192}, {192, 64}, {256, 300}, {556, 200}}) {
      auto block = raster->CreatePixelBlock(PixelPair(kCols, rows));
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kCols; ++x) block->SetVal(0, x, y, Variant(cell(x, first + y)));
      raster->Write(PixelPair(0, first), *block);
    }
    // Rows long passed: written again in part, then read back.
    auto patch = raster->CreatePixelBlock(PixelPair(2, 2));
    // The patch holds -1 and -2 in its first row, -3 and -4 in its second. Placed at (10, 255), it
    // crosses from the second block written into the third, which starts at row 256.
    for (int k = 0; k < 4; ++k) patch->SetVal(0, k % 2, k / 2, Variant(-1.0 - k));
    raster->Write(PixelPair(10, 255), *patch);
    auto back = raster->CreatePixelBlock(PixelPair(3, 3));
    raster->Read(PixelPair(10, 254), *back);
    // The block read starts one row above the patch, so its cell (1, 2) is column 11 of row 256,
    // where -4 was written, while (0, 0) and (2, 1) are cells the patch must have left alone.
    EXPECT_EQ(back->GetVal(0, 0, 0).ToDouble(), cell(10, 254));
    EXPECT_EQ(back->GetVal(0, 1, 2).ToDouble(), -4.0);
    EXPECT_EQ(back->GetVal(0, 2, 1).ToDouble(), cell(12, 255));
    ds->Flush();
  }
  const std::vector<double> values = fixtures::ReadBand(dir / "topdown");
  ASSERT_EQ(values.size(), static_cast<size_t>(kCols) * kRows);
  size_t wrong = 0;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      const bool patched = (x == 10 || x == 11) && (y == 255 || y == 256);
      // The patch is worked out again from the position: column 11 of row 256 gives -1 - (1 * 2 +
      // 1) = -4.
      const double want = patched ? -1.0 - ((y - 255) * 2 + (x - 10)) : cell(x, y);
      // Mismatches are counted so that a broken grid gives one failure, not up to 210000.
      wrong += values[static_cast<size_t>(y) * kCols + x] != want;
    }
  EXPECT_EQ(wrong, 0u);
}

// A grid deleted through itself before it is written out leaves nothing
// behind, and is not written out first; until then the engine reads the
// cells as written.
TEST(RasterCreation, AGridDeletedBeforeItIsWrittenOutIsNeverWritten) {
  fixtures::TempDir dir;
  auto ws = Query<FolderRasterWorkspace>(FolderWorkspace(dir.path()));
  auto grid =
      ws->CreateRasterDataset("dropped", "GRID", Point(0, 0), 3, 2, 10, 10, 1, pixel_type::Float, nullptr, true);
  {
    auto raster = grid->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(PixelPair(3, 2));
    for (int k = 0; k < 6; ++k) block->SetVal(0, k % 3, k / 3, Variant(k + 0.75));
    // This is cell k = 4, the one zero in the mask expected below.
    block->SetValid(0, 1, 1, false);
    raster->Write(PixelPair(0, 0), *block);
    // The engine has to read the grid while it is not yet written out. Int drops the fraction, so
    // 5.75 gives 5 where rounding would give 6.
    auto whole = std::make_shared<RasterMathOperator>()->Int(grid);
    whole->Read(PixelPair(0, 0), *block);
    EXPECT_EQ(block->ValidMask(0), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
    for (int k : {0, 2, 5}) EXPECT_EQ(block->GetVal(0, k % 3, k / 3).ToDouble(), k) << k;
  }
  ASSERT_TRUE(grid->CanDelete());
  // The raster and the engine's result went out of scope above, so they no longer hold the grid
  // when it is deleted.
  grid->Delete();
  // Releasing the last reference must not write the deleted grid after all.
  grid.reset();
  std::vector<std::string> left;
  // The whole folder is listed, so side files and scratch files count as leftovers too.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A new GeoTIFF is not filled cell by cell before the tool writes it: tiles
// nothing writes must still read back as NoData, by GDAL as by the host.
TEST(RasterCreation, TilesOfANewTiffThatNothingWritesAreNoData) {
  fixtures::TempDir dir;
  auto ws = Query<FolderRasterWorkspace>(FolderWorkspace(dir.path()));
  {
    auto ds = ws->CreateRasterDataset("tiles.tif", "TIFF", Point(0, 0), 600, 300, 10, 10, 1, pixel_type::Float,
                                      SpatialReferenceFromEpsg(26912), true);
    auto raster = ds->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(PixelPair(3, 1));
    for (int x = 0; x < 3; ++x) block->SetVal(0, x, 0, Variant(x + 1.0));
    // Only the first three cells of the top row are written, and the dataset is released without
    // an explicit flush.
    raster->Write(PixelPair(0, 0), *block);
  }
  const std::vector<double> values = fixtures::ReadBand(dir / "tiles.tif");
  GDALDatasetUniquePtr gdal(GDALDataset::Open((dir / "tiles.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(gdal);
  int hasNoData = 0;
  const double nodata = gdal->GetRasterBand(1)->GetNoDataValue(&hasNoData);
  ASSERT_TRUE(hasNoData);
  ASSERT_EQ(values.size(), 600u * 300u);
  EXPECT_EQ(values[2], 3.0);
  // These are the cell right after the written ones, the end of the first row, the start of the
  // last row and the very last cell.
  for (size_t k : {size_t{3}, size_t{599}, size_t{600} * 299, values.size() - 1})
    EXPECT_EQ(values[k], static_cast<double>(static_cast<float>(nodata))) << "cell " << k;
  auto reread = FolderWorkspace(dir.path())->OpenRasterDataset("tiles.tif")->CreateDefaultRaster();
  auto corner = reread->CreatePixelBlock(PixelPair(2, 2));
  // The block covers the last two columns and rows, far from the written cells.
  reread->Read(PixelPair(598, 298), *corner);
  EXPECT_EQ(corner->ValidMask(0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// What a read decodes whole: a tiled file's tiles, a striped file's strips
// of full rows.
TEST(RasterBands, TheStorageBlockIsTheFilesTileOrStrip) {
  GDALAllRegister();
  fixtures::TempDir dir;
  struct Case {
    const char* label;
    // GDAL takes options as a list ended by a null pointer, so each list must close with nullptr.
    std::vector<const char*> options;
    double cols, rows;
  };
  // The tile is wider than it is high, so swapped sides would show. A strip is as wide as the
  // raster, 600 cells, and here 8 rows high.
  const Case cases[] = {{"tiled", {"TILED=YES", "BLOCKXSIZE=128", "BLOCKYSIZE=64", nullptr}, 128, 64},
                        {"striped", {"BLOCKYSIZE=8", nullptr}, 600, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = std::string(c.label) + ".tif";
    {
      // The dataset closes at the end of this block, which completes the file before the host
      // opens it.
      GDALDatasetUniquePtr out(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
          (dir / name).c_str(), 600, 300, 1, GDT_Float32, const_cast<char**>(c.options.data())));
      ASSERT_TRUE(out);
    }
    const PixelPair block = FolderWorkspace(dir.path())->OpenRasterDataset(name)->Item(0)->StorageBlock();
    EXPECT_EQ(block.X, c.cols);
    EXPECT_EQ(block.Y, c.rows);
  }
}
