// Inputs and masks in other spatial references: projected onto the output
// grid (checked against gdalwarp and gdal_rasterize), and the cases that
// cannot be projected.

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace host;
using Ring = std::vector<std::array<double, 2>>;

struct Folder {
  fixtures::TempDir dir;

  // A float raster whose cell k holds k + 0.5 (every nearest pick tells
  // which cell it took); every 11th cell NoData.
  std::shared_ptr<RasterDataset> Raster(const std::string& name, int w, int h, std::array<double, 6> gt, int epsg) {
    fixtures::RasterSpec spec;
    spec.width = w;
    spec.height = h;
    spec.geotransform = gt;
    spec.epsg = epsg;
    std::vector<float> cells(static_cast<size_t>(w) * h);
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = k % 11 == 5 ? -9999.0f : static_cast<float>(k) + 0.5f;
    fixtures::WriteFloatTiff(dir / name, spec, cells);
    return Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()))->OpenRasterDataset(name);
  }
  std::shared_ptr<FeatureClass> Features(const std::string& name) {
    return Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()))->OpenFeatureClass(name);
  }
  void Run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
};

engine::Tile CellsInBands(const std::shared_ptr<Object>& r) {
  auto n = EngineNodeOf(r);
  engine::EvalOptions o;
  o.workers = 3;
  o.stripRows = 4;
  return engine::EvaluateTile(n, 0, n->Grid().rows, o);
}

using enginetest::ErrorOf;

std::string Te(const engine::GridSpec& g) {
  char te[256];
  std::snprintf(te, sizeof te, "-te %.17g %.17g %.17g %.17g -tr %.17g %.17g", g.XMin, g.YMin(), g.XMax(), g.YMax, g.cx,
                g.cy);
  return te;
}

// x, y of a point transformed between two EPSG codes (traditional order).
std::array<double, 2> Transform(std::array<double, 2> p, int from, int to) {
  OGRSpatialReference a, b;
  a.importFromEPSG(from);
  b.importFromEPSG(to);
  a.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  b.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&a, &b));
  ct->Transform(1, &p[0], &p[1]);
  return p;
}

