// Rasters to features: region polygons against gdal_polygonize (4-connected),
// valid rings, the streaming of regions, cell-centre points, and the output
// workspaces and refusals.

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Polygonize.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace host;

// Checks that rasters become region polygons and cell-centre points with the right shapes, codes,
// ids and order. Small grids, written out by hand or drawn from a fixed seed, are saved to a
// temporary folder, converted and read back. For polygons, Summarise reduces a layer to a count
// and an area per value, and ExpectSameRegions compares that with the summary of what
// gdal_polygonize makes of the same file. One test drives the engine's Polygonizer directly, row
// by row, to see when regions are released.
constexpr int32_t N = -9999;  // NoData in the fixtures

// A summary does not depend on the order of the features or on the vertex where a ring starts, so
// the output of two different programs can be compared.
struct PerValue {
  // Counts features; a multipolygon counts once, however many parts it has.
  int count = 0;
  double area = 0;
};

// The C call takes any geometry type, so polygons and multipolygons need no separate treatment.
// Its handle is not const, hence the cast, but measuring changes nothing.
double AreaOf(const OGRGeometry* g) { return OGR_G_Area(OGRGeometry::ToHandle(const_cast<OGRGeometry*>(g))); }

// Polygon count and summed area per value of a polygon layer; every
// geometry must be valid, and the polygons must not overlap.
std::map<int, PerValue> Summarise(OGRLayer* layer, const char* field, bool checkRings) {
  std::map<int, PerValue> out;
  // Collects the polygons of every value, so that the overlap check below works across values as
  // well as within one.
  OGRMultiPolygon all;
  double total = 0;
  layer->ResetReading();
  for (auto& f : *layer) {
    const OGRGeometry* g = f->GetGeometryRef();
    EXPECT_TRUE(g && g->IsValid()) << "feature " << f->GetFID();
    // EXPECT lets the function go on, so a missing geometry has to be skipped before it is used.
    if (!g) continue;
    // A value seen for the first time starts here with count and area zero.
    auto& v = out[f->GetFieldAsInteger(field)];
    ++v.count;
    v.area += AreaOf(g);
    total += AreaOf(g);
    std::vector<const OGRPolygon*> parts;
    // wkbFlatten drops the Z and M flags, so such variants count as plain polygons too.
    if (wkbFlatten(g->getGeometryType()) == wkbPolygon) parts.push_back(g->toPolygon());
    if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon)
      for (const auto* part : *g->toMultiPolygon()) parts.push_back(part);
    for (const auto* p : parts) {
      all.addGeometry(p);
      // The ring direction is a rule for our own output; the reference layer is read with this
      // check off.
      if (!checkRings) continue;
      EXPECT_TRUE(p->getExteriorRing()->isClockwise()) << "outline of feature " << f->GetFID();
      for (int k = 0; k < p->getNumInteriorRings(); ++k)
        EXPECT_FALSE(p->getInteriorRing(k)->isClockwise()) << "hole of feature " << f->GetFID();
    }
  }
  // Overlapping polygons lose area when merged: two squares of 900 on the same cell sum to 1800
  // but merge to 900. Equal areas therefore mean that no ground is covered twice.
  std::unique_ptr<OGRGeometry> merged(all.UnionCascaded());
  EXPECT_TRUE(merged);
  if (merged) {
    EXPECT_NEAR(AreaOf(merged.get()), total, 1e-9 * total);
  }
  return out;
}

std::map<int, PerValue> GdalPolygonize(const std::string& tif, const std::string& shp) {
  const std::string cmd =
      "/usr/bin/python3 /usr/bin/gdal_polygonize.py -q \"" + tif + "\" -f \"ESRI Shapefile\" \"" + shp + "\" ref DN";
  // ASSERT cannot be used in a function that returns a value. After a failure the open below
  // decides, and an empty map makes the comparison fail on its size.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
  if (!ds) return {};
  // The script was told to store the cell value in DN, where our own layers use GRIDCODE.
  return Summarise(ds->GetLayer(0), "DN", false);
}

// Cells are row-major from the top-left, cols * rows of them.
struct Grid {
  int cols, rows;
  std::vector<int32_t> cells;
};

