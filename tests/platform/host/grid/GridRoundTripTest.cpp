// Grids written by the writer, read back by GDAL's AIG driver: values, NoData,
// georeferencing, spatial reference, statistics and the file layout.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>

#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/grid/GridTestSupport.h"

namespace {

using gridtest::Cells;
using host::grid::CellType;
using host::grid::GridSpec;

// Writes grids of many shapes and checks them at two levels: the bytes of the files, and what
// GDAL's AIG driver reads from them. Each entry of kCases supplies a cell function that MakeCells
// turns into values and a validity mask. The parameterised test writes those cells as doubles,
// writes them again as rows of the grid's own type and expects identical files, then runs
// CheckTileFiles before opening the grid with GDAL. A last test runs the gdalinfo tool on a grid
// in a separate process.
std::string EsriWkt(int epsg) {
  OGRSpatialReference srs;
  srs.importFromEPSG(epsg);
  // GDAL allocates this string and the caller frees it with CPLFree, so the text is copied first.
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
  srs.exportToWkt(&wkt, options);
  std::string text = wkt;
  CPLFree(wkt);
  return text;
}

// A missing file gives an empty vector, which the callers' size checks then report.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does not check bounds, so callers assert the file's size first. Each byte is widened to unsigned
// before the shift, which keeps a high byte of 0x80 or more out of the sign bit. The bytes 00 00
// 27 0A give 9994.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t offset) {
  return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
         bytes[offset + 3];
}

struct RoundTripCase {
  const char* label;
  CellType type;
  int32_t cols;
  int32_t rows;
  double cellWidth;
  double cellHeight;
  int epsg;  // 0: no spatial reference
  // The value of cell (col, row); NaN marks NoData.
  std::function<double(int32_t, int32_t)> cell;
  // A small limit forces several tile files without needing a huge grid; tileNames must then list
  // every data file expected.
  int32_t maxBlocksPerTile = host::grid::kMaxBlocksPerTile;
  std::vector<std::string> tileNames = {"w001001"};
  // GDAL's own statistics drop valid cells within float precision of the
  // NoData sentinel; such cases compare only the cells and sta.adf.
  bool gdalStatisticsComparable = true;
};

Cells MakeCells(const RoundTripCase& c) {
  // Rows run from the top, the order in which WriteGrid hands them to the writer.
  Cells cells;
  for (int32_t r = 0; r < c.rows; ++r) {
    for (int32_t col = 0; col < c.cols; ++col) {
      const double v = c.cell(col, r);
      cells.values.push_back(std::isnan(v) ? 12345.0 : v);  // an invalid cell's value must be ignored
      cells.valid.push_back(std::isnan(v) ? 0 : 1);
    }
  }
  return cells;
}

// The byte-level rules GDAL depends on, for every tile file pair.
void CheckTileFiles(const std::string& dir, const RoundTripCase& c) {
  EXPECT_EQ(ReadFile(dir + "/hdr.adf").size(), 308u);
  EXPECT_EQ(ReadFile(dir + "/dblbnd.adf").size(), 32u);
  EXPECT_EQ(ReadFile(dir + "/sta.adf").size(), 32u);
  size_t tiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    // Counts data files only: w001001.adf has 11 characters, its index w001001x.adf has 12.
    if (name.size() == 11 && (name[0] == 'w' || name[0] == 'z')) ++tiles;
  }
  EXPECT_EQ(tiles, c.tileNames.size());
  for (const std::string& base : c.tileNames) {
    SCOPED_TRACE(base);
    const auto data = ReadFile(dir + "/" + base + ".adf");
    const auto index = ReadFile(dir + "/" + base + "x.adf");
    ASSERT_GT(data.size(), 100u);
    ASSERT_GT(index.size(), 100u);
    for (const auto* file : {&data, &index}) {
      EXPECT_EQ(BigEndian32(*file, 0), 9994u);
      EXPECT_EQ((*file)[4], 0xFF);
      EXPECT_EQ((*file)[5], 0xFF);
      // The header stores the file's length in 16-bit words, hence the doubling.
      EXPECT_EQ(BigEndian32(*file, 24) * 2, file->size());
    }
    ASSERT_EQ((index.size() - 100) % 8, 0u);
    // After the 100-byte header the index holds 8-byte entries: a block's offset and its size,
    // both in 16-bit words.
    for (size_t e = 100; e < index.size(); e += 8) {
      const size_t offset = 2 * size_t{BigEndian32(index, e)};
      const uint32_t words = BigEndian32(index, e + 4);
      // Each block starts with a two-byte copy of its size, so a block of 3 words takes 2 + 6 = 8
      // bytes. The bound is asserted before the bytes at that offset are read.
      ASSERT_LE(offset + 2 + 2 * words, data.size());
      EXPECT_EQ((uint32_t{data[offset]} << 8) | data[offset + 1], words);
      // GDAL does not read an empty float block as NoData.
      if (c.type == CellType::Float32) {
        EXPECT_NE(words, 0u);
      }
    }
  }
}

class GridRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GridRoundTrip, GdalReadsBackExactlyWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  fixtures::TempDir dir;
  GridSpec spec;
  spec.folder = dir.path();
  spec.name = "grid_1";
  spec.cols = c.cols;
  spec.rows = c.rows;
  spec.xMin = 500010.5;
  spec.yMin = 4100020.25;
  spec.cellWidth = c.cellWidth;
  spec.cellHeight = c.cellHeight;
  spec.cellType = c.type;
  spec.esriWkt = c.epsg ? EsriWkt(c.epsg) : "";
  spec.maxBlocksPerTile = c.maxBlocksPerTile;
  const Cells cells = MakeCells(c);
  const auto stats = gridtest::WriteGrid(spec, cells);

  // The same cells as the grid stores them, in rows of its own cell type:
  // the same files, byte for byte.
  {
    // A second folder lets both grids carry the same name, so the files can be compared one to
    // one.
    fixtures::TempDir typedDir;
    GridSpec typedSpec = spec;
    typedSpec.folder = typedDir.path();
    host::grid::GridWriter writer(typedSpec);
    const size_t cols = static_cast<size_t>(c.cols);
    std::vector<float> floats(cols);
    std::vector<int32_t> ints(cols);
    for (int32_t r = 0; r < c.rows; ++r) {
      for (size_t k = 0; k < cols; ++k) {
        const size_t i = static_cast<size_t>(r) * cols + k;
        // Typed rows carry no mask: NaN marks NoData in a float row and kIntNoData in an integer
        // row.
        floats[k] = cells.valid[i] ? static_cast<float>(cells.values[i]) : NAN;
        ints[k] = cells.valid[i] ? static_cast<int32_t>(cells.values[i]) : host::grid::kIntNoData;
      }
      if (c.type == CellType::Float32)
        writer.WriteRow(std::span<const float>(floats));
      else
        writer.WriteRow(std::span<const int32_t>(ints));
    }
    const auto typedStats = writer.Finish();
    EXPECT_EQ(typedStats.validCount, stats.validCount);
    EXPECT_EQ(typedStats.mean, stats.mean);
    EXPECT_EQ(typedStats.standardDeviation, stats.standardDeviation);
    const auto names = gridtest::Entries(dir / "grid_1");
    EXPECT_EQ(gridtest::Entries(typedDir / "grid_1"), names);
    for (const std::string& name : names)
      EXPECT_EQ(ReadFile(typedDir / ("grid_1/" + name)), ReadFile(dir / ("grid_1/" + name))) << name;
  }

  const std::string path = dir / "grid_1";
  // Nothing but the grid directory may remain, so a leftover staging directory fails here.
  EXPECT_EQ(gridtest::Entries(dir.path()), std::vector<std::string>{"grid_1"});
  EXPECT_TRUE(host::grid::IsGridDirectory(path));
  CheckTileFiles(path, c);

  gridtest::ConfigOption noPam("GDAL_PAM_ENABLED", "NO");
  // Installed before the dataset is opened, so warnings from opening count as well as those from
  // reading.
  gridtest::GdalMessages messages;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(ds);
  EXPECT_STREQ(ds->GetDriver()->GetDescription(), "AIG");
  ASSERT_EQ(ds->GetRasterXSize(), c.cols);
  ASSERT_EQ(ds->GetRasterYSize(), c.rows);
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  // The origin is the top left corner while the spec gives the lower left, so the height of all
  // rows is added. For 300 rows of 20 the top is 4100020.25 + 6000 = 4106020.25, and the row step
  // is negative.
  const double expected[6] = {spec.xMin, c.cellWidth, 0, spec.yMin + c.rows * c.cellHeight, 0, -c.cellHeight};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gt[i], expected[i]) << "geotransform " << i;

  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (c.epsg) {
    ASSERT_NE(srs, nullptr);
    OGRSpatialReference want;
    want.importFromEPSG(c.epsg);
    EXPECT_TRUE(srs->IsSame(&want));
  } else {
    EXPECT_EQ(srs, nullptr);
  }

  GDALRasterBand* band = ds->GetRasterBand(1);
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  ASSERT_TRUE(hasNoData);
  std::vector<double> got(static_cast<size_t>(c.cols) * c.rows);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, c.cols, c.rows, got.data(), c.cols, c.rows, GDT_Float64, 0, 0, nullptr),
            CE_None);
  size_t noDataCells = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (!cells.valid[i]) {
      ++noDataCells;
      EXPECT_EQ(got[i], noData) << "cell " << i;
    } else if (c.type == CellType::Float32) {
      // Comparing bits tells -0.0 from 0.0, which == would not. The written double is narrowed
      // first, since a value such as 0.1 is stored as the nearest float.
      EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(got[i])),
                std::bit_cast<uint32_t>(static_cast<float>(cells.values[i])))
          << "cell " << i;
    } else {
      EXPECT_EQ(got[i], cells.values[i]) << "cell " << i;
    }
  }
  size_t reportedNoData = 0;
  // Catches a valid cell that reads back as NoData; the loop above cannot show that for a value
  // equal to the marker.
  for (double v : got) reportedNoData += v == noData;
  EXPECT_EQ(reportedNoData, noDataCells);
  EXPECT_EQ(stats.validCount, static_cast<int64_t>(got.size() - noDataCells));

  // sta.adf gives GDAL its minimum and maximum; GDAL's own pass must agree
  // with them and with the writer's mean and standard deviation.
  if (stats.validCount > 0) {
    int ok = 0;
    EXPECT_EQ(band->GetMinimum(&ok), stats.minimum);
    EXPECT_EQ(band->GetMaximum(&ok), stats.maximum);
  }
  if (stats.validCount > 0 && c.gdalStatisticsComparable) {
    double min = 0, max = 0, mean = 0, std = 0;
    ASSERT_EQ(band->ComputeStatistics(false, &min, &max, &mean, &std, nullptr, nullptr), CE_None);
    EXPECT_EQ(min, stats.minimum);
    EXPECT_EQ(max, stats.maximum);
    // The tolerance is relative for large means and never drops below 1e-9 for small ones: a mean
    // of 1e6 may differ by 1e-3.
    EXPECT_NEAR(mean, stats.mean, 1e-9 * std::max(1.0, std::fabs(mean)));
    EXPECT_NEAR(std, stats.standardDeviation, 1e-6 * std::max(1.0, std));
  }
  EXPECT_EQ(messages.messages(), std::vector<std::string>{});
}

