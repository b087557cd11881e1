// The class colours of the land-facet layer and the value-column names of
// the cell statistics table.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetLayer.h"

namespace quarnel {
namespace {

TEST(LandFacetColor, FixedPalettesUpToFiveClassesThenAClampedRamp) {
  struct Case {
    int32_t value, largest;
    std::array<int32_t, 3> rgb;
  } cases[] = {
      {1, 1, {34, 102, 51}},
      {1, 3, {69, 117, 181}},
      {2, 3, {255, 255, 191}},
      {3, 3, {214, 47, 39}},
      {4, 4, {11, 44, 122}},
      {2, 5, {240, 180, 17}},
      // Chosen by the largest class, so a class missing below it keeps the
      // palette: classes 1 and 3 are drawn as in a three-class raster.
      {1, 3, {69, 117, 181}},
      {6, 6, {189, 57, 61}},  // steps (24, -12, -24)
      {2, 6, {93, 105, 157}},
      {10, 10, {195, 54, 55}},   // steps (14, -7, -14)
      {1, 290, {69, 117, 181}},  // 145 / 290 = 0.5 rounds to 0
      {200, 290, {69, 117, 181}},
      // 139 classes: green steps of -1 would fall below 0.
      {139, 139, {207, 0, 43}},
  };
  for (const auto& c : cases) EXPECT_EQ(LandFacetColor(c.value, c.largest), c.rgb) << c.value << " of " << c.largest;
}

TEST(CellTableValueColumns, DbaseNamesDistinctFromThoseBefore) {
  EXPECT_EQ(CellTableValueColumns("landforms [Band #2]", {"elevation_m", "9slope", "elevation_k", "ndvi"}),
            (std::vector<std::string>{"landforms_", "elevation_", "z9slope", "elevation1", "ndvi"}));
}

}  // namespace
}  // namespace quarnel
