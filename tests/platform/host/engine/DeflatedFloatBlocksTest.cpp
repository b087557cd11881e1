// The blocks of a deflated float GeoTIFF decoded here must be GDAL's, bit for
// bit: every float pattern (NaNs with payloads, infinities, subnormals, -0),
// edge tiles, the short strip at a raster's foot, a band of several; and any
// layout or block it does not know is left to GDAL.

#include "platform/host/engine/DeflatedFloatBlocks.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace deflated_float_blocks_test {

using namespace host::engine;
using enginetest::EvalAll;

constexpr int32_t kCols = 77, kRows = 45;

// Every kind of float bit pattern, at random.
std::vector<float> AnyFloats(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> cells(static_cast<size_t>(kCols) * kRows);
  const uint32_t special[] = {0x7FC00001u, 0xFF800000u, 0x7F800000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0};
  for (size_t k = 0; k < cells.size(); ++k) {
    const uint32_t bits = k % 11 == 0 ? special[k / 11 % 7] : static_cast<uint32_t>(random());
    // (and a terrain's smooth values, whose predicted bytes are mostly small)
    cells[k] = k % 3 == 0 ? 1500.25f + static_cast<float>(k % kCols) * 0.125f : std::bit_cast<float>(bits);
  }
  return cells;
}

// A GeoTIFF of `bands` bands of those cells made with the creation options;
// with `rowsWritten` < kRows only the top rows are written (the blocks below
// stay sparse where the options allow it).
std::string Write(const std::string& path, const std::vector<std::string>& options, int bands = 1,
                  int32_t rowsWritten = kRows) {
  GDALAllRegister();
  std::vector<const char*> o;
  for (const auto& s : options) o.push_back(s.c_str());
  o.push_back(nullptr);
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kCols, kRows, bands, GDT_Float32,
                               const_cast<char**>(o.data()));
  EXPECT_NE(ds, nullptr) << path;
  for (int b = 1; b <= bands; ++b) {
    std::vector<float> cells = AnyFloats(static_cast<uint32_t>(b));
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, 0, kCols, rowsWritten, cells.data(), kCols,
                           rowsWritten, GDT_Float32, 0, 0),
              CE_None);
  }
  GDALClose(ds);
  return path;
}

std::vector<uint32_t> Bits(const float* cells, size_t n) {
  std::vector<uint32_t> bits(n);
  std::memcpy(bits.data(), cells, n * sizeof(float));
  return bits;
}