Grid RandomGrid(int cols, int rows, uint32_t seed) {
  // A fixed seed repeats the grid from run to run. Standard libraries may map the generator's
  // output to different numbers, so the tests compare with the grid itself or with GDAL, not with
  // stored results.
  std::mt19937 rng(seed);
  // Three values make equal neighbours common, so regions grow beyond single cells; one draw in
  // ten turns a cell into NoData.
  std::uniform_int_distribution<int> value(1, 3), nodata(0, 9);
  Grid g{cols, rows, std::vector<int32_t>(static_cast<size_t>(cols) * rows)};
  for (auto& c : g.cells) c = nodata(rng) == 0 ? N : value(rng);
  return g;
}

std::shared_ptr<RasterDataset> WriteGrid(const fixtures::TempDir& dir, const std::string& name, const Grid& g,
                                         double cx, double cy) {
  fixtures::RasterSpec spec;
  spec.width = g.cols;
  spec.height = g.rows;
  // The point tests compute their expected coordinates from this corner, 440000 and 3750000, so
  // both must change together.
  spec.geotransform = {440000, cx, 0, 3750000, 0, -cy};
  fixtures::WriteIntTiff(dir / name, spec, g.cells);
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  return ws->OpenRasterDataset(name);
}

void ExpectSameRegions(const std::map<int, PerValue>& ours, const std::map<int, PerValue>& reference) {
  // Equal sizes, together with the lookup of each reference value below, mean that both maps hold
  // the same values. A failed ASSERT leaves this helper, not the test that called it.
  ASSERT_EQ(ours.size(), reference.size());
  for (const auto& [value, ref] : reference) {
    SCOPED_TRACE("GRIDCODE " + std::to_string(value));
    // Must come before at(), which throws for a missing key.
    ASSERT_TRUE(ours.count(value));
    EXPECT_EQ(ours.at(value).count, ref.count);
    EXPECT_NEAR(ours.at(value).area, ref.area, 1e-9 * ref.area);
  }
}

using enginetest::ErrorOf;

