// Statistics of an IMAGINE (.img) raster live inside the file: once computed
// they are there for any other reader while the host still holds the
// dataset, and storing them never makes a dataset opened for reading
// writable.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Computes statistics through the host on a small IMAGINE raster, then opens the same file with a
// separate GDAL handle to see what has reached it. One test does so for files GDAL wrote and for a
// raster the host created, with the host's dataset still open. The other checks that a dataset
// opened for reading goes on refusing writes afterwards and that its cells and NoData value stay
// as they were. Both share one set of six cells, from which the expected figures follow.
constexpr double kNoData = -1.0;
// Five cells count: 1, 2, 4, 4 and 2 add up to 13, so the mean is 13 / 5, and the three distinct
// values 1, 2 and 4 make the three table rows expected of integer files.
const std::vector<double> kCells = {1, 2, 4, 4, kNoData, 2};  // 3 x 2

// An IMAGINE file written by GDAL alone: no statistics, no table.
void WritePlainImagine(const std::string& path, GDALDataType type) {
  // The driver lookup finds nothing until the drivers are registered; registering them again does
  // no harm.
  GDALAllRegister();
  GDALDriver* hfa = GetGDALDriverManager()->GetDriverByName("HFA");
  ASSERT_TRUE(hfa);
  std::unique_ptr<GDALDataset> ds(hfa->Create(path.c_str(), 3, 2, 1, type, nullptr));
  ASSERT_TRUE(ds);
  // The top left corner is (1000, 2000) with 10-unit cells, so two rows end at y = 1980, the
  // corner the host-created case passes.
  double gt[6] = {1000, 10, 0, 2000, 0, -10};
  ds->SetGeoTransform(gt);
  GDALRasterBand* band = ds->GetRasterBand(1);
  band->SetNoDataValue(kNoData);
  std::vector<double> cells = kCells;
  // The buffer holds doubles whatever the band's type, and GDAL converts them. The file is
  // complete once the dataset closes at the end of this function.
  ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, 3, 2, cells.data(), 3, 2, GDT_Float64, 0, 0, nullptr), CE_None);
}

// What a reader of its own finds in the file.
struct Stored {
  bool hasStatistics = false;
  double minimum = 0, maximum = 0, mean = 0;
  int tableRows = 0;
};

Stored ReadStored(const std::string& path) {
  Stored out;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return out;
  GDALRasterBand* band = ds->GetRasterBand(1);
  double sd = 0;
  // The two FALSE arguments ask for exact statistics and forbid computing them, so success means
  // they were already stored.
  out.hasStatistics = band->GetStatistics(FALSE, FALSE, &out.minimum, &out.maximum, &out.mean, &sd) == CE_None;
  // The table belongs to the band and needs no release here; without one the row count stays 0.
  if (const GDALRasterAttributeTable* rat = band->GetDefaultRAT()) out.tableRows = rat->GetRowCount();
  return out;
}

TEST(ImagineStatistics, ReachTheFileWhileTheDatasetIsHeld) {
  const struct {
    const char* what;
    GDALDataType type;
    bool created;  // made by the host for writing, else a file opened for reading
    int tableRows;
  } cases[] = {
      {"a float file opened for reading", GDT_Float32, false, 0},
      {"an integer file without a table, opened for reading", GDT_Int32, false, 3},
      {"an integer raster the host created", GDT_Int32, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    auto ws = Query<FolderRasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
    const std::string path = dir / "cells.img";
    std::shared_ptr<RasterDataset> ds;
    if (c.created) {
      ds = ws->CreateRasterDataset("cells.img", "IMAGINE Image", Point(1000, 1980), 3, 2, 10, 10, 1, pixel_type::S32,
                                   nullptr, true);
      auto raster = ds->CreateDefaultRaster();
      raster->Properties()->SetNoDataValue(Variant(kNoData));
      auto block = raster->CreatePixelBlock(PixelPair(3, 2));
      // Cell k lies in column k % 3 and row k / 3, so the NoData cell, k = 4, is column 1 of row
      // 1.
      for (int32_t k = 0; k < 6; ++k) {
        if (kCells[k] == kNoData)
          block->SetValid(0, k % 3, k / 3, false);
        else
          block->SetVal(0, k % 3, k / 3, Variant(kCells[k]));
      }
      raster->Write(PixelPair(0, 0), *block);
    } else {
      WritePlainImagine(path, c.type);
      ds = ws->OpenRasterDataset("cells.img");
    }
    ds->Item(0)->ComputeStatsAndHist();

    // The host's dataset is still open here, so what this finds was stored without waiting for it
    // to close.
    const Stored stored = ReadStored(path);
    EXPECT_TRUE(stored.hasStatistics);
    EXPECT_DOUBLE_EQ(stored.minimum, 1);
    EXPECT_DOUBLE_EQ(stored.maximum, 4);
    EXPECT_DOUBLE_EQ(stored.mean, 13.0 / 5);
    EXPECT_EQ(stored.tableRows, c.tableRows);
    // The host still reads its cells, through whichever handle it now has.
    EXPECT_DOUBLE_EQ(ds->Item(0)->Statistics()->Maximum(), 4);
    EXPECT_EQ(fixtures::ReadBand(path), kCells);
  }
}

TEST(ImagineStatistics, StoringThemLeavesADatasetOpenedForReadingReadOnly) {
  fixtures::TempDir dir;
  const std::string path = dir / "cells.img";
  WritePlainImagine(path, GDT_Int32);
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  auto ds = ws->OpenRasterDataset("cells.img");
  // If the dataset were writable from the start, the refusals below would prove nothing.
  ASSERT_FALSE(ds->IsWritable());
  ds->Item(0)->ComputeStatsAndHist();
  EXPECT_FALSE(ds->IsWritable());

  auto raster = ds->CreateDefaultRaster();
  auto block = raster->CreatePixelBlock(PixelPair(1, 1));
  block->SetVal(0, 0, 0, Variant(99.0));
  try {
    raster->Write(PixelPair(0, 0), *block);
    ADD_FAILURE() << "a read-only dataset took a write";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::ReadOnly);
  }
  try {
    ds->Item(0)->Properties()->SetNoDataValue(Variant(7.0));
    ADD_FAILURE() << "a read-only dataset took a NoData value";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::ReadOnly);
  }
  // The host lets go of the file first, so a change that reached it only on closing would show in
  // the checks below.
  ds.reset();
  EXPECT_EQ(fixtures::ReadBand(path), kCells);
  std::unique_ptr<GDALDataset> check(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  int has = 0;
  // The refused value 7 must not have replaced the one the file was written with.
  EXPECT_DOUBLE_EQ(check->GetRasterBand(1)->GetNoDataValue(&has), kNoData);
}

}  // namespace
