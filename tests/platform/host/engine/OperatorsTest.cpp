// The host-facing raster operators: output grid rules of the analysis
// environment, operator results, map algebra, and the errors for bad input.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>

#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/ExtractionOperator.h"
#include "platform/host/analysis/MapAlgebra.h"
#include "platform/host/analysis/NeighborhoodOperator.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/analysis/SurfaceOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterAttributeTable.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace host;

// Runs the raster operators on small GeoTIFFs and checks the grids, cells and errors they give.
// Make writes a file into a temporary folder and opens it through a workspace, an operator
// combines the opened rasters, and the result is inspected through its engine node: GridOf reads
// the grid alone, Cells evaluates the values. Operators take cell size, extent, snap raster and
// mask from settings made on them before the call, so a test sets these first. Expected numbers
// are worked out from the corners and cell sizes given to Make, or taken from GDAL's own tools.
struct Rasters {
  // Declared before the workspace, so it is destroyed after it: the workspace reference goes while
  // the folder object still exists.
  fixtures::TempDir dir;
  // Null until the first Make, which opens it; code that uses it directly must call Make first.
  std::shared_ptr<RasterWorkspace> ws;

  // A float raster of w x h cells of size (cx, cy) with its top-left corner at (x0, y0).
  std::shared_ptr<RasterDataset> Make(const std::string& name, int w, int h, double x0, double y0, double cx, double cy,
                                      int epsg = 26912) {
    fixtures::RasterSpec spec;
    spec.width = w;
    spec.height = h;
    // GDAL order: left edge, cell width, rotation, top edge, rotation, row step. The step is
    // negative because rows run south from the top, so callers pass cy as a positive height.
    spec.geotransform = {x0, cx, 0, y0, 0, -cy};
    spec.epsg = epsg;
    std::vector<float> cells(static_cast<size_t>(w) * h);
    // Values run from 0.5 to 96.5 and repeat after 97 cells. In a raster of 10 x 8 cells they are
    // all different, so reading a wrong cell shows up as a wrong value.
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<float>(k % 97) + 0.5f;
    fixtures::WriteFloatTiff(dir / name, spec, cells);
    if (!ws) ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
    return ws->OpenRasterDataset(name);
  }
};

engine::GridSpec GridOf(const std::shared_ptr<Object>& r) { return EngineNodeOf(r)->Grid(); }

// Evaluates from row 0 to the last row as one tile, so Index(column, row) on it counts from the
// raster's top-left cell.
engine::Tile Cells(const std::shared_ptr<Object>& r) {
  auto n = EngineNodeOf(r);
  return engine::EvaluateTile(n, 0, n->Grid().rows);
}

using enginetest::ErrorOf;