TEST(RasterToPolygons, RegionsMatchGdalPolygonize) {
  // The checkerboard tells the two connection rules apart: joined by edges it has five regions of
  // 5 and four of 6, joined by corners as well it would have one of each. In the grid after it, 0
  // is an ordinary value that forms regions; N alone is left out.
  const struct {
    const char* what;
    Grid grid;
    double cx, cy;
  } cases[] = {
      {"holes, NoData inside a hole, regions along the edges",
       {8, 7, {1, 1, 1, 1, 1, 1, 1, 2,  //
               1, 2, 2, 2, 1, 1, 1, 2,  //
               1, 2, N, 2, 1, 3, 1, 2,  //
               1, 2, 2, 2, 1, 1, 1, 2,  //
               1, 1, 1, 1, 1, 2, 2, 2,  //
               4, 4, 1, N, N, 2, 4, 4,  //
               4, 4, 1, 1, N, 2, 4, 4}},
       30,
       30},
      {"cells touching only diagonally are separate regions",
       {3,
        3,
        {5, 6, 5,  //
         6, 5, 6,  //
         5, 6, 5}},
       30,
       30},
      {"a hole touching the outline at a corner",
       {5, 4, {0, 1, 1, 1, 0,  //
               0, 1, 2, 1, 0,  //
               0, 3, 1, 1, 0,  //
               0, 0, 0, 0, 0}},
       30,
       30},
      {"two holes touching at a corner",
       {4,
        4,
        {1, 1, 1, 1,  //
         1, 2, 1, 1,  //
         1, 1, 2, 1,  //
         1, 1, 1, 1}},
       30,
       30},
      {"non-square cells, many values and NoData", RandomGrid(23, 17, 7), 30, 20},
      {"taller than an evaluation strip", RandomGrid(31, 150, 11), 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    auto raster = WriteGrid(dir, "in.tif", c.grid, c.cx, c.cy);
    auto shapes = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
    RasterConversionOperator op;
    auto fc = op.ToFeatureClass(raster, shapes, "regions.shp", false);
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->ShapeType(), geometry_type::Polygon);
    // Lets go of the feature class before GDAL opens the same shapefile by itself.
    fc.reset();

    GDALDatasetUniquePtr ds(GDALDataset::Open((dir / "regions.shp").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    // Ring directions are checked here, on our output.
    const auto ours = Summarise(ds->GetLayer(0), "GRIDCODE", true);
    ExpectSameRegions(ours, GdalPolygonize(dir / "in.tif", dir / "ref.shp"));
    // Every valid cell is covered once.
    double valid = 0;
    // The comparison adds 1 for each valid cell. The first grid has 56 cells, 4 of them NoData, so
    // the area must be 52 * 900 = 46800.
    for (int32_t v : c.grid.cells) valid += v != N;
    double area = 0;
    for (const auto& [value, s] : ours) area += s.area;
    // Summarise has already ruled out overlaps, so a total equal to that of the valid cells leaves
    // no room for gaps either.
    EXPECT_NEAR(area, valid * c.cx * c.cy, 1e-9 * area);
  }
}

TEST(RasterToPolygons, AnEngineResultIsPolygonizedLikeItsSavedCells) {
  fixtures::TempDir dir;
  auto raster = WriteGrid(dir, "in.tif", RandomGrid(40, 90, 3), 25, 25);
  RasterMathOperator math;
  ConstantRasterMaker constants;
  auto above = math.GreaterThan(raster, constants.MakeConstant(1.0, true));  // lazy 0/1 with NoData
  auto folder = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
  // The script needs a file, so the lazy result is saved for it, while the conversion below is
  // given the unsaved raster.
  above->RasterDataset()->SaveAs("above.tif", folder, "TIFF");

  RasterConversionOperator op;
  auto fc = op.ToFeatureClass(above, folder, "above.shp", true);  // a raster folder takes shapefiles too
  fc.reset();
  GDALDatasetUniquePtr ds(GDALDataset::Open((dir / "above.shp").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(ds);
  const auto ours = Summarise(ds->GetLayer(0), "GRIDCODE", true);
  // The comparison yields 0 and 1; NoData cells do not form a third value.
  EXPECT_EQ(ours.size(), 2u);
  ExpectSameRegions(ours, GdalPolygonize(dir / "above.tif", dir / "ref.shp"));
}

TEST(RasterToPolygons, OutputsInEveryFeatureWorkspaceWithIdsCodesAndTheRastersReference) {
  fixtures::TempDir dir;
  // Joined by edges this makes three regions: 7 with 3 cells, 8 with 3 and 9 with 4. The two
  // NoData cells belong to none.
  const Grid g{4,
               3,
               {7, 7, 8, N,  //
                7, 8, 8, 9,  //
                N, 9, 9, 9}};
  auto raster = WriteGrid(dir, "in.tif", g, 30, 30);
  auto gdb = FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr)->Open();
  auto memory = InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open();
  const struct {
    const char* what;
    std::shared_ptr<Workspace> ws;
    const char* name;
  } outputs[] = {{"shapefile", ShapefileWorkspaceFactory().OpenFromFile(dir.path()), "regions.shp"},
                 {"file geodatabase", gdb, "regions"},
                 {"in memory", memory, "regions"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    RasterConversionOperator op;
    auto fc = op.ToFeatureClass(raster, o.ws, o.name, false);
    EXPECT_TRUE(SameSpatialReference(fc->SpatialReference(), raster->SpatialReference()));
    EXPECT_EQ(fc->FeatureCount(nullptr), 3);
    const int32_t id = fc->FindField("ID"), code = fc->FindField("GRIDCODE");
    // Checked before the indexes are used, and it puts the added fields behind the first two of
    // the table.
    ASSERT_GE(id, 2);
    ASSERT_GE(code, 2);
    EXPECT_EQ(fc->Fields()->Field(id)->Type(), field_type::Integer);
    EXPECT_EQ(fc->Fields()->Field(code)->Type(), field_type::Integer);
    // Regions come out as they close, in row order: 7 (top left), then 8, then 9.
    auto cursor = fc->Search(nullptr, false);
    // Areas are cell counts times 30 * 30. The last cells of 7 and 8 are in row 1, while 9 reaches
    // the bottom row and so closes last.
    const std::pair<int32_t, double> expected[] = {{7, 3 * 900.0}, {8, 3 * 900.0}, {9, 4 * 900.0}};
    for (int k = 0; k < 3; ++k) {
      auto f = cursor->NextFeature();
      ASSERT_TRUE(f);
      // Ids start at 1 and follow the order in which the regions are written.
      EXPECT_EQ(f->Value(id).ToInt32(), k + 1);
      EXPECT_EQ(f->Value(code).ToInt32(), expected[k].first);
      auto shape = std::dynamic_pointer_cast<Polygon>(f->Shape());
      ASSERT_TRUE(shape);
      EXPECT_DOUBLE_EQ(shape->Area(), expected[k].second);
      EXPECT_TRUE(shape->IsSimple());
    }
    // The cursor ends with null after the third feature.
    EXPECT_FALSE(cursor->NextFeature());
  }
  // The geodatabase holds it on disk for any other reader.
  GDALDatasetUniquePtr ds(GDALDataset::Open((dir / "out.gdb").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(ds && ds->GetLayerByName("regions"));
  EXPECT_EQ(ds->GetLayerByName("regions")->GetFeatureCount(), 3);
}

TEST(RasterToPolygons, RefusesFloatRastersAndExistingNamesWithoutWriting) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  // Equal neighbours would form regions well enough; the float pixel type is the ground for
  // refusal.
  fixtures::WriteFloatTiff(dir / "f.tif", spec, {1.5f, 1.5f, 2.0f, 2.0f});
  auto folder = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  auto shapes = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
  RasterConversionOperator op;
  EXPECT_EQ(ErrorOf([&] { op.ToFeatureClass(folder->OpenRasterDataset("f.tif"), shapes, "f.shp", false); }),
            err::InvalidArgument);
  // Asked by the name without its extension, the way the workspace lists a shapefile.
  EXPECT_FALSE(shapes->DatasetExists(dataset_type::Any, "f"));

  auto raster = WriteGrid(dir, "i.tif", {2, 1, {1, 2}}, 30, 30);
  // Takes the name with two one-cell polygons, which must outlive both refused calls below.
  op.ToFeatureClass(raster, shapes, "taken.shp", false).reset();
  EXPECT_EQ(ErrorOf([&] { op.ToFeatureClass(raster, shapes, "taken.shp", false); }), err::AlreadyExists);
  // The name is refused for points as well, although the dataset that holds it contains polygons.
  EXPECT_EQ(ErrorOf([&] { op.ToPointFeatureClass(raster, shapes, "taken.shp"); }), err::AlreadyExists);
  auto kept = Query<FeatureWorkspace>(shapes)->OpenFeatureClass("taken");
  // Type and count are still those of the first output, so the refused calls neither replaced it
  // nor added to it.
  EXPECT_EQ(kept->ShapeType(), geometry_type::Polygon);
  EXPECT_EQ(kept->FeatureCount(nullptr), 2);
}

TEST(RasterToPolygons, AValueBeyondGridcodeFailsAndLeavesNoDataset) {
  fixtures::TempDir dir;
  EnsureGdal();  // the file is written through GDAL before the host has opened anything
  {
    GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDatasetUniquePtr ds(tiff->Create((dir / "big.tif").c_str(), 3, 1, 1, GDT_UInt32, nullptr));
    double gt[6] = {0, 30, 0, 90, 0, -30};
    ds->SetGeoTransform(gt);
    // GRIDCODE is a 32-bit signed integer that ends at 2147483647. The cell before it forms a
    // region that fits, so the failure comes with the output already begun, and that output has to
    // be removed again.
    uint32_t cells[3] = {1, 3000000000u, 2};  // the second region, after one is written
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 3, 1, cells, 3, 1, GDT_UInt32, 0, 0), CE_None);
  }
  auto raster =
      Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()))->OpenRasterDataset("big.tif");
  auto memory = InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open();
  const struct {
    const char* what;
    std::shared_ptr<Workspace> ws;
    const char* name;
    // The name to look for afterwards: "big.shp" is listed as "big".
    const char* listed;
  } outputs[] = {{"shapefile", ShapefileWorkspaceFactory().OpenFromFile(dir.path()), "big.shp", "big"},
                 {"in memory", memory, "big", "big"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    RasterConversionOperator op;
    EXPECT_EQ(ErrorOf([&] { op.ToFeatureClass(raster, o.ws, o.name, false); }), err::WriteFailed);
    EXPECT_FALSE(o.ws->DatasetExists(dataset_type::Any, o.listed));
  }
}

TEST(RasterToPolygons, TheAnalysisMaskLeavesOnlyTheCellsInside) {
  fixtures::TempDir dir;
  auto raster = WriteGrid(dir, "in.tif", {3, 2, {4, 4, 4, 4, 4, 4}}, 30, 30);
  // NoData in the mask removes a cell. The left cells of both rows and the middle one below
  // remain, joined by their edges: one region of 3 * 900.
  auto mask = WriteGrid(dir, "mask.tif", {3, 2, {1, N, N, 1, 1, N}}, 30, 30);
  RasterConversionOperator op;
  op.SetMask(mask);
  auto memory = InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open();
  auto fc = op.ToFeatureClass(raster, memory, "masked", false);
  ASSERT_EQ(fc->FeatureCount(nullptr), 1);
  // The cursor and the feature are temporaries; the shared pointer keeps the shape alive after
  // they are gone.
  auto shape = std::dynamic_pointer_cast<Polygon>(fc->Search(nullptr, false)->NextFeature()->Shape());
  ASSERT_TRUE(shape);
  EXPECT_DOUBLE_EQ(shape->Area(), 3 * 900.0);
}

TEST(Polygonizer, EmitsRegionsAsSoonAsTheyCloseAndKeepsOnlyOpenOnes) {
  // Rows alternate between a row of single-cell islands (values 1, 2, 1, ...
  // apart by cells of 0) and a row of 0; the 0 cells form one region that
  // spans every row, every island closes one row after it appeared.
  const int32_t cols = 41, rows = 60;
  std::vector<double> zeros(cols, 0.0), islands(cols, 0.0);
  // Islands sit in the odd columns 1 to 39, which makes cols / 2 = 20 per row, with values
  // alternating 1, 2, 1.
  for (int32_t c = 1; c < cols; c += 2) islands[c] = 1 + (c / 2) % 2;
  std::vector<uint8_t> valid(cols, 1);
  int64_t emitted = 0, islandsEmitted = 0;
  // Runs when a region closes, during AddRow or Finish. An ASSERT that fails inside leaves just
  // the callback, and the rows go on.
  engine::Polygonizer p(cols, [&](engine::RegionOutline& region) {
    ++emitted;
    if (region.value != 0) {
      ++islandsEmitted;
      ASSERT_EQ(region.rings.size(), 1u);
      // Four corners, with the first one repeated at the end.
      EXPECT_EQ(region.rings[0].size(), 5u);  // a square, closed
    } else {
      // One outline and 29 * 20 holes make 581 rings. The islands of row 59 lie on the bottom
      // edge, so they notch the outline instead of making holes.
      EXPECT_EQ(region.rings.size(), 1 + static_cast<size_t>(rows / 2 - 1) * (cols / 2));  // holes but the last row's
    }
  });
  for (int32_t r = 0; r < rows; ++r) {
    p.AddRow(r % 2 ? islands.data() : zeros.data(), valid.data());
    // An island closes when the row below it arrives: nothing has come out after row 1, 20 islands
    // after row 2, still 20 after row 3 and 40 after row 4.
    EXPECT_EQ(islandsEmitted, static_cast<int64_t>(r / 2) * (cols / 2)) << "row " << r;
    // At most the 20 islands of the current row and the region of 0 are open, however many rows
    // have passed.
    EXPECT_LE(p.OpenRegions(), cols / 2 + 1) << "row " << r;
  }
  // Closes what the last row left open: its 20 islands and the region of 0. That brings the total
  // to 1 + 30 * 20 = 601.
  p.Finish();
  EXPECT_EQ(emitted, 1 + static_cast<int64_t>(rows / 2) * (cols / 2));
}

TEST(RasterToPoints, OnePointPerValidCellAtItsCentreInRowMajorOrder) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  // With a width of 30 and a height of 20, half a cell is 15 across but 10 down, so the first
  // centre is (500015, 3999990). Mixing up the two sizes would show.
  spec.geotransform = {500000, 30, 0, 4000000, 0, -20};  // non-square cells
  const std::vector<float> cells = {1.25f, -9999.0f, 0.1f, -7.5f, 1e7f, -9999.0f};
  fixtures::WriteFloatTiff(dir / "f.tif", spec, cells);
  auto raster =
      Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()))->OpenRasterDataset("f.tif");
  auto gdb = FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr)->Open();
  const struct {
    const char* what;
    std::shared_ptr<Workspace> ws;
    const char* name;
  } outputs[] = {{"shapefile", ShapefileWorkspaceFactory().OpenFromFile(dir.path()), "pts.shp"},
                 {"file geodatabase", gdb, "pts"},
                 {"in memory", InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open(), "Source"}};
  // Four points for six cells: the two NoData cells give none.
  const struct {
    double x, y;
    float value;
  } expected[] = {{500015, 3999990, 1.25f}, {500075, 3999990, 0.1f}, {500015, 3999970, -7.5f}, {500045, 3999970, 1e7f}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    RasterConversionOperator op;
    auto fc = op.ToPointFeatureClass(raster, o.ws, o.name);
    EXPECT_EQ(fc->ShapeType(), geometry_type::Point);
    EXPECT_TRUE(SameSpatialReference(fc->SpatialReference(), raster->SpatialReference()));
    ASSERT_EQ(fc->FeatureCount(nullptr), 4);
    // Points use other field names than polygons do, POINTID and GRID_CODE.
    const int32_t id = fc->FindField("POINTID"), code = fc->FindField("GRID_CODE");
    ASSERT_GE(id, 2);
    ASSERT_GE(code, 2);
    EXPECT_EQ(fc->Fields()->Field(code)->Type(), field_type::Double);
    auto cursor = fc->Search(nullptr, false);
    for (int k = 0; k < 4; ++k) {
      auto f = cursor->NextFeature();
      ASSERT_TRUE(f);
      auto p = std::dynamic_pointer_cast<Point>(f->Shape());
      ASSERT_TRUE(p);
      // Ids count points, not cells: the third cell of the first row gets id 2 because the second
      // is NoData.
      EXPECT_EQ(f->Value(id).ToInt32(), k + 1);
      EXPECT_DOUBLE_EQ(p->X(), expected[k].x);
      EXPECT_DOUBLE_EQ(p->Y(), expected[k].y);
      // 0.1f is not the double 0.1, so the stored double is brought back to float before the exact
      // comparison.
      EXPECT_EQ(static_cast<float>(f->Value(code).ToDouble()), expected[k].value);
    }
  }
}

