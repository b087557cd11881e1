// Evaluation in strips: row order, shared nodes computed once per window,
// errors raised in workers, and file sources with their NoData rules.

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "platform/host/Error.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Focal.h"
#include "platform/host/engine/FocalShape.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RefusedThreads.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Counts its evaluations; fails on request.
class CountingNode final : public Node {
 public:
  CountingNode(GridSpec g, int32_t failAtRow = -1) : Node(g, pixel::Float32, kFloatNoData, 0, {}), failAt_(failAtRow) {}
  const char* Kind() const override { return "Test"; }
  void Compute(EvalContext&, int32_t r0, int32_t r1, Tile& out) const override {
    ++computed;
    if (failAt_ >= r0 && failAt_ < r1) throw host::Error(20004, "Test", "broken row");
    out.Resize(r0, r1, Grid().cols);
    for (int32_t r = r0; r < r1; ++r)
      for (int32_t c = 0; c < Grid().cols; ++c)
        out.values[out.Index(c, r)] = r * 1000 + c, out.valid[out.Index(c, r)] = 1;
  }
  mutable std::atomic<int> computed{0};

 private:
  int32_t failAt_;
};

TEST(Evaluate, StripsArriveInRowOrderAndSharedNodesAreComputedOncePerStrip) {
  auto leaf = std::make_shared<CountingNode>(MakeGrid(50, 1000));
  // leaf used three times: (leaf + leaf) * leaf
  const NodePtr n = MakeBinary(BinaryOp::Times, MakeBinary(BinaryOp::Plus, leaf, leaf), leaf);
  for (int32_t workers : {1, 6}) {
    leaf->computed = 0;
    int32_t next = 0;
    EvalOptions o;
    o.workers = workers;
    o.stripRows = 37;
    Evaluate(
        n, 0, 1000,
        [&](const Tile& strip) {
          ASSERT_EQ(strip.r0, next);
          next = strip.r1;
          for (int32_t r = strip.r0; r < strip.r1; ++r) {
            const double v = r * 1000.0 + 7;
            ASSERT_EQ(strip.values[strip.Index(7, r)], static_cast<float>(2 * v * v));
          }
        },
        o);
    EXPECT_EQ(next, 1000);
    EXPECT_EQ(leaf->computed, (1000 + 36) / 37) << workers << " workers";
  }
}

TEST(Evaluate, ANodeUnderAFocalAndBesideItIsComputedOncePerStrip) {
  // leaf - focal mean of leaf (a TPI): the leaf is computed once per strip
  // over the rows the focal needs, and the result is that of two separate
  // leaves of the same cells.
  const std::vector<RowRun> runs = {{-3, -1, 1}, {0, -2, 2}, {2, 0, 1}};
  auto shared = std::make_shared<CountingNode>(MakeGrid(50, 1000));
  const NodePtr tpi = MakeBinary(BinaryOp::Minus, shared, MakeFocal(shared, FocalStatistic::Mean, runs, true));
  const NodePtr apart =
      MakeBinary(BinaryOp::Minus, std::make_shared<CountingNode>(MakeGrid(50, 1000)),
                 MakeFocal(std::make_shared<CountingNode>(MakeGrid(50, 1000)), FocalStatistic::Mean, runs, true));
  const Tile expected = EvalAll(apart, 1, 1000);
  EvalAll(tpi, 1, 1000);  // the focal's first evaluation also reads the leaf for its shift
  for (auto [workers, stripRows] : {std::pair{1, 37}, std::pair{6, 64}, std::pair{3, 1000}}) {
    shared->computed = 0;
    const Tile t = EvalAll(tpi, workers, stripRows);
    EXPECT_EQ(t.values, expected.values) << workers << " workers, strips of " << stripRows;
    EXPECT_EQ(t.valid, expected.valid);
    EXPECT_EQ(shared->computed, (1000 + stripRows - 1) / stripRows);
  }
}

TEST(Evaluate, ErrorsInWorkersAndSinksReachTheCaller) {
  auto leaf = std::make_shared<CountingNode>(MakeGrid(10, 500), 333);
  for (int32_t workers : {1, 4}) {
    EvalOptions o;
    o.workers = workers;
    try {
      Evaluate(
          leaf, 0, 500, [](const Tile&) {}, o);
      ADD_FAILURE();
    } catch (const host::Error& e) {
      EXPECT_EQ(e.description, "broken row");
    }
    int strips = 0;
    EXPECT_THROW(Evaluate(
                     MemoryFloat(MakeGrid(2, 400), std::vector<double>(800, 1.0)), 0, 400,
                     [&](const Tile&) {
                       if (++strips == 2) throw std::runtime_error("sink full");
                     },
                     o),
                 std::runtime_error);
  }
}

