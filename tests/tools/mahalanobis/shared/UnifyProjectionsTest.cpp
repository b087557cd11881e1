// The common projection: which variables are sampled where they are, which
// are projected or rasterised, the sample points and the category region.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/FieldsAndBands.h"
#include "platform/forms/Actions.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Files.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/CategoryRegion.h"
#include "tools/mahalanobis/shared/UnifyProjections.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// Prepares variable records from the landscape's layers, passes them to UnifyProjections and
// checks the datasets it leaves in them. The first variable sets the target reference; later ones
// are used in place, projected or rasterised to fit it, and sample points or a category region
// follow into the same reference. Unify changes the records it is given, so a test reads its
// results both from the returned sources and from its own variables. The category tests build on
// the same fixture and compare masks with the known category of each map position.
class CommonProjection : public MahalSession {
 protected:
  void SetUp() override { OpenMap(WriteLandscape(dir_)); }

  // A negative band gives the whole raster as the dataset, otherwise the band with that 0-based
  // index.
  std::shared_ptr<MahalVariableRecord> RasterVariable(const std::string& layer, int band = -1) {
    auto record = std::make_shared<MahalVariableRecord>();
    record->Kind = kRasterVariable;
    auto raster = Named<host::RasterLayer>(layer)->Raster();
    // The two branches have different pointer types, so one is cast to the common base for the
    // conditional to compile.
    record->Dataset = band < 0 ? std::static_pointer_cast<os::Object>(raster) : raster->Item(band);
    record->DisplayName = layer;
    return record;
  }
  std::shared_ptr<MahalVariableRecord> PolygonVariable(const std::string& layer, const std::string& field) {
    auto record = std::make_shared<MahalVariableRecord>();
    record->Kind = kPolygonVariable;
    auto features = Named<host::FeatureLayer>(layer);
    record->Dataset = features;
    record->DisplayName = layer;
    // The index and the field object must describe the same column, so the field is fetched by the
    // index just found.
    record->FieldIndex = features->FeatureClass()->FindField(field);
    record->Field = features->FeatureClass()->Fields()->Field(record->FieldIndex);
    return record;
  }
  // Bands are replaced by rasters first, in the caller's list, because UnifyProjections is tested
  // on the list in that state. A null source means neither points nor a region. The result is
  // empty when the run was stopped.
  std::optional<UnifiedSources> Unify(MahalVariableList& variables, const SampleSourceItem* source) {
    ReplaceBandsByRasters(variables);
    return UnifyProjections(source, variables, application_, *extension_, progress_);
  }
  // The value of the cell of a prepared raster under a map point, or NaN.
  static double CellAt(const MahalVariableRecord& variable, double x, double y) {
    int32_t col = 0, row = 0;
    variable.PreparedRaster->MapToPixel(x, y, col, row);
    auto raster = variable.PreparedRaster->CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(host::PixelPair(1, 1));
    raster->Read(host::PixelPair(col, row), *block);
    const host::Variant v = block->GetVal(variable.BandIndex, 0, 0);
    return v.IsEmpty() ? NAN : v.ToDouble();
  }

  MahalProgress progress_ = MahalProgress();
};

