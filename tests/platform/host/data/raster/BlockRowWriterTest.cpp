// The save's writer thread hands GDAL whole blocks; the file it leaves must
// be the very bytes that writing the rows through GDAL's block cache gave
// (as saves always did), edge blocks and their fill beyond the raster
// included, and a failure of the writing must reach the caller.

#include "platform/host/data/raster/BlockRowWriter.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/data/GdalSupport.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RefusedThreads.h"

namespace {

using namespace host;

struct WriterCase {
  const char* driver;
  GDALDataType type;
  int32_t cols, rows;
};

GDALDataset* CreateForWriter(const WriterCase& c, const std::string& path) {
  EnsureGdal();
  std::vector<std::string> options;
  if (std::string(c.driver) == "GTiff")
    options = {"TILED=YES",     "BLOCKXSIZE=256",   "BLOCKYSIZE=256",
               "NUM_THREADS=4", "COMPRESS=DEFLATE", c.type == GDT_Float32 ? "PREDICTOR=3" : "PREDICTOR=2"};
  std::vector<char*> opts;
  for (auto& o : options) opts.push_back(o.data());
  opts.push_back(nullptr);
  GDALDataset* ds =
      GetGDALDriverManager()->GetDriverByName(c.driver)->Create(path.c_str(), c.cols, c.rows, 1, c.type, opts.data());
  ds->GetRasterBand(1)->SetNoDataValue(c.type == GDT_Float32 ? -3.4028234663852886e+38 : -2147483648.0);
  return ds;
}

// Cells of the case's type, row-major, with runs that compress and noise
// that does not.
std::vector<unsigned char> CellsFor(const WriterCase& c) {
  const size_t n = static_cast<size_t>(c.cols) * c.rows;
  std::vector<unsigned char> bytes(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t noise = static_cast<uint32_t>(i * 2654435761u) >> 20;
    const double v = (i / 7) % 5 == 0 ? 12.5 : static_cast<double>(noise) / 8.0 - 100;
    if (c.type == GDT_Float32) {
      const float f = static_cast<float>(v);
      std::memcpy(&bytes[i * 4], &f, 4);
    } else {
      const int32_t k = static_cast<int32_t>(v);
      std::memcpy(&bytes[i * 4], &k, 4);
    }
  }
  return bytes;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BlockRowWriter, TheFileIsTheBytesRowsWrittenThroughGdalsBlockCacheGive) {
  const WriterCase cases[] = {
      {"GTiff", GDT_Float32, 300, 611},  // edge blocks both ways; the last block row more than 64 rows high
      {"GTiff", GDT_Int32, 300, 560},    // the last block row within one 64-row step
      {"GTiff", GDT_Float32, 512, 512},  // no edge blocks
      {"GTiff", GDT_Float32, 90, 40},    // one block, smaller than the raster's block
      {"HFA", GDT_Float32, 100, 130},    // 64 x 64 blocks
  };
  fixtures::TempDir dir;
  int serial = 0;
  for (const auto& c : cases) {
    const std::string label = std::string(c.driver) + " " + std::to_string(c.cols) + " x " + std::to_string(c.rows);
    const std::string ext = std::string(c.driver) == "HFA" ? ".img" : ".tif";
    const std::string cached = dir / ("cached" + std::to_string(++serial) + ext);
    const std::string blocks = dir / ("blocks" + std::to_string(serial) + ext);
    const std::vector<unsigned char> cells = CellsFor(c);
    const size_t rowBytes = static_cast<size_t>(c.cols) * 4;

    // The way saves wrote before: 64 rows at a time into the block cache,
    // flushed at each completed row of 256-row tiles.
    GDALDataset* reference = CreateForWriter(c, cached);
    for (int32_t r = 0; r < c.rows; r += 64) {
      const int32_t h = std::min(64, c.rows - r);
      GDALRasterBand* band = reference->GetRasterBand(1);
      ASSERT_EQ(band->RasterIO(GF_Write, 0, r, c.cols, h, const_cast<unsigned char*>(&cells[r * rowBytes]), c.cols, h,
                               c.type, 0, 0, nullptr),
                CE_None);
      if ((r + h) % 256 == 0 || r + h == c.rows) band->FlushCache(false);
    }
    // (As a save does before it closes the file.)
    reference->GetRasterBand(1)->SetStatistics(-100, 400, 12.5, 3);
    GDALClose(reference);

    // The writer, handed rows in steps that match no block (as the engine's
    // bands come), on its thread and, when the system refuses it, on the
    // caller.
    for (const bool refused : {false, true}) {
      std::optional<fixtures::RefusedThreads> noThread;
      if (refused) noThread.emplace(0);
      GDALDataset* ds = CreateForWriter(c, blocks);
      {
        BlockRowWriter writer(ds->GetRasterBand(1), c.type);
        for (int32_t r = 0; r < c.rows; r += 37) writer.Put(r, std::min(c.rows, r + 37), &cells[r * rowBytes]);
        writer.Finish();
      }
      ds->GetRasterBand(1)->SetStatistics(-100, 400, 12.5, 3);
      GDALClose(ds);
      EXPECT_TRUE(FileBytes(cached) == FileBytes(blocks)) << label << (refused ? ", no thread" : "");
    }
  }
}

TEST(BlockRowWriter, AFailedWriteReachesTheCallerAndNothingWaitsForever) {
  fixtures::TempDir dir;
  // One block row's cells, handed again for every block row.
  const std::vector<unsigned char> cells = CellsFor(WriterCase{"GTiff", GDT_Float32, 300, 256});
  const size_t rowBytes = 300 * 4;
  // Read-only: every block the thread writes fails. The failure comes out of
  // Put or Finish when all rows fit in the rows held, out of Put when the
  // rows outnumber them; with no thread, out of the Put that completes a
  // block row.
  for (const auto& [rows, refused] : {std::pair{900, false}, std::pair{20000, false}, std::pair{900, true}}) {
    std::optional<fixtures::RefusedThreads> noThread;
    if (refused) noThread.emplace(0);
    const WriterCase c{"GTiff", GDT_Float32, 300, rows};
    const std::string path = dir / ("r" + std::to_string(rows) + (refused ? "n.tif" : ".tif"));
    GDALClose(CreateForWriter(c, path));
    GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(ds, nullptr);
    try {
      CplCapture quiet;
      BlockRowWriter writer(ds->GetRasterBand(1), c.type);
      for (int32_t r = 0; r < rows; r += 64) writer.Put(r, std::min(rows, r + 64), &cells[(r % 256) * rowBytes]);
      writer.Finish();
      ADD_FAILURE() << "written";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::WriteFailed) << rows;
    }
    GDALClose(ds);
  }
  // Dropped with rows still waiting for the thread.
  const WriterCase c{"GTiff", GDT_Float32, 300, 2000};
  GDALDataset* ds = CreateForWriter(c, dir / "w.tif");
  {
    BlockRowWriter writer(ds->GetRasterBand(1), c.type);
    for (int32_t r = 0; r < 1024; r += 256) writer.Put(r, r + 256, cells.data());
  }
  GDALClose(ds);
}

// A band of 2^31 - 1 columns (a VRT without cells): its count of blocks
// across was computed in 32 bits, a signed overflow, and a block row of it
// is terabytes. It is refused before anything is made for it.
TEST(BlockRowWriter, ABandWiderThanTheEngineHoldsIsRefused) {
  EnsureGdal();
  GDALDataset* vrt = GetGDALDriverManager()->GetDriverByName("VRT")->Create("", 2147483647, 1, 1, GDT_Float32, nullptr);
  ASSERT_NE(vrt, nullptr);
  try {
    BlockRowWriter writer(vrt->GetRasterBand(1), GDT_Float32);
    ADD_FAILURE() << "a writer was made";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, err::EngineInvalid);
    EXPECT_NE(e.description.find("2147483647 columns wide"), std::string::npos) << e.description;
  }
  GDALClose(vrt);
}

}  // namespace
