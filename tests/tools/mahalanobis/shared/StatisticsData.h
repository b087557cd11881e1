#pragma once
// A small landscape for the statistics tool's tests: rasters, a three-band
// raster, a category raster with an attribute table, polygons and points,
// in NAD83 / UTM 12N and, for some, in WGS 84, with their values known.

#include <ogr_spatialref.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/table/Field.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel::statistics_data {

// The UTM grid of the rasters: 8 columns, 6 rows of 30 by 10 m.
constexpr int kCols = 8;
constexpr int kRows = 6;
constexpr double kX0 = 500000;
constexpr double kY0 = 4000060;
constexpr double kCellX = 30;
constexpr double kCellY = 10;

inline fixtures::RasterSpec UtmSpec(int bands = 1) {
  fixtures::RasterSpec spec;
  spec.width = kCols;
  spec.height = kRows;
  spec.geotransform = {kX0, kCellX, 0, kY0, 0, -kCellY};
  spec.bands = bands;
  return spec;
}

// Raster "a": 100 + the cell's index, a few NoData cells.
inline float AValue(int col, int row) { return static_cast<float>(100 + row * kCols + col + 0.25 * col * col); }
inline bool ANoData(int col, int row) { return col == 5 && row == 0; }  // under point 8
// Band k (0-based) of "multi": a smooth surface of its own.
inline float MultiValue(int band, int col, int row) {
  return static_cast<float>(1000 * (band + 1) + 3.5 * col - 2 * row * row + band * col * row);
}

// The category raster's cells: 1 to 4 in blocks; its table names them with
// two spellings of "Forest" and a name with an apostrophe.
inline int32_t Category(int col, int row) { return col < 4 ? (row < 3 ? 1 : 2) : (row < 3 ? 3 : 4); }
inline const std::vector<CategoryRow>& CategoryTable() {
  static const std::vector<CategoryRow> rows = {
      {1, "Forest", 2.5}, {2, "forest", 1.0}, {3, "Water", 2.5}, {4, "O'Hara", 0.25}};
  return rows;
}

// The points, in UTM; each lies inside a cell of the grid, not on a border.
inline const std::vector<std::array<double, 2>>& Points() {
  static const std::vector<std::array<double, 2>> points = {
      {500012, 4000052}, {500047, 4000041}, {500101, 4000033}, {500133, 4000018}, {500166, 4000025},
      {500195, 4000007}, {500222, 4000044}, {500071, 4000012}, {500153, 4000056}, {500118, 4000003}};
  return points;
}

// Polygons over the grid: the west and the east half with their CLAY.
inline std::vector<std::vector<std::vector<std::array<double, 2>>>> SoilPolygons() {
  return {{{{kX0, kY0}, {kX0 + 120, kY0}, {kX0 + 120, kY0 - 60}, {kX0, kY0 - 60}, {kX0, kY0}}},
          {{{kX0 + 120, kY0}, {kX0 + 240, kY0}, {kX0 + 240, kY0 - 60}, {kX0 + 120, kY0 - 60}, {kX0 + 120, kY0}}}};
}
constexpr double kClayWest = 10.5;
constexpr double kClayEast = 20.25;

// UTM 12N to WGS 84 longitude, latitude.
inline std::array<double, 2> ToGeographic(const std::array<double, 2>& utm) {
  OGRSpatialReference from, to;
  from.importFromEPSG(26912);
  to.importFromEPSG(4326);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  auto* transform = OGRCreateCoordinateTransformation(&from, &to);
  double x = utm[0], y = utm[1];
  transform->Transform(1, &x, &y);
  OGRCoordinateTransformation::DestroyCT(transform);
  return {x, y};
}