TEST(AnalysisEnvironment, InputsInAnotherReferenceMatchGdalwarpOnTheOutputGrid) {
  Folder f;
  // A geographic raster of 0.0005 degree cells and a UTM raster of 100 m
  // cells lying inside it.
  auto geo = f.Raster("geo.tif", 200, 120, {-111.05, 0.0005, 0, 36.06, 0, -0.0005}, 4326);
  const auto centre = Transform({-111.0, 36.03}, 4326, 26912);
  const double x0 = std::round(centre[0]) - 2000, y0 = std::round(centre[1]) + 1500;
  auto utm = f.Raster("utm.tif", 40, 30, {x0, 100, 0, y0, 0, -100}, 26912);
  const double projectedCell =
      EngineNodeOf(TransformationOperator().ProjectFast(utm, SpatialReferenceFromEpsg(4326), 0))->Grid().cx;
  const struct {
    const char* what;
    int outEpsg;  // 0: the first input's reference
    const char* srs;
  } cases[] = {
      {"the geographic raster projected to the first input's UTM", 0, "EPSG:26912"},
      {"the UTM raster projected to the chosen geographic output", 4326, "EPSG:4326"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RasterMathOperator op;
    if (c.outEpsg) op.SetOutSpatialReference(SpatialReferenceFromEpsg(c.outEpsg));
    const auto diff = op.Minus(utm, geo);
    const engine::GridSpec g = EngineNodeOf(diff)->Grid();
    if (c.outEpsg) {
      // Cell size: the larger of the geographic cell and the UTM cell once
      // projected; extent: the projected UTM raster, inside the other one.
      EXPECT_NE(g.SR.find("WGS 84"), std::string::npos);
      EXPECT_DOUBLE_EQ(g.cx, std::max(0.0005, projectedCell));
    } else {
      EXPECT_TRUE(g.SameCells(EngineNodeOf(utm)->Grid()));
    }
    for (const char* name : {"utm", "geo"})
      f.Run(std::string("gdalwarp -q -overwrite -et 0 -r near -t_srs ") + c.srs + " " + Te(g) +
            " -dstnodata -12345 \"" + (f.dir / name) + ".tif\" \"" + (f.dir / name) + "_ref.tif\"");
    const auto a = fixtures::ReadBand(f.dir / "utm_ref.tif"), b = fixtures::ReadBand(f.dir / "geo_ref.tif");
    const engine::Tile t = CellsInBands(diff);
    ASSERT_EQ(t.values.size(), a.size());
    size_t valid = 0, mismatches = 0;
    for (size_t k = 0; k < a.size(); ++k) {
      const bool refValid = a[k] != -12345 && b[k] != -12345 && a[k] != -9999 && b[k] != -9999;
      valid += refValid;
      mismatches += refValid != (t.valid[k] != 0) || (refValid && t.values[k] != static_cast<float>(a[k] - b[k]));
    }
    EXPECT_GT(valid, a.size() / 2);
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(AnalysisEnvironment, SettingsInAnotherReferenceAreTakenOnceProjected) {
  Folder f;
  auto geo = f.Raster("geo.tif", 200, 120, {-111.05, 0.0005, 0, 36.06, 0, -0.0005}, 4326);
  const auto centre = Transform({-111.0, 36.03}, 4326, 26912);
  auto utm =
      f.Raster("utm.tif", 40, 30, {std::round(centre[0]) - 2000, 100, 0, std::round(centre[1]) + 1500, 0, -100}, 26912);
  const engine::GridSpec projected =
      EngineNodeOf(TransformationOperator().ProjectFast(geo, SpatialReferenceFromEpsg(26912), 0))->Grid();
  const engine::GridSpec own = EngineNodeOf(utm)->Grid();

  // A geographic raster as mask of a UTM operation: NoData where its cells,
  // projected onto the output grid, are NoData or absent.
  RasterMathOperator masked;
  masked.SetMask(geo);
  const engine::Tile t = CellsInBands(masked.Float(utm));
  f.Run("gdalwarp -q -et 0 -r near -t_srs EPSG:26912 " + Te(own) + " -dstnodata -12345 \"" + (f.dir / "geo.tif") +
        "\" \"" + (f.dir / "mask.tif") + "\"");
  const auto mask = fixtures::ReadBand(f.dir / "mask.tif");
  const engine::Tile source = CellsInBands(utm);
  size_t mismatches = 0, dropped = 0;
  for (size_t k = 0; k < mask.size(); ++k) {
    const bool expected = source.valid[k] && mask[k] != -12345 && mask[k] != -9999;
    dropped += source.valid[k] && !expected;
    mismatches += expected != (t.valid[k] != 0);
  }
  EXPECT_GT(dropped, 50u);
  EXPECT_EQ(mismatches, 0u);

  // Cell size and extent given by the geographic raster: in metres, as it
  // lies once projected.
  RasterMathOperator sized;
  sized.SetCellSize(env_option::AsGiven, Variant(std::shared_ptr<Object>(geo)));
  sized.SetExtent(env_option::AsGiven, Variant(std::shared_ptr<Object>(geo)));
  const engine::GridSpec g = EngineNodeOf(sized.Float(utm))->Grid();
  EXPECT_DOUBLE_EQ(g.cx, projected.cx);
  EXPECT_DOUBLE_EQ(g.XMin, projected.XMin);
  EXPECT_DOUBLE_EQ(g.YMax, projected.YMax);
  EXPECT_EQ(g.cols, projected.cols);
}

TEST(AnalysisEnvironment, ReferencesThatCannotBeJoinedAreRefused) {
  Folder f;
  auto utm = f.Raster("utm.tif", 4, 4, {500000, 30, 0, 4000000, 0, -30}, 26912);
  auto bare = f.Raster("bare.tif", 4, 4, {500000, 30, 0, 4000000, 0, -30}, 0);
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(utm, bare); }), err::ProjectionImpossible);
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(bare, utm); }), err::ProjectionImpossible);
  RasterMathOperator chosen;
  chosen.SetOutSpatialReference(SpatialReferenceFromEpsg(26912));
  EXPECT_EQ(ErrorOf([&] { chosen.Float(bare); }), err::ProjectionImpossible);
  // Two rasters without a reference are simply combined.
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(bare, bare); }), 0);
}

