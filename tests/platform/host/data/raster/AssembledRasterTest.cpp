// Rasters assembled from bands: their grid is their bands' grid, the grid
// setters only confirm it, row-by-row reads of engine results evaluate each
// row once, and reads of many whole rows give the same cells, batch after
// batch of a tiled file as the file is when each batch is read.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/PixelBlockCursor.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

std::shared_ptr<RasterBand> OpenBand(const std::string& folder, const std::string& name) {
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(folder));
  return ws->OpenRasterDataset(name)->Item(0);
}

int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number;
  }
  return 0;
}

TEST(AssembledRasters, GridSettersAcceptTheBandsGridAndRefuseAnyOther) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{4, 3};
  spec.geotransform = {1000, 30, 0, 2000, 0, -20};  // non-square cells
  fixtures::WriteFloatTiff(dir / "a.tif", spec, std::vector<float>(12, 1));
  fixtures::WriteFloatTiff(dir / "b.tif", spec, std::vector<float>(12, 2));
  fixtures::RasterSpec shifted = spec;
  shifted.geotransform[0] = 1010;
  fixtures::WriteFloatTiff(dir / "c.tif", shifted, std::vector<float>(12, 3));

  auto raster = std::make_shared<Raster>();
  raster->AppendBand(OpenBand(dir.path(), "a.tif"));
  raster->AppendBand(OpenBand(dir.path(), "b.tif"));
  auto props = raster->Properties();
  const Envelope own = props->Extent();
  auto utm = SpatialReferenceFromEpsg(26912);

  // The bands' own grid, in the order the export sets it, changes nothing.
  props->SetSpatialReference(utm);
  props->SetExtent(Envelope(1000, 1940, 1120, 2000));
  props->SetWidth(4);
  props->SetHeight(3);
  EXPECT_EQ(props->Width(), 4);
  EXPECT_EQ(props->Extent().XMin(), own.XMin());

  struct Case {
    const char* what;
    std::function<void()> set;
  } refused[] = {
      {"width", [&] { props->SetWidth(5); }},
      {"height", [&] { props->SetHeight(2); }},
      {"extent", [&] { props->SetExtent(Envelope(1000, 1940, 1150, 2000)); }},
      {"empty extent", [&] { props->SetExtent(Envelope()); }},
      {"other reference", [&] { props->SetSpatialReference(SpatialReferenceFromEpsg(4326)); }},
      {"no reference", [&] { props->SetSpatialReference(nullptr); }},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(ErrorOf(c.set), err::InvalidArgument) << c.what;
    EXPECT_EQ(props->Width(), 4) << c.what;
    EXPECT_EQ(props->Extent().XMax(), own.XMax()) << c.what;
  }

  // A band on another grid leaves the assembly without one grid.
  raster->AppendBand(OpenBand(dir.path(), "c.tif"));
  try {
    props->SetWidth(4);
    ADD_FAILURE() << "an assembly of two grids was given a width";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::InvalidArgument);
    EXPECT_NE(e.description.find("different grids"), std::string::npos) << e.description;
  }

  // A band's grid is its dataset's.
  EXPECT_EQ(ErrorOf([&] { OpenBand(dir.path(), "a.tif")->Properties()->SetWidth(4); }), err::ReadOnly);
}

// 5 columns, 300 rows of unit cells: more rows than an evaluation strip.
engine::GridSpec FiveByThreeHundred() {
  engine::GridSpec grid;
  grid.XMin = 0;
  grid.YMax = 300;
  grid.cx = grid.cy = 1;
  grid.cols = 5;
  grid.rows = 300;
  return grid;
}

TEST(AssembledRasters, RowByRowReadsEvaluateEachRowOnce) {
  const engine::GridSpec grid = FiveByThreeHundred();
  std::vector<double> values(1500);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  auto first = MakeEngineResult(engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, values,
                                                         std::vector<uint8_t>(1500, 1)));
  auto second = MakeEngineResult(
      engine::MakeMemorySource(grid, engine::pixel::Int32, engine::kIntNoData, values, std::vector<uint8_t>(1500, 1)));
  auto stack = std::make_shared<Raster>();
  stack->AppendBand(first->Item(0));
  stack->AppendBand(second->Item(0));

  auto cursor = stack->CreateCursor(PixelPair(5, 1));
  PixelPair topLeft, size;
  int32_t rows = 0;
  while (auto block = cursor->NextBlock(topLeft, size)) {
    ASSERT_EQ(block->GetVal(1, 4, 0).ToDouble(), rows * 5 + 4);
    ++rows;
  }
  EXPECT_EQ(rows, 300);
  for (const auto& result : {first, second})
    EXPECT_EQ(Query<EngineRasterDataset>(result->RasterDataset())->EvaluatedRows(), 300);
}