TEST(AnalysisEnvironment, OutputGridFollowsTheCellSizeExtentAndSnapRules) {
  Rasters r;
  auto a = r.Make("a.tif", 10, 8, 1000, 2000, 30, 30);  // x 1000..1300, y 1760..2000
  auto b = r.Make("b.tif", 6, 6, 1100, 1950, 50, 40);   // x 1100..1400, y 1710..1950
  // Columns and rows are rounded up so that the extent is covered. The intersection is x
  // 1100..1300, y 1760..1950: with cells of 50 x 40 that is 4 columns and 4.75, so 5, rows; with
  // 30 x 30 it is 6.67 and 6.33, so 7 and 7. The union, x 1000..1400, y 1710..2000, gives 8
  // columns and 7.25, so 8, rows.
  const struct {
    const char* what;
    int32_t cellOption;
    // Carries a size just for AsGiven; the rows that derive the cell from the inputs pass 0.0.
    Variant cellValue;
    // MinimumOf stands for the intersection of the inputs and MaximumOf for their union.
    int32_t extentOption;
    // Snapping moves the corner outwards onto cell lines counted from a's corner. 1100 lies 2.86
    // cells of 35 east of 1000, so XMin becomes 1000 + 2 * 35 = 1070; 1950 lies 1.43 cells south
    // of 2000, so YMax becomes 1965. The size follows from the moved corner: 230 / 35 gives 7
    // columns, 205 / 35 gives 6 rows.
    bool snapToA;
    engine::GridSpec expected;  // XMin, YMax, cx, cy, cols, rows
  } cases[] = {
      {"defaults: intersection, maximum cell",
       env_option::MaximumOf,
       Variant(0.0),
       env_option::MinimumOf,
       false,
       {1100, 1950, 50, 40, 4, 5, ""}},
      {"minimum cell",
       env_option::MinimumOf,
       Variant(0.0),
       env_option::MinimumOf,
       false,
       {1100, 1950, 30, 30, 7, 7, ""}},
      {"union", env_option::MaximumOf, Variant(0.0), env_option::MaximumOf, false, {1000, 2000, 50, 40, 8, 8, ""}},
      {"given cell size, snapped to a",
       env_option::AsGiven,
       Variant(35.0),
       env_option::MinimumOf,
       true,
       {1070, 1965, 35, 35, 7, 6, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new operator for each case, so that no setting carries over from the one before.
    RasterMathOperator op;
    op.SetCellSize(c.cellOption, c.cellValue);
    // The extent value stays empty because these options derive it from the inputs. An empty snap
    // value leaves the corner where the extent puts it.
    op.SetExtent(c.extentOption, Variant(), c.snapToA ? Variant(std::shared_ptr<Object>(a)) : Variant());
    const engine::GridSpec g = GridOf(op.Plus(a, b));
    EXPECT_DOUBLE_EQ(g.XMin, c.expected.XMin);
    EXPECT_DOUBLE_EQ(g.YMax, c.expected.YMax);
    EXPECT_DOUBLE_EQ(g.cx, c.expected.cx);
    EXPECT_DOUBLE_EQ(g.cy, c.expected.cy);
    EXPECT_EQ(g.cols, c.expected.cols);
    EXPECT_EQ(g.rows, c.expected.rows);
  }
  // One raster's grid reproduced exactly, non-square cells included.
  RasterMathOperator op;
  // A raster given as the cell size passes on both its width and height, here 50 x 40, while the
  // plain number 35.0 above gave square cells.
  op.SetCellSize(env_option::AsGiven, Variant(std::shared_ptr<Object>(b)));
  op.SetExtent(env_option::AsGiven, Variant(std::shared_ptr<Object>(b)), Variant(std::shared_ptr<Object>(b)));
  // The constant has no grid of its own, so multiplying by 1 puts a on the grid that the
  // environment asks for.
  EXPECT_TRUE(GridOf(op.Times(a, ConstantRasterMaker().MakeConstant(1.0, false))).SameCells(GridOf(b)));
}

TEST(AnalysisEnvironment, AlignmentIdiomReadsEachCentresCell) {
  Rasters r;
  auto a = r.Make("a.tif", 10, 8, 1000, 2000, 30, 30);
  auto b = r.Make("b.tif", 6, 6, 1100, 1950, 50, 40);
  RasterMathOperator op;
  op.SetCellSize(env_option::AsGiven, Variant(std::shared_ptr<Object>(b)));
  op.SetExtent(env_option::AsGiven, Variant(std::shared_ptr<Object>(b)), Variant(std::shared_ptr<Object>(b)));
  const engine::Tile aligned = Cells(op.Times(a, ConstantRasterMaker().MakeConstant(1.0, false)));
  const engine::Tile source = Cells(a);
  // b's cell (1, 2) has its centre at (1175, 1850): a's column 5, row 5.
  EXPECT_EQ(aligned.values[aligned.Index(1, 2)], source.values[source.Index(5, 5)]);
  // b's column 4 lies east of a: NoData.
  EXPECT_FALSE(aligned.valid[aligned.Index(4, 0)]);
}

TEST(AnalysisEnvironment, BadInputGivesClearErrors) {
  Rasters r;
  auto a = r.Make("a.tif", 10, 8, 1000, 2000, 30, 30);
  auto far = r.Make("far.tif", 4, 4, 9000, 9000, 30, 30);
  auto other = r.Make("other.tif", 4, 4, 1000, 2000, 30, 30, 0);  // no spatial reference: cannot be projected
  // Shares a's top-left corner but has cells of 45 instead of 30, so as a mask it cannot line up
  // with a.
  auto coarse = r.Make("coarse.tif", 4, 4, 1000, 2000, 45, 45);
  std::string message;
  // Nothing is evaluated here: the error has to come from the operator call itself, not from a
  // later read of the cells.
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(a, far); }, &message), err::EngineInvalid);
  EXPECT_EQ(message, "The inputs do not overlap");
  // The two rasters overlap by their coordinates, so it is the lacking reference that fails, not
  // the extent.
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Minus(a, other); }), err::ProjectionImpossible);
  EXPECT_EQ(ErrorOf(
                [&] {
                  ConditionalOperator op;
                  op.SetMask(coarse);
                  // The three inputs are the same raster, which leaves the mask as the one thing
                  // that can disagree about the grid.
                  op.Con(a, a, a);
                },
                &message),
            err::EngineInvalid);
  EXPECT_EQ(message, "The mask lies on another grid");
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(nullptr, a); }), err::ObjectNotSet);
  // An object that is no raster gives another error than a null pointer does.
  EXPECT_EQ(ErrorOf([&] { RasterMathOperator().Plus(std::make_shared<Neighborhood>(), a); }),
            err::InterfaceNotSupported);
  // As an operand a constant takes its grid from the environment or its partner; asked for cells
  // on its own, it has none to give.
  EXPECT_EQ(ErrorOf([&] { Cells(ConstantRasterMaker().MakeConstant(2.0, false)); }, &message), err::EngineInvalid);
  EXPECT_EQ(message, "A constant raster has no extent");
}

