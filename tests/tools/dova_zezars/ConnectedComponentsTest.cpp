// The connected pieces of a region and the union of polygons: the worked
// cases as one table, the failures, random regions against both the plain
// pairwise loop (merge, test again) and 8-connected labelling of cells, and
// regions of a real conversion clipped by awkward blocks, joined by shared
// corners, against the polygon relation alone.

#include "tools/dova_zezars/ConnectedComponents.h"

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/Arrays.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/PreparedGeometry.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

using Ring = std::vector<host::Point>;

Ring Square(double x, double y, double size) { return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}; }

// A region whose parts are the given member polygons, in that order.
std::shared_ptr<host::Polygon> Region(const std::vector<std::vector<Ring>>& members) {
  auto region = std::make_shared<host::Polygon>();
  for (const auto& rings : members) region->AddPolygon(rings);
  return region;
}

std::vector<double> Areas(const host::ObjectArray& components) {
  std::vector<double> areas;
  for (const auto& c : components.Elements()) areas.push_back(std::dynamic_pointer_cast<host::Polygon>(c)->Area());
  return areas;
}

class ConnectedComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override { forms::SetDriver(driver_); }
  void TearDown() override { forms::SetDriver(nullptr); }
  std::shared_ptr<forms::TestDriver> driver_ = std::make_shared<forms::TestDriver>();
};

TEST_F(ConnectedComponentsTest, WorkedCases) {
  struct Case {
    const char* name;
    std::vector<std::vector<Ring>> parts;
    double largestBefore;
    std::vector<double> areas;  // of the components, in order
    double largestAfter;
  };
  const std::vector<Case> cases = {
      {"one part", {{Square(0, 0, 3)}}, 0, {9}, 9},
      // Outer, outer, middle: the first is merged with the middle, and the
      // merged polygon then with the other outer one.
      {"three squares in the awkward order", {{Square(0, 0, 1)}, {Square(2, 0, 1)}, {Square(1, 0, 1)}}, 0, {3}, 3},
      {"a corner touch", {{Square(0, 0, 1)}, {Square(1, 1, 1)}}, 0, {2}, 2},
      {"areas 4 and 9 in that order", {{Square(0, 0, 2)}, {Square(5, 5, 3)}}, 0, {4, 9}, 9},
      {"equal areas", {{Square(0, 0, 2)}, {Square(5, 5, 2)}}, 0, {4, 4}, 4},
      {"a largest area passed in above all", {{Square(0, 0, 2)}, {Square(5, 5, 3)}}, 100, {4, 9}, 100},
      // The order follows the first part of each component, not its size.
      {"components ordered by their first part",
       {{Square(10, 0, 1)}, {Square(0, 0, 3)}, {Square(11, 0, 1)}},
       0,
       {2, 9},
       9},
      // A part brings its holes; an island inside a hole stays apart.
      {"a hole and an island in it", {{Square(0, 0, 5), Square(1, 1, 3)}, {Square(2, 2, 1)}}, 0, {16, 1}, 16},
  };
  for (const auto& c : cases) {
    double largest = c.largestBefore;
    auto components = ReturnBetterConnectedComponents(Region(c.parts), largest);
    ASSERT_TRUE(components) << c.name;
    EXPECT_EQ(Areas(*components), c.areas) << c.name;
    EXPECT_EQ(largest, c.largestAfter) << c.name;
  }
  EXPECT_TRUE(driver_->ErrorReports().empty());
}