TEST(AssembledRasters, ReadsOfManyWholeRowsGiveTheCellsOfRowByRowReads) {
  const engine::GridSpec grid = FiveByThreeHundred();
  std::vector<double> values(1500);
  std::vector<uint8_t> valid(1500);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<double>(i) + 0.25;
    valid[i] = i % 7 != 0;
  }
  auto make = [&] {
    return MakeEngineResult(
        engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, values, valid));
  };
  auto byRows = make(), byBlocks = make();
  auto rowRaster = std::make_shared<Raster>(), blockRaster = std::make_shared<Raster>();
  rowRaster->AppendBand(byRows->Item(0));
  blockRaster->AppendBand(byBlocks->Item(0));
  // Blocks of 128 rows from row 10: the last one runs 94 rows past the end.
  auto block = blockRaster->CreatePixelBlock(PixelPair(5, 128));
  auto row = rowRaster->CreatePixelBlock(PixelPair(5, 1));
  for (int32_t top = 10; top < 300; top += 128) {
    SCOPED_TRACE(top);
    blockRaster->Read(PixelPair(0, top), *block);
    for (int32_t r = 0; r < 128; ++r) {
      const bool inside = top + r < 300;
      if (inside) rowRaster->Read(PixelPair(0, top + r), *row);
      for (int32_t c = 0; c < 5; ++c) {
        const size_t at = static_cast<size_t>(r) * 5 + c;
        ASSERT_EQ(block->ValidMask(0)[at], inside ? row->ValidMask(0)[c] : 0) << r << ", " << c;
        if (inside && row->ValidMask(0)[c]) {
          ASSERT_EQ(block->Values(0)[at], row->Values(0)[c]) << r << ", " << c;
        }
      }
    }
  }
  EXPECT_EQ(Query<EngineRasterDataset>(byBlocks->RasterDataset())->EvaluatedRows(), 290);
}

// Reads of 64 rows from the top of a file tiled in blocks of 128 rows: each
// batch takes half a block row, whose other half the next batch reads. What
// the file holds when a batch is read is what the batch gives, also after
// the host wrote the file between two batches of one block row.
TEST(AssembledRasters, BatchAfterBatchOfATiledFileGivesTheFileAsItIsThen) {
  fixtures::TempDir dir;
  const int32_t cols = 40, rows = 300;
  {
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=128", nullptr};
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        (dir / "dem.tif").c_str(), cols, rows, 1, GDT_Float32, const_cast<char**>(options)));
    ASSERT_TRUE(ds);
    const double gt[6] = {500000, 30, 0, 4100000, 0, -30};
    ds->SetGeoTransform(const_cast<double*>(gt));
    ds->GetRasterBand(1)->SetNoDataValue(-9999);
    std::vector<float> cells(static_cast<size_t>(cols) * rows);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = i % 89 == 3 ? -9999.0f : static_cast<float>(i % 211) * 0.5f;
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Float32, 0, 0,
                                             nullptr),
              CE_None);
  }
  auto folder = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  auto dem = folder->OpenRasterDataset("dem.tif");
  auto result =
      MakeEngineResult(engine::MakeBinary(engine::BinaryOp::Plus, dem->EngineNode(0), engine::MakeScalar(1, false)));
  dem.reset();
  auto block = result->CreatePixelBlock(PixelPair(cols, 64));
  // Batch `top` against the file's cells now, plus one.
  const auto expectBatch = [&](int32_t top, const std::vector<double>& file) {
    SCOPED_TRACE(top);
    result->Read(PixelPair(0, top), *block);
    for (int32_t r = 0; r < 64; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const size_t at = static_cast<size_t>(r) * cols + c;
        const bool inside = top + r < rows;
        const double cell = inside ? file[static_cast<size_t>(top + r) * cols + c] : -9999;
        ASSERT_EQ(block->ValidMask(0)[at], cell != -9999) << r << ", " << c;
        if (cell != -9999) {
          ASSERT_EQ(block->Values(0)[at], cell + 1) << r << ", " << c;
        }
      }
  };
  const std::vector<double> before = fixtures::ReadBand(dir / "dem.tif");
  for (const int32_t top : {0, 64, 128, 10, 74, 192, 256, 0}) expectBatch(top, before);

  expectBatch(0, before);
  {
    auto update = OpenRasterFile(folder, "dem.tif", dir / "dem.tif", true);
    std::vector<double> twos(static_cast<size_t>(cols) * rows, 2.0);
    update->WriteBlock(0, 0, 0, cols, rows, twos.data(), nullptr);
    update->Flush();
  }
  const std::vector<double> after = fixtures::ReadBand(dir / "dem.tif");
  ASSERT_EQ(after[70 * cols], 2.0);
  for (const int32_t top : {64, 128}) expectBatch(top, after);
}

}  // namespace
