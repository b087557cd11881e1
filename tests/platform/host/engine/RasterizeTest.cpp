// Features to raster against gdal_rasterize, evaluated in small tiles.

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdlib>

#include "platform/host/engine/Rasterize.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Checks burned polygons against the raster that gdal_rasterize makes of the same shapefile, and
// burned points against a hand-written mask. ReadFeatures turns each feature of the first layer
// into an object ID, little-endian WKB and the value of one field. The WKB is copied into the
// result, so it outlives the dataset closed on return. Null is flagged separately because
// GetFieldAsDouble gives 0 for a null field, which would look like a real value.
std::vector<BurnFeature> ReadFeatures(const std::string& path, const char* field) {
  std::vector<BurnFeature> out;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& f : *layer) {
    BurnFeature b;
    b.oid = f->GetFID();
    const OGRGeometry* g = f->GetGeometryRef();
    b.wkb.resize(g->WkbSize());
    g->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(b.wkb.data()));
    b.null = !f->IsFieldSetAndNotNull(f->GetFieldIndex(field));
    b.value = f->GetFieldAsDouble(field);
    out.push_back(std::move(b));
  }
  return out;
}

TEST(Rasterize, PolygonsMatchGdalRasterizeWithTheHighestObjectIdOnTop) {
  GDALAllRegister();
  fixtures::TempDir dir;
  using Ring = std::vector<std::array<double, 2>>;
  const std::vector<std::vector<Ring>> polygons = {
      {{{1003, 4903}, {1071, 4910}, {1064, 4957}, {1011, 4949}, {1003, 4903}}},
      {{{1040, 4930}, {1097, 4925}, {1090, 4990}, {1040, 4930}}},  // overlaps the first
      {{{1005, 4960}, {1030, 4960}, {1030, 4985}, {1005, 4985}, {1005, 4960}},
       {{1012, 4967}, {1022, 4967}, {1022, 4977}, {1012, 4977}, {1012, 4967}}},  // with a hole
  };
  fixtures::WritePolygonShapefile(dir / "p.shp", polygons, {{"VAL", fixtures::FieldSpec::Integer}}, {{7}, {11}, {3}});
  GridSpec g = MakeGrid(20, 19, 5, 5);
  g.XMin = 1000;
  g.YMax = 4995;
  // The extent must describe the same cells as g: 1000 + 20 * 5 = 1100 and 4995 - 19 * 5 = 4900.
  // Cells no polygon reaches keep -1, which is none of the burned values 7, 11 and 3, so -1 can
  // stand for NoData below.
  const std::string cmd =
      "gdal_rasterize -q -a VAL -ot Float64 -a_nodata -1 -init -1 -tr 5 5 -te 1000 4900 1100 4995 \"" +
      (dir / "p.shp") + "\" \"" + (dir / "ref.tif") + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<double> ref = fixtures::ReadBand(dir / "ref.tif");
  const Tile t = EvalAll(MakeRasterize(g, ReadFeatures(dir / "p.shp", "VAL"), pixel::Int32), 3, 4);
  ASSERT_EQ(ref.size(), t.values.size());
  int covered = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    EXPECT_EQ(t.valid[k] != 0, ref[k] != -1) << k;
    if (ref[k] != -1) {
      EXPECT_EQ(t.values[k], ref[k]) << k;
      ++covered;
    }
  }
  // Two empty rasters would agree in every cell, so a minimum of burned cells is required.
  EXPECT_GT(covered, 50);
  EXPECT_EQ(t.values[t.Index(18, 12)], 11.0);  // inside both: the later feature wins
}

TEST(Rasterize, PointsBurnTheirCellAndNullValuesAreNoData) {
  fixtures::TempDir dir;
  fixtures::WritePointShapefile(dir / "pt.shp", {{1001, 4999}, {1009.9, 4990.1}, {1025, 4975}},
                                {{"V", fixtures::FieldSpec::Real}}, {{2.5}, {std::monostate{}}, {-1.25}});
  const GridSpec g = MakeGrid(4, 4, 10, 10);
  const Tile t = EvalAll(MakeRasterize(g, ReadFeatures(dir / "pt.shp", "V"), pixel::Float32));
  // The first two points fall in cell 0, and the later one is null, so it must clear the 2.5
  // burned before it. The third lands in column 2, row 2, which is index 2 * 4 + 2 = 10.
  EXPECT_EQ(Plain(t.valid), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.values[10], -1.25);
}

}  // namespace
