// A run reads the raster it opened from start to end. A file renamed over
// it meanwhile (a new DEM put where the map's one was) fails the engine's
// next read, naming the change, instead of mixing the cells of two files: a
// standardized TPI took the mean and standard deviation of the old DEM's
// TPI in one pass and standardized the new DEM's in the next. Writing into
// the same file is no replacement.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/engine/Evaluate.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// The sum of the valid cells of the node, in one evaluation.
double Sum(const std::shared_ptr<const engine::Node>& node) {
  double sum = 0;
  engine::Evaluate(node, 0, node->Grid().rows, [&](const engine::Tile& strip) {
    for (size_t k = 0; k < strip.values.size(); ++k)
      if (strip.valid[k]) sum += strip.values[k];
  });
  return sum;
}

void WriteDem(const std::string& path, float base) {
  fixtures::RasterSpec spec;
  spec.width = 40;
  spec.height = 30;
  std::vector<float> cells(static_cast<size_t>(spec.width) * spec.height);
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = base + static_cast<float>(k % 17);
  fixtures::WriteFloatTiff(path, spec, cells);
}

TEST(ReplacedSource, AFileRenamedOverTheOneOpenedFailsTheNextReadNamingIt) {
  fixtures::TempDir dir;
  const std::string path = dir / "dem.tif";
  struct Case {
    const char* what;
    bool readFirst;  // a pass over the cells before the file is replaced
  };
  for (const Case c : {Case{"between two passes", true}, Case{"before the first pass", false}}) {
    SCOPED_TRACE(c.what);
    WriteDem(path, 1000);
    WriteDem(dir / "new.tif", 2000);
    auto dataset = OpenRasterFile(nullptr, "dem.tif", path);
    std::shared_ptr<const engine::Node> node;
    if (c.readFirst) {
      node = dataset->EngineNode(0);
      EXPECT_GT(Sum(node), 0);
    }
    ASSERT_EQ(std::rename((dir / "new.tif").c_str(), path.c_str()), 0);
    try {
      if (!node) node = dataset->EngineNode(0);
      Sum(node);
      ADD_FAILURE() << "the replaced file was read";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::CannotOpen);
      EXPECT_NE(e.description.find("\"" + path + "\" was replaced"), std::string::npos) << e.description;
    }
  }
}

TEST(ReplacedSource, ACellWrittenIntoTheSameFileIsReadAsItIsNow) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const std::string path = dir / "dem.tif";
  WriteDem(path, 1000);
  auto dataset = OpenRasterFile(nullptr, "dem.tif", path);
  auto node = dataset->EngineNode(0);
  const double before = Sum(node);
  {
    auto* file = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_Update));
    ASSERT_NE(file, nullptr);
    float cell = 5000;
    ASSERT_EQ(file->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 1, 1, &cell, 1, 1, GDT_Float32, 0, 0), CE_None);
    GDALClose(file);
  }
  EXPECT_DOUBLE_EQ(Sum(node), before - 1000 + 5000);
}

}  // namespace