TEST_F(ConnectedComponentsTest, EmptyInputIsAReportedErrorAndOneItemComesBackAsItself) {
  double largest = 7;
  EXPECT_EQ(ReturnBetterConnectedComponents(std::make_shared<host::Polygon>(), largest), nullptr);
  EXPECT_EQ(largest, 7);
  ASSERT_EQ(driver_->ErrorReports().size(), 1u);
  EXPECT_NE(driver_->ErrorReports()[0].find("ReturnBetterConnectedComponents"), std::string::npos);

  auto one = host::ObjectArray::Create();
  auto square = Region({{Square(0, 0, 1)}});
  one->Add(square);
  EXPECT_EQ(CombinePolygons(one), square);
  EXPECT_EQ(CombinePolygons(host::ObjectArray::Create()), nullptr);
  ASSERT_EQ(driver_->ErrorReports().size(), 2u);
  EXPECT_NE(driver_->ErrorReports()[1].find("CombinePolygons"), std::string::npos);

  // Two squares sharing an edge become one rectangle.
  auto two = host::ObjectArray::Create();
  two->Add(Region({{Square(0, 0, 1)}}));
  two->Add(Region({{Square(1, 0, 1)}}));
  auto rectangle = CombinePolygons(two);
  ASSERT_TRUE(rectangle);
  EXPECT_EQ(rectangle->PartCount(), 1);
  EXPECT_EQ(rectangle->Area(), 2);
}

// The pairwise loop: take the first pending polygon, merge everything not
// disjoint from it and test the merged polygon again, until nothing merges.
std::shared_ptr<host::ObjectArray> PlainLoop(std::vector<std::shared_ptr<host::Polygon>> pending, double& largest) {
  auto result = host::ObjectArray::Create();
  while (!pending.empty()) {
    auto f = pending.front();
    pending.erase(pending.begin());
    auto group = host::ObjectArray::Create();
    group->Add(f);
    std::vector<std::shared_ptr<host::Polygon>> rest;
    for (const auto& g : pending) {
      if (f->Disjoint(*g))
        rest.push_back(g);
      else
        group->Add(g);
    }
    if (group->Count() > 1) {
      rest.insert(rest.begin(), CombinePolygons(group));
    } else {
      result->Add(f);
      if (f->Area() > largest) largest = f->Area();
    }
    pending = rest;
  }
  return result;
}

// Cells of a random grid (unit squares), some of them chosen: the region is
// their union; its components are the 8-connected groups of chosen cells.
TEST_F(ConnectedComponentsTest, RandomRegionsAgreeWithThePlainLoopAndWithCellLabelling) {
  std::mt19937 random(24);
  for (int round = 0; round < 12; ++round) {
    const int n = 6 + round;
    std::vector<int> chosen(n * n);
    std::bernoulli_distribution pick(0.3 + 0.02 * round);
    host::GeometryBag cells;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        if ((chosen[r * n + c] = pick(random))) cells.AddGeometry(Region({{Square(c, r, 1)}}));
    if (cells.GeometryCount() == 0) continue;
    auto region = std::make_shared<host::Polygon>();
    region->ConstructUnion(cells);

    // Labelling: component sizes in the order of their first cell in the
    // region's part order are not known here, so compare as multisets and
    // the order against the plain loop.
    std::vector<int> label(n * n, -1);
    std::vector<double> sizes;
    for (int start = 0; start < n * n; ++start) {
      if (!chosen[start] || label[start] >= 0) continue;
      std::vector<int> stack{start};
      label[start] = static_cast<int>(sizes.size());
      double size = 0;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        ++size;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            const int r = at / n + dr, c = at % n + dc;
            if (r < 0 || c < 0 || r >= n || c >= n || !chosen[r * n + c] || label[r * n + c] >= 0) continue;
            label[r * n + c] = label[start];
            stack.push_back(r * n + c);
          }
      }
      sizes.push_back(size);
    }

    double largest = 0, plainLargest = 0;
    auto components = ReturnBetterConnectedComponents(region, largest);
    std::vector<std::shared_ptr<host::Polygon>> parts;
    for (int32_t i = 0; i < region->PartCount(); ++i) parts.push_back(region->Part(i));
    auto plain = PlainLoop(parts, plainLargest);
    ASSERT_TRUE(components);
    const auto areas = Areas(*components);
    EXPECT_EQ(areas, Areas(*plain)) << "round " << round;
    EXPECT_EQ(largest, plainLargest) << "round " << round;
    auto sortedAreas = areas;
    std::sort(sortedAreas.begin(), sortedAreas.end());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sortedAreas, sizes) << "round " << round;
    EXPECT_EQ(largest, sizes.back());
    // The same pieces, in the same order: each equals its plain twin.
    for (int32_t i = 0; i < components->Count() && i < plain->Count(); ++i) {
      auto a = std::dynamic_pointer_cast<host::Polygon>(components->Element(i));
      auto b = std::dynamic_pointer_cast<host::Polygon>(plain->Element(i));
      EXPECT_TRUE(a->Equals(*b)) << "round " << round << ", component " << i;
    }
  }
  EXPECT_TRUE(driver_->ErrorReports().empty());
}