// Threads the system refuses: the threads it gave compute the strips, and
// with none the caller computes and sinks each itself; in every case the
// strips come in row order with the cells of one worker, and an error still
// reaches the caller.
TEST(Evaluate, RefusedThreadsLeaveTheStripsOfOneWorker) {
  const std::vector<RowRun> runs = {{-3, -1, 1}, {0, -2, 2}, {2, 0, 1}};
  auto leaf = std::make_shared<CountingNode>(MakeGrid(50, 1000));
  const NodePtr tpi = MakeBinary(BinaryOp::Minus, leaf, MakeFocal(leaf, FocalStatistic::Mean, runs, true));
  const Tile expected = EvalAll(tpi, 1, 37);
  for (const int32_t allowed : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(allowed) + " threads given");
    fixtures::RefusedThreads starter(allowed);
    EvalOptions o;
    o.workers = 6;
    o.stripRows = 37;
    Tile t;
    t.Resize(0, 1000, 50);
    int32_t next = 0;
    Evaluate(
        tpi, 0, 1000,
        [&](const Tile& strip) {
          ASSERT_EQ(strip.r0, next);
          next = strip.r1;
          std::copy(strip.values.begin(), strip.values.end(), t.values.begin() + t.Index(0, strip.r0));
          std::copy(strip.valid.begin(), strip.valid.end(), t.valid.begin() + t.Index(0, strip.r0));
        },
        o);
    EXPECT_EQ(next, 1000);
    EXPECT_EQ(t.values, expected.values);
    EXPECT_EQ(t.valid, expected.valid);
    EXPECT_EQ(starter.Started(), allowed);
    EXPECT_EQ(starter.Refused(), 1);

    auto broken = std::make_shared<CountingNode>(MakeGrid(10, 500), 333);
    try {
      Evaluate(
          broken, 0, 500, [](const Tile&) {}, o);
      ADD_FAILURE();
    } catch (const host::Error& e) {
      EXPECT_EQ(e.description, "broken row");
    }
  }
}

// A TPI (a DEM less its focal mean) over a DEM of 256-row deflated tiles:
// the strips get lower as the raster gets wider, and all workers run within
// the budget at 65536 columns, for a circle of 10 and of 25 cells.
TEST(Evaluate, AWideRasterKeepsEveryWorker) {
  GDALAllRegister();
  fixtures::TempDir dir;
  for (int32_t cols : {4096, 65536}) {
    const std::string path = dir / ("wide" + std::to_string(cols) + ".tif");
    {
      GDALDriverH gtiff = GDALGetDriverByName("GTiff");
      const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "SPARSE_OK=TRUE", nullptr};
      GDALDatasetH ds = GDALCreate(gtiff, path.c_str(), cols, 4096, 1, GDT_Float32, const_cast<char**>(options));
      ASSERT_NE(ds, nullptr);
      double gt[6] = {0, 30, 0, 0, 0, -30};
      GDALSetGeoTransform(ds, gt);
      GDALClose(ds);
    }
    for (double radius : {10.0, 25.0}) {
      const NodePtr dem = MakeFileSource(path, 0);
      const NodePtr mean =
          MakeFocal(dem, FocalStatistic::Mean, Runs(Shape{ShapeKind::Circle, radius * 30}, 30, 30), true);
      const NodePtr tpi = MakeBinary(BinaryOp::Minus, dem, mean);
      const EvalSizes sizes = PlannedSizes(tpi, 4096, 8);
      EXPECT_EQ(sizes.workers, 8) << cols << " r" << radius;
      EXPECT_GE(sizes.stripRows, cols == 4096 ? 64 : 8) << cols << " r" << radius;
    }
  }
}

// A TPI's mean writes the difference into the TPI's own tile, so the plan
// counts neither the mean's tile nor the DEM's rows: its strips are higher
// than those of a difference whose mean is read again (and so made).
TEST(Evaluate, AFusedDifferenceIsPlannedWithoutTheTilesItDoesNotMake) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const std::string path = dir / "wide.tif";
  {
    const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 16384, 4096, 1, GDT_Float32,
                                 const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    GDALClose(ds);
  }
  const NodePtr dem = MakeFileSource(path, 0);
  const auto runs = Runs(Shape{ShapeKind::Circle, 25.0}, 1, 1);
  const NodePtr mean = MakeFocal(dem, FocalStatistic::Mean, runs, true);
  const NodePtr tpi = MakeBinary(BinaryOp::Minus, dem, mean);
  const NodePtr meanReadTwice = MakeBinary(BinaryOp::Plus, MakeBinary(BinaryOp::Minus, dem, mean), mean);
  const EvalSizes fused = PlannedSizes(tpi, 4096, 8), made = PlannedSizes(meanReadTwice, 4096, 8);
  EXPECT_EQ(fused.workers, 8);
  EXPECT_GT(fused.stripRows, made.stripRows + made.stripRows / 2);
}

