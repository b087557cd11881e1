/*
 * Checks the arithmetic of RecordAxis and PlaceAxis on a single axis, with no form or control
 * involved. A table records a position and size in one container, then asks for the placement in a
 * resized container and again in the original one. An empty optional in the result means that the
 * mode leaves that value as it is.
 */
#include "ui/AnchorRules.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

struct AxisCase {
  const char* what;
  int32_t mode;
  double position, size, container, resized;
  std::optional<double> expectPosition, expectSize;
};

TEST(AnchorRules, EachModeRecordsAndPlacesOneAxis) {
  // Mode 3 keeps container minus size, 6000 - 5000 = 1000, so 7000 gives 6000 and 500 gives -500.
  // Mode 4 keeps the centre at (2000 + 1000) / 6000 = 0.5, so 8000 puts the centre at 4000 and the
  // position at 3000.
  const AxisCase cases[] = {
      {"0 proportional place and size", 0, 1500, 3000, 6000, 8000, 2000, 4000},
      {"1 fixed place, proportional size", 1, 1500, 3000, 6000, 8000, std::nullopt, 4000},
      {"2 fixed place and size", 2, 1500, 3000, 6000, 8000, std::nullopt, std::nullopt},
      {"3 far margin kept, growing", 3, 120, 5000, 6000, 7000, std::nullopt, 6000},
      {"3 far margin kept, shrinking", 3, 120, 5000, 6000, 4000, std::nullopt, 3000},
      {"3 container below the margin (the control refuses it)", 3, 120, 5000, 6000, 500, std::nullopt, -500},
      {"4 centre at the same fraction", 4, 2000, 2000, 6000, 8000, 3000, std::nullopt},
      {"5 distance from the far edge", 5, 4800, 300, 6000, 7500, 6300, std::nullopt},
      {"6 proportional size, far margin kept", 6, 1000, 3000, 6000, 8000, 2000, 4000},
      {"unknown mode", 7, 1000, 3000, 6000, 8000, std::nullopt, std::nullopt},
      {"negative mode", -1, 1000, 3000, 6000, 8000, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AxisAnchors axis;
    RecordAxis(axis, c.mode, c.position, c.size, c.container);
    EXPECT_EQ(axis.first.AnchorType, c.mode);
    const AxisPlacement placed = PlaceAxis(axis, c.resized);
    // Stops here on a mismatch, so the dereferences below cannot hit an empty optional.
    ASSERT_EQ(placed.position.has_value(), c.expectPosition.has_value());
    ASSERT_EQ(placed.size.has_value(), c.expectSize.has_value());
    if (c.expectPosition) {
      EXPECT_NEAR(*placed.position, *c.expectPosition, 1e-3);
    }
    if (c.expectSize) {
      EXPECT_NEAR(*placed.size, *c.expectSize, 1e-3);
    }

    // Back at the registration size every mode restores place and size.
    const AxisPlacement back = PlaceAxis(axis, c.container);
    if (back.position) {
      EXPECT_NEAR(*back.position, c.position, 1e-3);
    }
    if (back.size) {
      EXPECT_NEAR(*back.size, c.size, 1e-3);
    }
  }
}

TEST(AnchorRules, ValuesAreStoredInSinglePrecisionAndBoundsStayAtTheirDefaults) {
  AxisAnchors axis;
  RecordAxis(axis, 0, 1000, 1000, 3000);
  // One third has no exact binary form, so equality needs the stored value to be rounded to float.
  EXPECT_EQ(axis.first.Value, static_cast<float>(1000.0 / 3000.0));
  EXPECT_EQ(axis.first.MinValue, -2147483647);
  EXPECT_EQ(axis.first.MaxValue, 2147483647);
  AxisAnchors unknown;
  RecordAxis(unknown, 9, 1000, 1000, 3000);
  EXPECT_EQ(unknown.first.AnchorType, 9);
  EXPECT_EQ(unknown.first.Value, 0.0f);
  EXPECT_EQ(unknown.size.Value, 0.0f);
}

}  // namespace
}  // namespace quarnel