double Nd() { return std::nan(""); }

// Blocks are 256 columns by 4 rows, and several shapes end just past a block edge. In
// IntSeveralTileFiles, 300 columns need two blocks and 27 rows need seven block rows, so two
// blocks per tile give seven files.
const RoundTripCase kCases[] = {
    {"FloatOddSizeNonSquareProjected", CellType::Float32, 7, 300, 30, 20, 26912,
     [](int32_t c, int32_t r) { return (c * 7 + r) % 11 == 0 ? Nd() : 1000.0 + c * 0.1 - r * 3.7e-3; }},
    {"FloatOneCell", CellType::Float32, 1, 1, 10, 10, 0, [](int32_t, int32_t) { return -0.0625; }},
    // Rows 4-7 form an all-NoData block row; NoData also sits on the block edges.
    {"FloatNoDataBlocksAndEdges", CellType::Float32, 513, 9, 2.5, 5, 32633,
     [](int32_t c, int32_t r) {
       if (r >= 4 && r < 8) return Nd();
       // Columns 255 and 256 lie on either side of a block edge, and column 512 is alone in the
       // third block.
       if (c == 255 || c == 256 || c == 512 || r == 8) return Nd();
       return std::sin(c * 0.01 + r) * 1e6;
     }},
    {"FloatExtremes",
     CellType::Float32,
     5,
     2,
     1,
     1,
     0,
     [](int32_t c, int32_t r) {
       // 16777217 is 2^24 + 1, which a float cannot hold exactly; it is stored rounded and still
       // accepted. The second value lies just above the NoData marker -FLT_MAX and must stay
       // valid.
       const double v[] = {FLT_MAX, -FLT_MAX * 0.999999, FLT_MIN, -0.0, 1e-40, 3.0, 0.1, -7, Nd(), 16777217.0};
       return v[r * 5 + c];
     },
     host::grid::kMaxBlocksPerTile,
     {"w001001"},
     false},
    {"IntByteRange", CellType::Int32, 300, 9, 10, 10, 26912,
     [](int32_t c, int32_t r) { return (c + r) % 13 == 0 ? Nd() : static_cast<double>((c * r) % 255); }},
    {"IntInt16RangeNegative", CellType::Int32, 17, 23, 1, 2, 4326,
     [](int32_t c, int32_t r) { return c == r ? Nd() : static_cast<double>(c * 1000 - r * 1200); }},
    {"IntInt32Range",
     CellType::Int32,
     3,
     3,
     5,
     5,
     0,
     [](int32_t c, int32_t r) {
       // The first and third values are the direct neighbours of the NoData marker -2147483647 and
       // must both survive as data.
       const double v[] = {-2147483648.0, 2147483647.0, -2147483646.0, 0, Nd(), 70000, -1, 1, -70000};
       return v[r * 3 + c];
     },
     host::grid::kMaxBlocksPerTile,
     {"w001001"},
     false},
    {"IntAllNoData", CellType::Int32, 5, 5, 1, 1, 0, [](int32_t, int32_t) { return Nd(); }},
    {"FloatAllNoData", CellType::Float32, 5, 5, 1, 1, 0, [](int32_t, int32_t) { return Nd(); }},
    // Two blocks per tile: one block row per tile file, seven tile files.
    {"IntSeveralTileFiles",
     CellType::Int32,
     300,
     27,
     1,
     1,
     26912,
     [](int32_t c, int32_t r) { return c == 299 ? Nd() : static_cast<double>(r * 100000 + c); },
     2,
     {"w001001", "w001000", "z001001", "z001002", "z001003", "z001004", "z001005"}},
    {"FloatSeveralTileFiles",
     CellType::Float32,
     10,
     9,
     1,
     1,
     0,
     [](int32_t c, int32_t r) { return r * 0.5 + c; },
     1,
     {"w001001", "w001000", "z001001"}},
};