TEST(FileSource, ReadsGridAndNoDataThroughGdal) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -20};
  spec.nodata = -9999.0;
  fixtures::WriteFloatTiff(dir / "f.tif", spec, {1.5f, -9999.0f, NAN, 4.0f, 5.0f, 6.0f});
  const NodePtr f = MakeFileSource(dir / "f.tif", 0);
  EXPECT_EQ(f->Grid().XMin, 500000);
  EXPECT_EQ(f->Grid().YMax, 4000000);
  EXPECT_EQ(f->Grid().cx, 30);
  EXPECT_EQ(f->Grid().cy, 20);
  EXPECT_EQ(f->Grid().cols, 3);
  EXPECT_NE(f->Grid().SR.find("UTM zone 12N"), std::string::npos);
  EXPECT_EQ(f->PixelType(), pixel::Float32);
  EXPECT_EQ(SourcePath(f), dir / "f.tif");
  const Tile t = EvalAll(f, 2, 1);
  EXPECT_EQ(Plain(t.valid), (std::vector<uint8_t>{1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(t.values[0], 1.5);
  EXPECT_EQ(t.values[2], -9999.0);

  spec.nodata.reset();
  fixtures::WriteIntTiff(dir / "i.tif", spec, {1, 2, 3, 4, 5, -9999});
  const NodePtr i = MakeFileSource(dir / "i.tif", 0);
  EXPECT_EQ(i->PixelType(), pixel::Int32);
  EXPECT_EQ(i->NoData(), kIntNoData);
  EXPECT_EQ(Plain(EvalAll(i).valid), std::vector<uint8_t>(6, 1));

  const struct {
    std::string path;
    int32_t band;
    int32_t number;
  } bad[] = {{dir / "missing.tif", 0, 20003}, {dir / "i.tif", 1, 9}, {dir / "i.tif", -1, 9}};
  for (const auto& b : bad) {
    try {
      MakeFileSource(b.path, b.band);
      ADD_FAILURE() << b.path;
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, b.number) << b.path;
    }
  }
}

TEST(FileSource, StripsThatCutTheBlocksOfACompressedFileGetTheFilesCells) {
  // Strips of 37 rows, and the halos of a focal, cut the 16-row tiles of a
  // deflated file: the cells are those of the same file in one-row strips,
  // whatever the strip height and the number of workers; floats and integers
  // (kept as floats and as doubles), with NoData and NaN cells.
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 45;
  spec.height = 130;
  spec.nodata = -9999.0;
  std::vector<float> floats(static_cast<size_t>(spec.width) * spec.height);
  std::vector<int32_t> ints(floats.size());
  for (size_t k = 0; k < floats.size(); ++k) {
    floats[k] = k % 13 == 0 ? -9999.0f : k % 17 == 0 ? NAN : static_cast<float>(k) * 0.25f + 1000.0f;
    ints[k] = k % 13 == 0 ? -9999 : static_cast<int32_t>(k) * 3 - 5000;
  }
  fixtures::WriteFloatTiff(dir / "f.tif", spec, floats);
  fixtures::WriteIntTiff(dir / "i.tif", spec, ints);
  const std::vector<RowRun> runs = {{-5, -2, 2}, {0, -3, 3}, {4, -1, 1}};
  for (const std::string name : {"f", "i"}) {
    SCOPED_TRACE(name);
    for (const auto& [file, options] :
         {std::pair{"_tiles.tif", "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 -co COMPRESS=DEFLATE"},
          std::pair{"_rows.tif", "-co BLOCKYSIZE=1"}}) {
      const std::string cmd =
          "gdal_translate -q " + std::string(options) + " '" + (dir / name) + ".tif' '" + (dir / name) + file + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    const NodePtr tiles = MakeFileSource(dir / name + "_tiles.tif", 0),
                  rows = MakeFileSource(dir / name + "_rows.tif", 0);
    const auto tpi = [&](const NodePtr& src) {
      return MakeBinary(BinaryOp::Minus, src, MakeFocal(src, FocalStatistic::Mean, runs, true));
    };
    const Tile cells = EvalAll(rows, 1), tpiCells = EvalAll(tpi(rows), 1);
    for (auto [workers, stripRows] : {std::pair{1, 0}, std::pair{6, 37}, std::pair{3, 5}}) {
      const Tile t = EvalAll(tiles, workers, stripRows), u = EvalAll(tpi(tiles), workers, stripRows);
      EXPECT_EQ(t.values, cells.values) << workers << " workers, strips of " << stripRows;
      EXPECT_EQ(t.valid, cells.valid);
      EXPECT_EQ(u.values, tpiCells.values);
      EXPECT_EQ(u.valid, tpiCells.valid);
    }
    size_t valid = 0, expected = 0;
    for (size_t k = 0; k < cells.valid.size(); ++k) {
      valid += cells.valid[k];
      expected += k % 13 != 0 && (name == "i" || k % 17 != 0);
    }
    EXPECT_EQ(valid, expected);
  }
}

TEST(FileSource, FocalOnAFileIsTheSameSerialAndParallel) {
  const std::string dem = std::string(QUARNEL_SOURCE_DIR) + "/data/sample_dem.tif";
  const NodePtr src = MakeFileSource(dem, 0);
  const NodePtr f = MakeFocal(src, FocalStatistic::Mean,
                              Runs({ShapeKind::Annulus, 40.0, 160.0}, src->Grid().cx, src->Grid().cy), false);
  const Tile a = EvalAll(f, 1), b = EvalAll(f, 8, 13);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.valid, b.valid);
}

}  // namespace