TEST(RasterToPoints, AnEngineResultGivesItsCellsStripByStrip) {
  fixtures::TempDir dir;
  const Grid g = RandomGrid(7, 200, 5);  // several evaluation strips
  auto raster = WriteGrid(dir, "in.tif", g, 10, 10);
  RasterMathOperator math;
  ConstantRasterMaker constants;
  auto half = math.Divide(raster, constants.MakeConstant(2.0, false));
  RasterConversionOperator op;
  auto fc = op.ToPointFeatureClass(half, InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open(), "pts");
  const int32_t id = fc->FindField("POINTID"), code = fc->FindField("GRID_CODE");
  auto cursor = fc->Search(nullptr, false);
  int32_t n = 0;
  for (size_t k = 0; k < g.cells.size(); ++k) {
    // The cursor must not move here, since a NoData cell has no point; otherwise the cells and
    // points would run out of step.
    if (g.cells[k] == N) continue;
    auto f = cursor->NextFeature();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Value(id).ToInt32(), ++n);
    // Halves of 1, 2 and 3 are exact in binary, so no tolerance is needed.
    EXPECT_EQ(f->Value(code).ToDouble(), g.cells[k] / 2.0);
    auto p = std::dynamic_pointer_cast<Point>(f->Shape());
    // The row is k / 7 in whole numbers, and half a cell more gives the centre: for k = 8 that is
    // 3750000 - 1.5 * 10 = 3749985.
    EXPECT_DOUBLE_EQ(p->Y(), 3750000 - (static_cast<double>(k / 7) + 0.5) * 10);
  }
  // No point is left over once the valid cells are used up.
  EXPECT_FALSE(cursor->NextFeature());
}