TEST(NeighborhoodOperator, RefusesBadNeighbourhoodsAndStatistics) {
  Rasters r;
  auto a = r.Make("a.tif", 10, 8, 1000, 2000, 30, 30);
  Neighborhood n;
  EXPECT_EQ(ErrorOf([&] { n.SetCircle(10, 2); }), err::InvalidArgument);
  EXPECT_EQ(ErrorOf([&] { n.SetAnnulus(-1, 10, neighborhood_units::MapUnits); }), err::InvalidArgument);
  // NaN compares false with everything, so a plain test for a negative radius would let it
  // through.
  EXPECT_EQ(ErrorOf([&] { n.SetWedge(NAN, 0, 90, neighborhood_units::MapUnits); }), err::InvalidArgument);
  std::string message;
  // The setter accepts this, as it knows no cell size. The operator refuses it: a width of 20 is
  // less than one cell of 30, though the height of 90 spans three.
  n.SetRectangle(20, 90, neighborhood_units::MapUnits);
  EXPECT_EQ(ErrorOf([&] { NeighborhoodOperator().FocalStatistics(a, focal_statistic::Mean, n, true); }, &message),
            err::EngineInvalid);
  EXPECT_EQ(message, "The neighborhood holds no cell");
  // Replaces the rectangle in the same object: shape and parameters are now the circle's alone.
  n.SetCircle(45, neighborhood_units::MapUnits);
  EXPECT_EQ(n.Shape(), 1);
  EXPECT_EQ(n.Params(), std::vector<double>{45});
  // The neighbourhood is valid by now, so the unknown statistic code is what fails.
  EXPECT_EQ(ErrorOf([&] { NeighborhoodOperator().FocalStatistics(a, 7, n, true); }, &message), err::EngineInvalid);
  EXPECT_EQ(message, "Unsupported focal statistic 7");
  const auto mean = NeighborhoodOperator().FocalStatistics(a, focal_statistic::Mean, n, false);
  // The output keeps the full input grid; it does not shrink by the circle's radius at the edges.
  EXPECT_TRUE(GridOf(mean).SameCells(GridOf(a)));
  EXPECT_EQ(ErrorOf([&] { SurfaceOperator().Slope(a, 3); }), err::InvalidArgument);
}