TEST(DeflatedFloatBlocks, EveryBlockIsTheOneGdalDecodes) {
  fixtures::TempDir dir;
  const std::vector<std::string> tiles = {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=16", "COMPRESS=DEFLATE"};
  const auto with = [](std::vector<std::string> o, std::initializer_list<std::string> more) {
    o.insert(o.end(), more);
    return o;
  };
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    int bands;
    int32_t band;
    bool decoded;  // the decoder takes the band
    int32_t rowsWritten = kRows;
  } cases[] = {
      {"tiles, floating-point predictor", with(tiles, {"PREDICTOR=3"}), 1, 0, true},
      {"tiles, no predictor, deflate level 12", with(tiles, {"ZLEVEL=12"}), 1, 0, true},
      {"strips of 7 rows (the last one of 3)", {"BLOCKYSIZE=7", "COMPRESS=DEFLATE", "PREDICTOR=3"}, 1, 0, true},
      {"second band of band-interleaved tiles", with(tiles, {"PREDICTOR=3", "INTERLEAVE=BAND"}), 2, 1, true},
      {"sparse tiles below the first row of them", with(tiles, {"PREDICTOR=3", "SPARSE_OK=TRUE"}), 1, 0, true, 16},
      {"pixel-interleaved bands", with(tiles, {"PREDICTOR=3", "INTERLEAVE=PIXEL"}), 2, 0, false},
      {"LZW", {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=16", "COMPRESS=LZW", "PREDICTOR=3"}, 1, 0, false},
      {"big-endian file", with(tiles, {"PREDICTOR=3", "ENDIANNESS=BIG"}), 1, 0, false},
      {"uncompressed", {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=16"}, 1, 0, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(dir / ("f" + std::to_string(++serial) + ".tif"), c.options, c.bands, c.rowsWritten);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    const auto decoder = DeflatedFloatBlocks::For(ds, c.band, path);
    EXPECT_EQ(decoder != nullptr, c.decoded);
    GDALRasterBandH band = GDALGetRasterBand(ds, c.band + 1);
    int bw = 0, bh = 0;
    GDALGetBlockSize(band, &bw, &bh);
    std::vector<float> gdal(static_cast<size_t>(bw) * bh);
    size_t decoded = 0, blocks = 0;
    for (int32_t by = 0; decoder && by * bh < kRows; ++by) {
      for (int32_t bx = 0; bx * bw < kCols; ++bx, ++blocks) {
        const int32_t rows = std::min(bh, kRows - by * bh), width = std::min(bw, kCols - bx * bw);
        std::vector<float> ours(static_cast<size_t>(rows) * kCols, 0.5f);
        if (!decoder->Decode(band, bx, by, rows, width, ours.data(), kCols)) continue;
        ++decoded;
        ASSERT_EQ(GDALReadBlock(band, bx, by, gdal.data()), CE_None);
        for (int32_t r = 0; r < rows; ++r) {
          ASSERT_EQ(Bits(&ours[static_cast<size_t>(r) * kCols], static_cast<size_t>(width)),
                    Bits(&gdal[static_cast<size_t>(r) * bw], static_cast<size_t>(width)))
              << "block " << bx << ", " << by << " row " << r;
          // (nothing beyond the block's own columns is written)
          if (width < kCols) {
            EXPECT_EQ(ours[static_cast<size_t>(r) * kCols + width], 0.5f);
          }
        }
      }
    }
    // A sparse block has no bytes to decode: GDAL fills it.
    if (decoder) {
      EXPECT_EQ(decoded, c.rowsWritten < kRows ? static_cast<size_t>((kCols + bw - 1) / bw) : blocks);
    }
    GDALClose(ds);

    // Read by the engine, strips and halos cutting the blocks: the cells a
    // read of an uncompressed copy in one-row strips gives.
    const std::string plain = dir / ("plain" + std::to_string(serial) + ".tif");
    const char* copy[] = {"BLOCKYSIZE=1", nullptr};
    GDALDatasetH source = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALClose(GDALCreateCopy(GDALGetDriverByName("GTiff"), plain.c_str(), source, FALSE, const_cast<char**>(copy),
                             nullptr, nullptr));
    GDALClose(source);
    const Tile expected = EvalAll(MakeFileSource(plain, c.band), 1);
    for (const auto& [workers, stripRows] : {std::pair{1, 0}, std::pair{3, 5}}) {
      const Tile t = EvalAll(MakeFileSource(path, c.band), workers, stripRows);
      EXPECT_EQ(t.valid, expected.valid) << workers << " workers";
      EXPECT_EQ(t.values, expected.values) << workers << " workers";
    }
  }
}

// Files whose tags GDAL cannot be asked to write, patched after it wrote
// them: the older Deflate code with the floating-point predictor, whose
// predictor GDAL's metadata does not name, is decoded with it; a Predictor
// of 0 (which GDAL refuses) or a FillOrder of 2 is left to GDAL. Either way
// every cell read is the one GDAL reads, or the read fails as GDAL's does.
TEST(DeflatedFloatBlocks, TheFilesOwnTagsSayHowItsBlocksAreStored) {
  fixtures::TempDir dir;
  const std::vector<std::string> tiles = {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=16", "COMPRESS=DEFLATE",
                                          "PREDICTOR=3"};
  constexpr uint16_t kCompression = 259, kPhotometric = 262, kFillOrder = 266, kPredictor = 317;
  const struct Case {
    const char* name;
    uint16_t tag, newTag, value;
    bool decoded;
    bool gdalReads;
  } cases[] = {
      {"Compression 32946, Predictor 3", kCompression, kCompression, 32946, true, true},
      {"Predictor 0", kPredictor, kPredictor, 0, false, false},
      {"Predictor 2 on floats", kPredictor, kPredictor, 2, false, true},
      {"FillOrder 2 (libtiff reverses the bits of each byte before inflating)", kPhotometric, kFillOrder, 2, false,
       false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(dir / ("p" + std::to_string(++serial) + ".tif"), tiles);
    fixtures::PatchTiffTag(path, c.tag, c.newTag, c.value);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    const auto decoder = DeflatedFloatBlocks::For(ds, 0, path);
    EXPECT_EQ(decoder != nullptr, c.decoded);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    std::vector<float> gdal(static_cast<size_t>(kCols) * kRows);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool read =
        GDALRasterIO(band, GF_Read, 0, 0, kCols, kRows, gdal.data(), kCols, kRows, GDT_Float32, 0, 0) == CE_None;
    CPLPopErrorHandler();
    EXPECT_EQ(read, c.gdalReads);
    if (decoder) {
      for (int32_t by = 0; by * 16 < kRows; ++by)
        for (int32_t bx = 0; bx * 32 < kCols; ++bx) {
          const int32_t rows = std::min(16, kRows - by * 16), width = std::min(32, kCols - bx * 32);
          std::vector<float> ours(static_cast<size_t>(rows) * kCols);
          ASSERT_TRUE(decoder->Decode(band, bx, by, rows, width, ours.data(), kCols));
          for (int32_t r = 0; r < rows; ++r)
            ASSERT_EQ(Bits(&ours[static_cast<size_t>(r) * kCols], static_cast<size_t>(width)),
                      Bits(&gdal[(static_cast<size_t>(by) * 16 + r) * kCols + bx * 32], static_cast<size_t>(width)))
                << "block " << bx << ", " << by << " row " << r;
        }
    }
    GDALClose(ds);
    // The engine's read of the file: GDAL's cells, or GDAL's refusal.
    if (c.gdalReads) {
      const Tile t = EvalAll(MakeFileSource(path, 0), 3, 5);
      for (size_t k = 0; k < gdal.size(); ++k) {
        if (std::isnan(gdal[k])) continue;
        ASSERT_TRUE(t.valid[k]) << k;
        ASSERT_EQ(t.values[k], gdal[k]) << k;
      }
    } else {
      EXPECT_ANY_THROW(EvalAll(MakeFileSource(path, 0), 1));
    }
  }
}

// The fuzz target's seeds, the files it once found at fault among them (a
// band whose block holds the literal/length symbol 287 in a fixed-code
// block, which zlib and so GDAL refuse, and a lenient inflater decoded):
// each block decoded here is one GDAL reads alone, cell for cell.
TEST(DeflatedFloatBlocks, NoBlockOfTheFuzzSeedsIsDecodedUnlessGdalReadsItSo) {
  GDALAllRegister();
  const std::string folder = std::string(QUARNEL_SOURCE_DIR) + "/fuzz/seeds/deflate/";
  int decoded = 0;
  for (const char* name : {"bands_separate.tif", "bigtiff_pred3.tif", "strips_plain.tif", "tiles_pred3.tif",
                           "tiles_pred3_code32946.tif", "static_block_symbol_287.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + name;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    for (int32_t b = 0; b < GDALGetRasterCount(ds); ++b) {
      const auto decoder = DeflatedFloatBlocks::For(ds, b, path);
      if (!decoder) continue;
      int bw = 0, bh = 0;
      GDALGetBlockSize(GDALGetRasterBand(ds, b + 1), &bw, &bh);
      const int cols = GDALGetRasterXSize(ds), rows = GDALGetRasterYSize(ds);
      for (int by = 0; by * bh < rows; ++by)
        for (int bx = 0; bx * bw < cols; ++bx) {
          const int h = std::min(bh, rows - by * bh), w = std::min(bw, cols - bx * bw);
          std::vector<float> ours(static_cast<size_t>(h) * w);
          if (!decoder->Decode(GDALGetRasterBand(ds, b + 1), bx, by, h, w, ours.data(), static_cast<size_t>(w)))
            continue;
          ++decoded;
          // GDAL's read of this block alone, from a dataset of its own.
          GDALDatasetH alone = GDALOpen(path.c_str(), GA_ReadOnly);
          std::vector<float> gdal(static_cast<size_t>(bw) * bh);
          CPLPushErrorHandler(CPLQuietErrorHandler);
          const bool read = GDALReadBlock(GDALGetRasterBand(alone, b + 1), bx, by, gdal.data()) == CE_None;
          CPLPopErrorHandler();
          GDALClose(alone);
          ASSERT_TRUE(read) << "band " << b << " block " << bx << ", " << by << " decoded here, refused by GDAL";
          for (int r = 0; r < h; ++r)
            ASSERT_EQ(Bits(&ours[static_cast<size_t>(r) * w], static_cast<size_t>(w)),
                      Bits(&gdal[static_cast<size_t>(r) * bw], static_cast<size_t>(w)))
                << "band " << b << " block " << bx << ", " << by << " row " << r;
        }
    }
    GDALClose(ds);
  }
  EXPECT_GT(decoded, 20);
}

// The predictor undone against the definition, over rows whose byte count
// does not fill whole vectors and rows of one cell.
TEST(DeflatedFloatBlocks, ThePredictorIsUndoneByItsDefinition) {
  std::mt19937 random(7);
  for (const int32_t n : {1, 3, 4, 5, 17, 256, 1001}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes(4 * static_cast<size_t>(n));
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> summed = bytes;
    for (size_t i = 1; i < summed.size(); ++i) summed[i] = static_cast<uint8_t>(summed[i] + summed[i - 1]);
    std::vector<uint32_t> expected(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
      for (int32_t plane = 0; plane < 4; ++plane)
        expected[static_cast<size_t>(k)] =
            expected[static_cast<size_t>(k)] << 8 | summed[static_cast<size_t>(plane) * n + k];
    std::vector<float> cells(static_cast<size_t>(n) + 1, 0.5f);
    const int32_t width = n > 3 ? n - 2 : n;
    UndoFloatPredictor(bytes.data(), n, width, cells.data());
    EXPECT_EQ(Bits(cells.data(), static_cast<size_t>(width)),
              std::vector<uint32_t>(expected.begin(), expected.begin() + width));
    EXPECT_EQ(cells[static_cast<size_t>(width)], 0.5f);
  }
}

}  // namespace deflated_float_blocks_test