// Writes a.tif, multi.tif, geo.tif (WGS 84), land.tif (categories),
// soils.shp, soils_geo.shp (WGS 84), points.shp and points_geo.shp (WGS 84)
// into the folder and returns the layer arguments of `quarnel-host new`.
inline std::vector<std::string> WriteLandscape(const fixtures::TempDir& dir) {
  std::vector<float> a, multi(3 * kCols * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) a.push_back(ANoData(c, r) ? -9999.0f : AValue(c, r));
  for (int b = 0; b < 3; ++b)
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) multi[(b * kRows + r) * kCols + c] = MultiValue(b, c, r);
  fixtures::WriteFloatTiff(dir / "a.tif", UtmSpec(), a);
  fixtures::WriteFloatTiff(dir / "multi.tif", UtmSpec(3), multi);

  fixtures::RasterSpec geo;
  geo.width = 30;
  geo.height = 12;
  geo.epsg = 4326;
  const auto corner = ToGeographic({kX0 - 30, kY0 + 30});
  geo.geotransform = {corner[0], 0.0001, 0, corner[1], 0, -0.0001};
  std::vector<float> geoValues;
  for (int r = 0; r < geo.height; ++r)
    for (int c = 0; c < geo.width; ++c) geoValues.push_back(static_cast<float>(50 + 2 * c + r));
  fixtures::WriteFloatTiff(dir / "geo.tif", geo, geoValues);

  std::vector<int32_t> categories;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) categories.push_back(Category(c, r));
  fixtures::RasterSpec land = UtmSpec();
  land.nodata = std::nullopt;
  WriteCategoryRaster(dir / "land.tif", land, categories, CategoryTable());

  const std::vector<fixtures::FieldSpec> soilFields = {{"ID", fixtures::FieldSpec::Integer},
                                                       {"CLAY", fixtures::FieldSpec::Real}};
  const std::vector<std::vector<fixtures::FieldValue>> soilRows = {{1, kClayWest}, {2, kClayEast}};
  fixtures::WritePolygonShapefile(dir / "soils.shp", SoilPolygons(), soilFields, soilRows);
  auto geographic = SoilPolygons();
  for (auto& polygon : geographic)
    for (auto& ring : polygon)
      for (auto& p : ring) p = ToGeographic(p);
  fixtures::WritePolygonShapefile(dir / "soils_geo.shp", geographic, soilFields, soilRows, 4326);

  std::vector<std::vector<fixtures::FieldValue>> pointRows;
  std::vector<std::array<double, 2>> geoPoints;
  for (size_t i = 0; i < Points().size(); ++i) {
    pointRows.push_back({static_cast<int>(i + 1)});
    geoPoints.push_back(ToGeographic(Points()[i]));
  }
  fixtures::WritePointShapefile(dir / "points.shp", Points(), {{"PID", fixtures::FieldSpec::Integer}}, pointRows);
  fixtures::WritePointShapefile(dir / "points_geo.shp", geoPoints, {{"PID", fixtures::FieldSpec::Integer}}, pointRows,
                                4326);
  return {"--raster",   dir / "a.tif",      "--raster",   dir / "multi.tif",     "--raster",   dir / "geo.tif",
          "--raster",   dir / "land.tif",   "--features", dir / "soils.shp",     "--features", dir / "soils_geo.shp",
          "--features", dir / "points.shp", "--features", dir / "points_geo.shp"};
}

// A session on the landscape, with the variables as the variables step
// records them.
class LandscapeSession : public MahalSession {
 protected:
  // a, band 2 of multi and, when asked, soils.CLAY.
  MahalVariableList LandscapeVariables(bool withPolygon) {
    MahalVariableList variables;
    auto a = std::make_shared<MahalVariableRecord>();
    a->Kind = kRasterVariable;
    a->Dataset = Named<host::RasterLayer>("a")->Raster();
    a->DisplayName = "a";
    variables.push_back(a);
    auto band = std::make_shared<MahalVariableRecord>();
    band->Kind = kRasterVariable;
    band->Dataset = Named<host::RasterLayer>("multi")->Raster()->Item(1);
    band->DisplayName = "multi -- [Band 2]";
    variables.push_back(band);
    if (withPolygon) {
      auto soils = std::make_shared<MahalVariableRecord>();
      soils->Kind = kPolygonVariable;
      auto layer = Named<host::FeatureLayer>("soils");
      soils->Dataset = layer;
      soils->DisplayName = "soils";
      soils->FieldIndex = layer->FeatureClass()->FindField("CLAY");
      soils->Field = layer->FeatureClass()->Fields()->Field(soils->FieldIndex);
      variables.push_back(soils);
    }
    return variables;
  }
};

}  // namespace quarnel::statistics_data