TEST(MapAlgebra, ExpressionsBuildTheSameCellsAsTheOperators) {
  Rasters r;
  auto a = r.Make("a.tif", 10, 8, 1000, 2000, 30, 30);
  auto b = r.Make("b.tif", 10, 8, 1000, 2000, 30, 30);
  MapAlgebra ma;
  // Names are matched without regard to case: the expressions below write this one as [elev] and
  // [ELEV].
  ma.BindRaster(a, "Elev");
  ma.BindRaster(b, "b");
  RasterMathOperator op;
  // Spells out the tree that the text must produce: the product before the difference, the
  // brackets before the quotient. Cell 0 is 0.5 in both rasters, so it gives (0.5 - 1.25) / 1.5 =
  // -0.5. The divisor is at least 1.5, so no cell divides by zero.
  const auto viaOps = op.Divide(op.Minus(a, op.Times(b, ConstantRasterMaker().MakeConstant(2.5, false))),
                                op.Plus(a, ConstantRasterMaker().MakeConstant(1.0, true)));
  const auto viaText = ma.Execute(" ( [elev] - [B] * 2.5 ) / ([ELEV] + 1)");
  EXPECT_EQ(Cells(viaText).values, Cells(viaOps).values);
  // The minus belongs to [b] alone and .5e1 is 5, so cell 3 gives -3.5 + 5 = 1.5; negating the
  // whole sum would give -8.5.
  const engine::Tile neg = Cells(ma.Execute("-[b] + .5e1"));
  const engine::Tile src = Cells(b);
  EXPECT_EQ(neg.values[3], 5.0 - src.values[3]);

  // Positions count from 1, and an input that ends too early is reported one past its last
  // character: "(1 + 2" has 6 characters, so the position is 7. A number may begin with its point,
  // as .5e1 does, but "1." needs a digit after it.
  const struct {
    const char* expression;
    const char* message;
  } bad[] = {
      {"[elev] + ", "Unexpected end of expression at position 10"},
      {"[elev] + [nope]", "Unknown raster name \"nope\" at position 10"},
      {"2 $ 3", "Syntax error at position 3"},
      {"(1 + 2", "Missing \")\" at position 7"},
      {"1.", "Syntax error at position 3"},
  };
  for (const auto& c : bad) {
    std::string message;
    EXPECT_EQ(ErrorOf([&] { ma.Execute(c.expression); }, &message), err::MapAlgebra) << c.expression;
    EXPECT_EQ(message, c.message);
  }
  // Unbinding ignores case too; the name was bound as "Elev".
  ma.UnbindRaster("ELEV");
  EXPECT_EQ(ErrorOf([&] { ma.Execute("[elev]"); }), err::MapAlgebra);
  // The result made before unbinding still evaluates.
  EXPECT_EQ(Cells(viaText).values, Cells(viaOps).values);
}

TEST(ExtractionOperator, KeepsTheCellsOfTheSelectedRows) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec;
  spec.width = 4;
  spec.height = 2;
  fixtures::WriteIntTiff(dir / "z.tif", spec, {1, 2, 3, 2, 5, 5, -9999, 7});
  auto ws = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  auto z = ws->OpenRasterDataset("z.tif");
  // The clauses select rows of this table, so it has to exist before a descriptor is used; the
  // raster without one at the end of the test gives NotFound.
  BuildValueAttributeTable(*z->Item(0));
  // Expected validity in row-major order. Quotes, brackets and the case of the field name make no
  // difference, and a clause that selects no row gives a raster of NoData, not an error.
  const struct {
    const char* where;
    std::vector<uint8_t> valid;
  } cases[] = {
      {"\"Value\" = 2", {0, 1, 0, 1, 0, 0, 0, 0}},
      {"[VALUE] = 5 OR (value = 1 AND Value = 1)", {1, 0, 0, 0, 1, 1, 0, 0}},
      {"Value = 4", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    RasterDescriptor d;
    QueryFilter q;
    q.SetWhereClause(c.where);
    d.Create(z, q, "Value");
    const auto result = ExtractionOperator().Attribute(d);
    EXPECT_EQ(EngineNodeOf(result)->PixelType(), engine::pixel::Int32) << c.where;
    EXPECT_EQ(enginetest::Plain(Cells(result).valid), c.valid) << c.where;
  }
  RasterDescriptor byValue;
  byValue.CreateByValue(z, "Value", Variant(7));
  EXPECT_EQ(enginetest::Plain(Cells(ExtractionOperator().Attribute(byValue)).valid),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));
  RasterDescriptor bad;
  QueryFilter q;
  // A comparison other than equality. Create takes the clause without complaint, and the refusal
  // comes from Attribute.
  q.SetWhereClause("Value > 2");
  bad.Create(z, q, "Value");
  EXPECT_EQ(ErrorOf([&] { ExtractionOperator().Attribute(bad); }), err::InvalidArgument);

  Rasters r;
  auto plain = r.Make("plain.tif", 3, 3, 0, 90, 30, 30);
  RasterDescriptor noTable;
  noTable.CreateByValue(plain, "Value", Variant(1));
  EXPECT_EQ(ErrorOf([&] { ExtractionOperator().Attribute(noTable); }), err::NotFound);
}

