// The connected pieces of a region and the union of polygons: the worked
// cases as one table, the failures, and random regions against both the
// plain pairwise loop (merge, test again) and 8-connected labelling of cells.

#include "tools/dova_zezars/ConnectedComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/Geometry.h"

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
std::shared_ptr<host::ObjectArray> PlainLoop(const host::Polygon& region, double& largest) {
  std::vector<std::shared_ptr<host::Polygon>> pending;
  for (int32_t i = 0; i < region.PartCount(); ++i) pending.push_back(region.Part(i));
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
    auto plain = PlainLoop(*region, plainLargest);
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

}  // namespace
}  // namespace quarnel