TEST(RasterToPoints, ACollectionHoldsTheValidCellsCentresInRowMajorOrder) {
  fixtures::TempDir dir;
  const Grid g = RandomGrid(7, 200, 5);  // several evaluation strips
  auto raster = WriteGrid(dir, "in.tif", g, 10, 10);
  auto points = RasterConversionOperator().ToPointCollection(raster);
  EXPECT_TRUE(SameSpatialReference(points->SpatialReference(), raster->SpatialReference()));
  int32_t n = 0;
  for (size_t k = 0; k < g.cells.size(); ++k) {
    if (g.cells[k] == N) continue;
    // Stops the test before an index beyond the end is used.
    ASSERT_LT(n, points->PointCount());
    const Point p = points->Point(n++);
    // The remainder is the column: k = 8 is column 1, so x is 440000 + 1.5 * 10 = 440015.
    EXPECT_DOUBLE_EQ(p.X(), 440000 + (static_cast<double>(k % 7) + 0.5) * 10) << "cell " << k;
    EXPECT_DOUBLE_EQ(p.Y(), 3750000 - (static_cast<double>(k / 7) + 0.5) * 10) << "cell " << k;
  }
  EXPECT_EQ(points->PointCount(), n);
  // No valid cell, no point.
  const Grid empty{3, 2, std::vector<int32_t>(6, N)};
  // A raster without valid cells gives an empty collection, not an error.
  EXPECT_EQ(RasterConversionOperator().ToPointCollection(WriteGrid(dir, "none.tif", empty, 10, 10))->PointCount(), 0);
}

}  // namespace
