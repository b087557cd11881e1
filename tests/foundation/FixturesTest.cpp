/*
 * Writes small raster, shapefile and dBASE fixtures to a temporary folder and reads them back,
 * through GDAL itself and, for the raster values, through the fixture reader. A fault in a writer
 * then shows up here rather than as a puzzling failure in a test that uses its data.
 */
#include <gtest/gtest.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <filesystem>

#include "tests/fixtures/Fixtures.h"

// The fixtures are what every data test stands on: check that what they write
// is what GDAL reads back, grid included.
TEST(Fixtures, FloatTiffRoundTripKeepsValuesGridAndNoData) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  // In GDAL's order these are x origin, cell width, row rotation, y origin, column rotation and
  // cell height. The unequal sizes 30 and -20 would expose a swap, and the negative height means
  // that rows run southwards.
  spec.geotransform = {500000, 30, 0, 4100000, 0, -20};
  const std::vector<float> values{1.5f, 2, -9999, 4, 5.25f, 6};
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, values);
  const auto back = fixtures::ReadBand(dir / "dem.tif");
  // Stops here on a wrong size, so the loop cannot index past the end.
  ASSERT_EQ(back.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(back[i], values[i]);

  auto* ds = static_cast<GDALDataset*>(GDALOpen((dir / "dem.tif").c_str(), GA_ReadOnly));
  ASSERT_NE(ds, nullptr);
  double gt[6];
  ds->GetGeoTransform(gt);
  EXPECT_EQ(gt[1], 30);
  EXPECT_EQ(gt[5], -20);
  int has = 0;
  EXPECT_EQ(ds->GetRasterBand(1)->GetNoDataValue(&has), -9999);
  EXPECT_TRUE(has);
  GDALClose(ds);
}

TEST(Fixtures, VectorWritersProduceReadableFiles) {
  fixtures::TempDir dir;
  fixtures::WritePolygonShapefile(dir / "poly.shp",
                                  {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}},
                                  {{"Zone", fixtures::FieldSpec::Integer}}, {{7}});
  fixtures::WriteDbf(dir / "table.dbf", {{"Name", fixtures::FieldSpec::String}, {"V", fixtures::FieldSpec::Real}},
                     {{std::string("a"), 1.25}, {std::monostate{}, 2.5}});
  auto* ds = static_cast<GDALDataset*>(GDALOpenEx((dir / "poly.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  ASSERT_NE(ds, nullptr);
  OGRLayer* layer = ds->GetLayer(0);
  EXPECT_EQ(layer->GetFeatureCount(), 1);
  auto feature = std::unique_ptr<OGRFeature>(layer->GetNextFeature());
  EXPECT_EQ(feature->GetFieldAsInteger("Zone"), 7);
  // The second ring is a hole: 10 by 10 less 2 by 2 leaves 96.
  EXPECT_NEAR(feature->GetGeometryRef()->toPolygon()->get_Area(), 96.0, 1e-9);
  GDALClose(ds);
  auto* table = static_cast<GDALDataset*>(GDALOpenEx((dir / "table.dbf").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetLayer(0)->GetFeatureCount(), 2);
  GDALClose(table);
}