TEST(TransformationOperator, ProjectsLazilyAndKeepsAnInputAlreadyInTheTarget) {
  Rasters r;
  auto a = r.Make("a.tif", 20, 20, 500000, 4000000, 30, 30);
  auto same = TransformationOperator().ProjectFast(a, SpatialReferenceFromEpsg(26912), 0);
  // The very same dataset object comes back, not a copy with equal cells.
  EXPECT_EQ(same->RasterDataset(), a);
  // The input is 600 units square, so at a cell size of 40 roughly 15 x 15 cells can be valid. The
  // bound of 100 below leaves room for cells lost along the turned edges.
  auto moved = TransformationOperator().ProjectFast(a, SpatialReferenceFromEpsg(26911), 0, Variant(40.0));
  const engine::GridSpec g = GridOf(moved);
  EXPECT_EQ(g.cx, 40.0);
  EXPECT_NE(g.SR.find("zone 11N"), std::string::npos);
  int valid = 0;
  for (uint8_t v : Cells(moved).valid) valid += v;
  EXPECT_GT(valid, 100);
  EXPECT_EQ(ErrorOf([&] { TransformationOperator().ProjectFast(a, SpatialReferenceFromEpsg(26911), 4); }),
            err::InvalidArgument);
}

// A UInt32 raster without NoData: map algebra's 32-bit integers have no
// room for 4294967295, the resampling keeps it, on the grid that map algebra
// would choose.
TEST(TransformationOperator, ResamplingKeepsThePixelTypeAndEveryValue) {
  Rasters r;
  auto grid = r.Make("grid.tif", 6, 6, 1000, 2000, 30, 30);
  {
    GDALAllRegister();
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    // The pointer closes the dataset at the end of this block, which puts the cells on disk before
    // the workspace opens the file.
    GDALDatasetUniquePtr out(gtiff->Create((r.dir / "wide32.tif").c_str(), 4, 4, 1, GDT_UInt32, nullptr));
    ASSERT_TRUE(out);
    double gt[6] = {1010, 45, 0, 1990, 0, -45};
    out->SetGeoTransform(gt);
    OGRSpatialReference utm;
    utm.importFromEPSG(26912);
    out->SetSpatialRef(&utm);
    std::vector<uint32_t> wide(16, 7);
    wide[5] = 4294967295u;  // column 1, row 1: x 1055..1100, y 1900..1945
    ASSERT_EQ(out->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 4, wide.data(), 4, 4, GDT_UInt32, 0, 0), CE_None);
  }
  auto input = r.ws->OpenRasterDataset("wide32.tif");
  TransformationOperator op;
  RasterMathOperator math;
  // The casts give the list one element type, so both operators can be given identical settings
  // through their shared base.
  for (AnalysisEnvironment* e : {static_cast<AnalysisEnvironment*>(&op), static_cast<AnalysisEnvironment*>(&math)}) {
    e->SetCellSize(env_option::AsGiven, Variant(std::shared_ptr<Object>(grid)));
    e->SetExtent(env_option::AsGiven, Variant(std::shared_ptr<Object>(grid)), Variant(std::shared_ptr<Object>(grid)));
  }
  auto resampled = op.Resample(input);
  auto times = math.Times(input, ConstantRasterMaker().MakeConstant(1.0, true));
  // The two results must lie on one grid, since the loop below compares them cell by cell with a
  // single index.
  EXPECT_TRUE(GridOf(resampled).SameCells(GridOf(times)));
  EXPECT_EQ(EngineNodeOf(resampled)->PixelType(), EngineNodeOf(input)->PixelType());
  const engine::Tile kept = Cells(resampled), product = Cells(times);
  // grid's cell (2, 2), centre (1075, 1925), lies in the extreme cell.
  const size_t at = kept.Index(2, 2);
  EXPECT_TRUE(kept.valid[at]);
  // A double holds this 32-bit value exactly, so an exact comparison is right.
  EXPECT_EQ(kept.values[at], 4294967295.0);
  EXPECT_FALSE(product.valid[at]);
  for (size_t k = 0; k < kept.values.size(); ++k) {
    // No other centre falls in the extreme cell: the neighbouring centres, x 1045 and 1105, y 1955
    // and 1895, lie outside its 1055..1100 and 1900..1945.
    if (k == at) continue;
    EXPECT_EQ(kept.valid[k], product.valid[k]) << k;
    if (kept.valid[k]) {
      EXPECT_EQ(kept.values[k], product.values[k]) << k;
    }
  }
}