// Regions of value 1 of a real conversion (4-connected, cell edges) in a
// block: a region inside it as a whole region, any other clipped to it, as
// the termini take them. Joining whole regions by their shared corners must
// give the very components the polygon relation gives on every pair.
TEST_F(ConnectedComponentsTest, WholeRegionsJoinedByCornersGiveTheComponentsOfTheRelation) {
  constexpr int kSize = 24;
  constexpr double kX0 = 500000, kY0 = 4000240, kCell = 10;
  auto x = [&](double c) { return std::to_string(kX0 + c * kCell); };
  auto y = [&](double r) { return std::to_string(kY0 - r * kCell); };
  auto ring = [&](std::vector<std::pair<double, double>> corners) {
    std::string text = "(";
    corners.push_back(corners.front());
    for (size_t i = 0; i < corners.size(); ++i)
      text += (i ? "," : "") + x(corners[i].first) + " " + y(corners[i].second);
    return text + ")";
  };
  struct Block {
    const char* what;
    std::string wkt;
  };
  const Block blocks[] = {
      {"cell-aligned rectangle", "POLYGON(" + ring({{2, 2}, {20, 2}, {20, 21}, {2, 21}}) + ")"},
      {"edges through the middle of cells",
       "POLYGON(" + ring({{1.5, 2.5}, {21.5, 2.5}, {21.5, 20.5}, {1.5, 20.5}}) + ")"},
      {"edges through cell corners on a diagonal", "POLYGON(" + ring({{0, 0}, {24, 24}, {0, 24}}) + ")"},
      {"a slanted edge off the grid", "POLYGON(" + ring({{0.3, 0.1}, {23.7, 3.9}, {22.1, 23.6}, {1.2, 20.2}}) + ")"},
      {"a hole through cells", "POLYGON(" + ring({{0, 0}, {24, 0}, {24, 24}, {0, 24}}) + "," +
                                   ring({{8.5, 8.5}, {8.5, 15.5}, {15.5, 15.5}, {15.5, 8.5}}) + ")"},
      {"two parts touching at a corner", "MULTIPOLYGON((" + ring({{0, 0}, {12, 0}, {12, 12}, {0, 12}}) + "),(" +
                                             ring({{12, 12}, {23.5, 12}, {23.5, 23.5}, {12, 23.5}}) + "))"},
      {"two parts along one grid line", "MULTIPOLYGON((" + ring({{0, 0}, {11, 0}, {11, 24}, {0, 24}}) + "),(" +
                                            ring({{11, 3.5}, {24, 3.5}, {24, 18}, {11, 18}}) + "))"},
  };

  std::mt19937 random(44);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Runs of cells, rings with an island in the hole and diagonal chains:
    // corner touches inside, on holes and along the block edges.
    std::bernoulli_distribution pick(0.35 + 0.05 * round);
    std::vector<int32_t> cells(kSize * kSize);
    for (auto& v : cells) v = pick(random) ? 1 : 0;
    for (int k = 0; k < kSize; ++k) cells[k * kSize + k] = 1;
    for (int r = 4; r <= 8; ++r)
      for (int c = 4; c <= 8; ++c) cells[r * kSize + c] = (r == 4 || r == 8 || c == 4 || c == 8 || (r == 6 && c == 6));
    // A hole with a notch, and an island at the notch's corner: a corner
    // shared on the ring of a hole.
    for (int r = 12; r <= 18; ++r)
      for (int c = 12; c <= 18; ++c)
        cells[r * kSize + c] = r == 12 || r == 18 || c == 12 || c == 18 || (r == 13 && c == 13) || (r == 14 && c == 14);
    fixtures::TempDir dir;
    fixtures::RasterSpec spec;
    spec.width = spec.height = kSize;
    spec.geotransform = {kX0, kCell, 0, kY0, 0, -kCell};
    spec.nodata = 0;
    fixtures::WriteIntTiff(dir.path() + "/cells.tif", spec, cells);
    auto folder = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
    auto regions = host::RasterConversionOperator().ToFeatureClass(
        folder->OpenRasterDataset("cells.tif"), host::Query<host::Workspace>(folder), "regions.shp", false);
    std::vector<std::shared_ptr<host::Polygon>> candidates;
    auto cursor = regions->Search(nullptr, false);
    while (auto feature = cursor->NextFeature())
      candidates.push_back(std::dynamic_pointer_cast<host::Polygon>(feature->Shape()));
    ASSERT_GT(candidates.size(), 10u);

    for (const auto& block : blocks) {
      SCOPED_TRACE(block.what);
      OGRGeometry* ogr = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(block.wkt.c_str(), nullptr, &ogr), OGRERR_NONE);
      auto shape = host::GeometryFromOgr(ogr, nullptr);
      OGRGeometryFactory::destroyGeometry(ogr);
      const host::PreparedGeometry prepared(*shape);
      std::vector<ComponentPart> fast, relation;
      std::vector<std::shared_ptr<host::Polygon>> plainParts;
      int whole = 0;
      for (const auto& candidate : candidates) {
        const bool inside = prepared.Contains(*candidate);
        auto piece = inside
                         ? candidate
                         : std::dynamic_pointer_cast<host::Polygon>(candidate->Intersect(*shape, shape->Dimension()));
        if (!piece || piece->IsEmpty()) continue;
        for (int32_t i = 0; i < piece->PartCount(); ++i) {
          fast.push_back({piece->Part(i), inside});
          relation.push_back({piece->Part(i), false});
          plainParts.push_back(piece->Part(i));
          whole += inside;
        }
      }
      ASSERT_GT(whole, 0);
      double fastLargest = 0, relationLargest = 0, plainLargest = 0;
      auto a = ConnectedComponentsOfParts(fast, fastLargest);
      auto b = ConnectedComponentsOfParts(relation, relationLargest);
      auto plain = PlainLoop(plainParts, plainLargest);
      ASSERT_EQ(a->Count(), b->Count());
      ASSERT_EQ(a->Count(), plain->Count());
      EXPECT_EQ(fastLargest, relationLargest);
      EXPECT_EQ(fastLargest, plainLargest);
      EXPECT_EQ(Areas(*a), Areas(*b));
      EXPECT_EQ(Areas(*a), Areas(*plain));
      for (int32_t i = 0; i < a->Count(); ++i) {
        auto pa = std::dynamic_pointer_cast<host::Polygon>(a->Element(i));
        auto pb = std::dynamic_pointer_cast<host::Polygon>(b->Element(i));
        EXPECT_EQ(pa->VertexCoordinates(), pb->VertexCoordinates()) << "component " << i;
        EXPECT_TRUE(pa->Equals(*std::dynamic_pointer_cast<host::Polygon>(plain->Element(i)))) << "component " << i;
      }
    }
  }
  EXPECT_TRUE(driver_->ErrorReports().empty());
}

}  // namespace
}  // namespace quarnel