TEST(AnalysisEnvironment, FeatureMaskMatchesGdalRasterizeCellCentres) {
  Folder f;
  // Tall enough for the polygons to be burnt in several blocks of rows.
  auto a = f.Raster("a.tif", 40, 150, {500000, 5, 0, 4000150, 0, -5}, 26912);
  const std::vector<std::vector<Ring>> polygons = {
      {{{500003, 4000003}, {500071, 4000010}, {500064, 4000057}, {500011, 4000049}, {500003, 4000003}}},
      {{{500040, 4000030}, {500097, 4000025}, {500090, 4000090}, {500040, 4000030}}},  // overlaps the first
      {{{500105, 4000060}, {500190, 4000060}, {500190, 4000140}, {500105, 4000140}, {500105, 4000060}},
       {{500122, 4000077}, {500172, 4000077}, {500172, 4000121}, {500122, 4000121}, {500122, 4000077}}},  // a hole
      {{{500013, 3999457}, {500180, 3999610}, {500120, 3999897}, {500013, 3999457}}},  // rows 50 to 138
  };
  fixtures::WritePolygonShapefile(f.dir / "utm.shp", polygons, {{"ID", fixtures::FieldSpec::Integer}},
                                  {{1}, {2}, {3}, {4}});
  // The same kind of shapes stored in geographic coordinates.
  std::vector<std::vector<Ring>> geographic = polygons;
  for (auto& polygon : geographic)
    for (auto& ring : polygon)
      for (auto& p : ring) p = Transform({p[0] + 11.3, p[1] + 7.9}, 26912, 4326);
  fixtures::WritePolygonShapefile(f.dir / "geo.shp", geographic, {{"ID", fixtures::FieldSpec::Integer}},
                                  {{1}, {2}, {3}, {4}}, 4326);
  f.Run("ogr2ogr -t_srs EPSG:26912 \"" + (f.dir / "geo_utm.shp") + "\" \"" + (f.dir / "geo.shp") + "\"");
  const engine::Tile source = CellsInBands(a);
  const engine::GridSpec g = EngineNodeOf(a)->Grid();
  // Both masks live at once on the same grid, and the first one applied
  // twice: masks of other polygons never share burnt cells, two of the same
  // polygons give what one gives.
  RasterMathOperator utm, geo;
  utm.SetMask(f.Features("utm"));
  geo.SetMask(f.Features("geo"));
  const std::map<std::string, std::shared_ptr<host::Raster>> masked = {{"utm", utm.Float(utm.Float(a))},
                                                                       {"geo", geo.Float(a)}};
  for (const char* name : {"utm", "geo"}) {
    SCOPED_TRACE(name);
    const engine::Tile t = CellsInBands(masked.at(name));
    const std::string shapes = f.dir / (std::string(name) == "geo" ? "geo_utm.shp" : "utm.shp");
    f.Run("gdal_rasterize -q -burn 1 -init 0 -ot Byte " + Te(g) + " \"" + shapes + "\" \"" + (f.dir / name) +
          "_mask.tif\"");
    const auto inside = fixtures::ReadBand(f.dir / name + "_mask.tif");
    ASSERT_EQ(inside.size(), t.values.size());
    size_t kept = 0, mismatches = 0;
    for (size_t k = 0; k < inside.size(); ++k) {
      const bool expected = inside[k] == 1 && source.valid[k];
      kept += expected;
      mismatches += expected != (t.valid[k] != 0) || (expected && t.values[k] != source.values[k]);
    }
    EXPECT_GT(kept, 100u);
    EXPECT_EQ(mismatches, 0u);
    // The hole's centre and a cell outside every polygon.
    EXPECT_FALSE(t.valid[t.Index(29, 9)]);
    EXPECT_FALSE(t.valid[t.Index(39, 29)]);
  }
}

TEST(AnalysisEnvironment, OnlyPolygonClassesServeAsMasks) {
  Folder f;
  fixtures::WritePointShapefile(f.dir / "pt.shp", {{500010, 4000010}}, {{"ID", fixtures::FieldSpec::Integer}}, {{1}});
  {
    GDALAllRegister();
    GDALDatasetUniquePtr ds(GetGDALDriverManager()
                                ->GetDriverByName("ESRI Shapefile")
                                ->Create((f.dir / "ln.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("ln", nullptr, wkbLineString, nullptr);
    OGRFeature feature(layer->GetLayerDefn());
    OGRLineString line;
    line.addPoint(500000, 4000000);
    line.addPoint(500050, 4000040);
    feature.SetGeometry(&line);
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  }
  for (const char* name : {"pt", "ln"}) {
    RasterMathOperator op;
    EXPECT_EQ(ErrorOf([&] { op.SetMask(f.Features(name)); }), err::InvalidArgument) << name;
    EXPECT_EQ(op.Mask(), nullptr) << name;
  }
}

}  // namespace