TEST(RasterConversionOperator, FeaturesToRasterMatchesGdalRasterize) {
  fixtures::TempDir dir;
  using Ring = std::vector<std::array<double, 2>>;
  // The two shapes overlap, for instance around (1060, 4940), so the order of burning also has to
  // agree with GDAL's.
  const std::vector<std::vector<Ring>> polygons = {
      {{{1003, 4903}, {1071, 4910}, {1064, 4957}, {1011, 4949}, {1003, 4903}}},
      {{{1040, 4930}, {1097, 4925}, {1090, 4990}, {1040, 4930}}},
  };
  fixtures::WritePolygonShapefile(dir / "p.shp", polygons, {{"VAL", fixtures::FieldSpec::Real}}, {{7.5}, {-2.25}});
  auto shapes = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()));
  auto rasters = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
  FeatureDescriptor d;
  d.Create(shapes->OpenFeatureClass("p"), nullptr, "VAL");
  RasterConversionOperator op;
  op.SetCellSize(env_option::AsGiven, Variant(5.0));
  // 100 x 95 units at a cell size of 5 make 20 columns and 19 rows, the same grid that -te and -tr
  // ask for below.
  op.SetExtent(env_option::AsGiven, Variant(std::make_shared<Envelope>(1000, 4900, 1100, 4995)));
  auto out = op.ToRasterDataset(d, "TIFF", rasters, "burnt.tif");
  // Cells that no polygon touches keep the initial -1, which differs from both burnt values, 7.5
  // and -2.25, and so can stand for NoData.
  const std::string cmd =
      "gdal_rasterize -q -a VAL -ot Float32 -a_nodata -1 -init -1 -tr 5 5 -te 1000 4900 1100 4995 \"" +
      (dir / "p.shp") + "\" \"" + (dir / "ref.tif") + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<double> ref = fixtures::ReadBand(dir / "ref.tif");
  const engine::Tile ours = Cells(out);
  ASSERT_EQ(ours.values.size(), ref.size());
  for (size_t k = 0; k < ref.size(); ++k) {
    // Validity is compared first, because the value stored in a NoData cell need not be the same
    // on both sides.
    ASSERT_EQ(ours.valid[k] != 0, ref[k] != -1) << k;
    if (ref[k] != -1) {
      ASSERT_EQ(ours.values[k], ref[k]) << k;
    }
  }
  EXPECT_EQ(EngineNodeOf(out)->PixelType(), engine::pixel::Float32);
}

}  // namespace