// The labels become test names, so they must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, GridRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The command-line tool the issue names: it must open the grid, compute
// statistics and report nothing wrong.
TEST(GridTools, GdalinfoStatsSucceedsWithoutWarnings) {
  fixtures::TempDir dir;
  GridSpec spec;
  spec.folder = dir.path();
  spec.name = "Slopes";
  spec.cols = 261;
  spec.rows = 7;
  spec.xMin = 100;
  spec.yMin = 200;
  spec.cellWidth = 3;
  spec.cellHeight = 4;
  spec.cellType = CellType::Float32;
  spec.esriWkt = EsriWkt(26912);
  Cells cells;
  // Every fifth cell, starting with the first, is NoData. Steps of 0.25 are exact in a float.
  for (int i = 0; i < spec.cols * spec.rows; ++i) {
    cells.values.push_back(i * 0.25);
    cells.valid.push_back(i % 5 != 0);
  }
  gridtest::WriteGrid(spec, cells);

  // The option goes in through the environment because a thread-local setting does not reach a
  // child process. Merging stderr into the pipe brings warnings into the output searched below.
  const std::string command = "GDAL_PAM_ENABLED=NO gdalinfo -stats '" + (dir / "Slopes") + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The pipe is read to its end first, so the tool is not cut off while writing. A status of 0
  // means it exited normally with code 0.
  EXPECT_EQ(::pclose(pipe), 0) << output;
  EXPECT_NE(output.find("Driver: AIG/Arc/Info Binary Grid"), std::string::npos) << output;
  EXPECT_NE(output.find("Size is 261, 7"), std::string::npos) << output;
  EXPECT_NE(output.find("STATISTICS_MEAN"), std::string::npos) << output;
  EXPECT_NE(output.find("NoData Value=-3.4028235e+38"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
}

}  // namespace