// "a" sets the target, "multi" shares its reference and "geo" is in WGS 84, so the list covers a
// first variable, one used in place and one that has to be projected.
TEST_F(CommonProjection, RastersOfTheFirstVariablesReferenceStayAndOthersAreProjected) {
  progress_ = NewProgress();
  MahalVariableList variables = {RasterVariable("a"), RasterVariable("multi", 2), RasterVariable("geo")};
  const auto result = Unify(variables, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(progress_.StepCounter, 2);
  const auto a = Named<host::RasterLayer>("a");
  ASSERT_TRUE(result->SpatialReference);
  EXPECT_TRUE(result->SpatialReference->IsEqual(*a->Raster()->SpatialReference()));
  EXPECT_FALSE(result->Points);
  EXPECT_FALSE(result->Region);

  EXPECT_TRUE(variables[0]->Prepared);
  EXPECT_FALSE(variables[0]->MadeDataset);
  // Same dataset, not just equal values: a raster that already fits is neither copied nor
  // resampled.
  EXPECT_TRUE(variables[0]->PreparedRaster->IsSameDataset(*a->RasterDataset()));
  EXPECT_EQ(variables[0]->BandIndex, 0);
  // The third band of the three-band raster: its own dataset, band 2.
  EXPECT_FALSE(variables[1]->MadeDataset);
  EXPECT_EQ(variables[1]->PreparedRaster->BandCount(), 3);
  EXPECT_EQ(variables[1]->BandIndex, 2);
  // The point lies 100 m east and 35 m south of the grid's corner, so in column 3 (100 / 30) and
  // row 3 (35 / 10). Band index 2 there holds 3000 + 10.5 - 18 + 18 = 3010.5; another band would
  // give a value in the 1000s or 2000s.
  EXPECT_DOUBLE_EQ(CellAt(*variables[1], 500100, 4000025), MultiValue(2, 3, 3));
  // Another reference: projected, the record says it was made.
  EXPECT_TRUE(variables[2]->MadeDataset);
  EXPECT_TRUE(variables[2]->PreparedRaster->SpatialReference()->IsEqual(*result->SpatialReference));
  EXPECT_EQ(variables[2]->DisplayName, "geo");
}

TEST_F(CommonProjection, PolygonsBecomeGridsOnTheFirstRastersCells) {
  progress_ = NewProgress();
  const std::string folder = os::SessionTempFolder();
  // The second run finds the grids of the first still in the session folder and has to pick names
  // that are free.
  for (int run = 0; run < 2; ++run) {
    MahalVariableList variables = {RasterVariable("a"), PolygonVariable("soils", "CLAY"),
                                   PolygonVariable("soils_geo", "CLAY")};
    ASSERT_TRUE(Unify(variables, nullptr));
    for (int k : {1, 2}) {
      const auto& polygon = *variables[k];
      SCOPED_TRACE(polygon.DisplayName);
      EXPECT_TRUE(polygon.MadeDataset);
      EXPECT_EQ(polygon.BandIndex, 0);
      // Run 0 gives MahalVar and MahalVar_2, run 1 gives MahalVar_3 and MahalVar_4: the first name
      // has no number and the count goes on across runs.
      const std::string expectedName = "MahalVar" + (run == 0 && k == 1 ? "" : "_" + std::to_string(2 * run + k));
      EXPECT_EQ(polygon.PreparedRaster->Name(), expectedName);
      EXPECT_EQ(polygon.PreparedRaster->Workspace()->PathName() + "/", folder);
      // The first raster's own cells of 30 by 10 m, on its cell lines also
      // for the copy projected back from WGS 84, whose extent falls anywhere.
      EXPECT_DOUBLE_EQ(polygon.PreparedRaster->MeanCellSize().X, kCellX);
      EXPECT_DOUBLE_EQ(polygon.PreparedRaster->MeanCellSize().Y, kCellY);
      const host::Envelope extent = polygon.PreparedRaster->Extent();
      // The distance from the first raster's corner, counted in cells. A whole number means that
      // the cell lines coincide; the extent itself may be smaller or larger than that raster.
      const double columns = (extent.XMin() - kX0) / kCellX, rows = (kY0 - extent.YMax()) / kCellY;
      EXPECT_NEAR(columns, std::round(columns), 1e-6);
      EXPECT_NEAR(rows, std::round(rows), 1e-6);
      // The halves meet at x = 500120. 500030 lies well inside the west one and 500210 inside the
      // east one, so the cells on either side of each point hold the same CLAY.
      EXPECT_NEAR(CellAt(polygon, 500030, 4000030), kClayWest, 1e-5);
      EXPECT_NEAR(CellAt(polygon, 500210, 4000030), kClayEast, 1e-5);
    }
  }
}

// With a polygon first there is no earlier raster to lend its cells, so the size comes from
// elsewhere; the raster that follows has no say in it and stays as it is.
TEST_F(CommonProjection, APolygonFirstTakesTheEnvironmentsCellSize) {
  progress_ = NewProgress();
  MahalVariableList variables = {PolygonVariable("soils", "CLAY"), RasterVariable("a")};
  const auto result = Unify(variables, nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(variables[0]->MadeDataset);
  // No cell size set: the rasteriser's own, min(240, 60) / 250.
  EXPECT_NEAR(variables[0]->PreparedRaster->MeanCellSize().X, 60.0 / 250, 1e-9);
  EXPECT_FALSE(variables[1]->MadeDataset);

  // A polygon variable after it takes the first one's grid.
  MahalVariableList two = {PolygonVariable("soils", "CLAY"), PolygonVariable("soils_geo", "CLAY")};
  ASSERT_TRUE(Unify(two, nullptr));
  const auto& first = *two[0]->PreparedRaster;
  const auto& second = *two[1]->PreparedRaster;
  EXPECT_DOUBLE_EQ(second.MeanCellSize().X, first.MeanCellSize().X);
  // The second grid may start elsewhere than the first, but by a whole number of the first one's
  // cells.
  const double columns = (second.Extent().XMin() - first.Extent().XMin()) / first.MeanCellSize().X;
  EXPECT_NEAR(columns, std::round(columns), 1e-6);
}

TEST_F(CommonProjection, SamplePointsAllOrSelectedProjectedIntoTheTarget) {
  struct Case {
    const char* layer;
    bool all;
    // The first case has a feature selected and still asks for all, so the selection must be
    // ignored. The geographic layer is tried both ways, since its points have to be projected as
    // well as filtered.
    std::vector<int32_t> selected;
  } cases[] = {
      {"points", true, {2}}, {"points", false, {1, 4, 7}}, {"points_geo", true, {}}, {"points_geo", false, {0, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer << (c.all ? " all" : " selected"));
    progress_ = NewProgress();
    auto layer = Named<host::FeatureLayer>(c.layer);
    // Each call replaces the selection left on the layer by the case before. The ids count from 0,
    // as shapefile records do in OGR, so they serve as indexes into Points() below.
    layer->Select(c.selected);
    PointSourceRecord record;
    record.Layer = layer;
    record.UseAllPoints = c.all;
    const SampleSourceItem item = SampleSourceItem::FromPoints(record);
    // This one variable puts the target in UTM, so the WGS 84 points must come back to the
    // coordinates they were made from.
    MahalVariableList variables = {RasterVariable("a")};
    const auto result = Unify(variables, &item);
    ASSERT_TRUE(result && result->Points);
    std::vector<size_t> expected;
    for (size_t i = 0; i < Points().size(); ++i) {
      const bool chosen = std::find(c.selected.begin(), c.selected.end(), static_cast<int32_t>(i)) != c.selected.end();
      // Expected points are collected in feature order, so the comparison below also requires that
      // order from the result.
      if (c.all || chosen) expected.push_back(i);
    }
    ASSERT_EQ(result->Points->PointCount(), static_cast<int32_t>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
      // A tenth of a millimetre leaves room for the rounding of a trip to degrees and back, but
      // not for a wrong projection.
      EXPECT_NEAR(result->Points->Point(static_cast<int32_t>(k)).X(), Points()[expected[k]][0], 1e-4);
      EXPECT_NEAR(result->Points->Point(static_cast<int32_t>(k)).Y(), Points()[expected[k]][1], 1e-4);
    }
  }
}

TEST_F(CommonProjection, AStopBeforeTheSecondVariableLeavesItAsItWas) {
  frmKelProgressMeter& meter = StartMeter(4);
  progress_ = NewProgress();
  MahalVariableList variables = {RasterVariable("a"), RasterVariable("multi", 0)};
  // The press waits until the first variable is prepared, so the stop falls between the two
  // variables. With no condition it could come before any work was done.
  driver_->OnPump([&] { return variables[0]->Prepared; }, [&](forms::Actions& act) { act.Press(meter.cmdStop); });
  EXPECT_FALSE(Unify(variables, nullptr));
  EXPECT_TRUE(progress_.Stopped);
  EXPECT_TRUE(variables[0]->Prepared);
  // Work finished before the stop is kept, and the next record is untouched, so the flag tells a
  // caller which records can be used.
  EXPECT_FALSE(variables[1]->Prepared);
  EXPECT_NE(progress_.CancelNote.find("NOTE:  Exited Function Prematurely at Step 2"), std::string::npos);
  EXPECT_EQ(meter.cmdStop.Caption(), "Close");
}

// The bracket code selects the field's delimiters: 1 gives double quotes, 2 square brackets, 0 and
// 4 none. Spellings are joined with OR and values stand in single quotes, so O'Hara is written
// O''Hara; a single apostrophe would end the literal early.
TEST(CategoryQuery, SpellingsInTheirDelimitersWithApostrophesDoubled) {
  struct Case {
    int32_t bracket;
    std::vector<std::string> spellings;
    std::string clause;
  } cases[] = {
      {1, {"Forest"}, "\"NAME\" = 'Forest'"},
      {2, {"O'Hara"}, "[NAME] = 'O''Hara'"},
      {4, {"Forest", "forest", "FOREST"}, "NAME = 'Forest' OR NAME = 'forest' OR NAME = 'FOREST'"},
      {0, {""}, "NAME = ''"},
  };
  for (const Case& c : cases) EXPECT_EQ(CategoryWhereClause("NAME", c.bracket, c.spellings), c.clause);
}

class CategoryRegions : public CommonProjection {
 protected:
  // Describes one category of land.tif as a field and a value. The field index refers to the
  // band's attribute table, not to the raster, and text tells whether the value is compared as a
  // name or as a number.
  RasterRegionRecord Region(const std::string& field, host::Variant value, bool text) {
    RasterRegionRecord region;
    region.Band = Named<host::RasterLayer>("land")->Raster()->Item(0);
    region.BandName = "land";
    region.FieldIndex = ReturnBandAttributeTable(region.Band)->FindField(field);
    region.IsTextField = text;
    region.Value = std::move(value);
    return region;
  }
  // The categories (from the source grid) under the region's valid cells.
  static std::multiset<int32_t> CategoriesCovered(const host::RasterDataset& region) {
    std::multiset<int32_t> covered;
    // CreateDefaultRaster is not a const method, although the dataset is just read here.
    auto raster = const_cast<host::RasterDataset&>(region).CreateDefaultRaster();
    auto block = raster->CreatePixelBlock(host::PixelPair(region.Width(), region.Height()));
    raster->Read(host::PixelPair(0, 0), *block);
    for (int32_t r = 0; r < region.Height(); ++r)
      for (int32_t c = 0; c < region.Width(); ++c) {
        const host::Variant v = block->GetVal(0, c, r);
        if (v.IsEmpty()) continue;
        // A mask holds 1 where the category lies and NoData elsewhere, so a 0 or a category number
        // would be wrong.
        EXPECT_EQ(v.ToDouble(), 1.0);
        double x = 0, y = 0;
        region.PixelToMap(c, r, x, y);
        // The position goes through the source grid, not through the mask's own row and column, so
        // a shifted mask would count the wrong categories.
        covered.insert(Category(static_cast<int>((x - kX0) / kCellX), static_cast<int>((kY0 - y) / kCellY)));
      }
    return covered;
  }
};

TEST_F(CategoryRegions, ACategoryIsEveryRowTheValueListShowsAsIt) {
  // Each category fills one block of 4 columns by 3 rows, so 12 cells; "Forest" covers two of them
  // and must give 24.
  const int blockCells = 4 * 3;
  struct Case {
    const char* field;
    host::Variant value;
    bool text;
    std::multiset<int32_t> categories;
  };
  // Builds the expected multiset: each listed category 12 times.
  auto block = [&](std::initializer_list<int32_t> values) {
    std::multiset<int32_t> cells;
    for (int32_t v : values)
      for (int k = 0; k < blockCells; ++k) cells.insert(v);
    return cells;
  };
  const Case cases[] = {
      {"Name", host::Variant("Forest"), true, block({1, 2})},  // "forest" is the same category
      {"Name", host::Variant("O'Hara"), true, block({4})},
      {"Weight", host::Variant(2.5), false, block({1, 3})},
      {"Value", host::Variant(3.0), false, block({3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToString());
    const RasterRegionRecord region = Region(c.field, c.value, c.text);
    // The band's own reference is the target here, so the mask needs no projection and its cell
    // counts stay exact.
    const auto raster = MakeCategoryRegion(region, region.Band->SpatialReference());
    EXPECT_EQ(CategoriesCovered(*raster->Item(0)->RasterDataset()), c.categories);
  }
}

TEST_F(CategoryRegions, AMaskInAnotherReferenceIsProjectedWithoutGrowing) {
  // The first variable lies in WGS 84: every cell of the projected region
  // must come from a category cell (nearest neighbour never spreads a mask).
  progress_ = NewProgress();
  auto region = std::make_shared<RasterRegionRecord>(Region("Name", host::Variant("Water"), true));
  const SampleSourceItem item = SampleSourceItem::FromRegion(region);
  MahalVariableList variables = {RasterVariable("geo")};
  const auto result = Unify(variables, &item);
  ASSERT_TRUE(result && result->Region);
  const auto& projected = *result->Region;
  EXPECT_TRUE(projected.SpatialReference()->IsEqual(*result->SpatialReference));
  // The categories are known by UTM position, so each projected cell is taken back there to be
  // judged.
  auto utm = Named<host::RasterLayer>("land")->Raster()->SpatialReference();
  auto raster = const_cast<host::RasterDataset&>(projected).CreateDefaultRaster();
  auto cells = raster->CreatePixelBlock(host::PixelPair(projected.Width(), projected.Height()));
  raster->Read(host::PixelPair(0, 0), *cells);
  int valid = 0;
  for (int32_t r = 0; r < projected.Height(); ++r)
    for (int32_t c = 0; c < projected.Width(); ++c) {
      if (cells->GetVal(0, c, r).IsEmpty()) continue;
      ++valid;
      double x = 0, y = 0;
      projected.PixelToMap(c, r, x, y);
      host::Point centre;
      centre.PutCoords(x, y);
      centre.AssignSpatialReference(result->SpatialReference);
      centre.Project(utm);
      // A cell that spread past the block would fail: x = 500119 gives 3.97, so column 3 and
      // category 1 or 2, and y = 4000029 gives row 3 and category 4 in the east half.
      const int col = static_cast<int>(std::floor((centre.X() - kX0) / kCellX));
      const int row = static_cast<int>(std::floor((kY0 - centre.Y()) / kCellY));
      EXPECT_EQ(Category(col, row), 3) << "cell " << c << ", " << r;
    }
  // An empty mask would pass the loop without a single check, so at least one valid cell is
  // required.
  EXPECT_GT(valid, 0);
}

}  // namespace
}  // namespace quarnel
