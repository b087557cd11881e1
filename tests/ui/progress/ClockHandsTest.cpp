/*
 * Checks CalcEndCoords, which turns a centre, a length and an azimuth in degrees clockwise from
 * straight up into end coordinates, with y growing downwards.
 */
#include "ui/progress/ClockHands.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(ClockHands, EndPoints) {
  // For 220 at 45 degrees each leg is 155.56: x = 3200.56 gives 3201 and y = 384.44 gives 384.
  const struct {
    double length, azimuth;
    int32_t x, y;
  } cases[] = {
      {330, 90, 3375, 540},  {330, 0, 3045, 210},  {330, 180, 3045, 870}, {330, -90, 2715, 540},  {330, 270, 2715, 540},
      {330, 450, 3375, 540}, {220, 45, 3201, 384}, {330, 720, 3045, 210}, {330, -450, 2715, 540},
  };
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    CalcEndCoords(3045, 540, c.length, c.azimuth, x, y);
    EXPECT_EQ(x, c.x) << c.azimuth;
    EXPECT_EQ(y, c.y) << c.azimuth;
  }
}

TEST(ClockHands, AzimuthsRoundToWholeDegreesHalfToEven) {
  const struct { double azimuth, drawnAs; } cases[] = {{44.5, 44}, {45.5, 46}, {2.5, 2}, {3.5, 4}, {359.5, 0}};
  for (const auto& c : cases) {
    int32_t x = 0, y = 0, ex = 0, ey = 0;
    // At length 1000 a neighbouring whole degree moves the end by about 17, so wrong rounding
    // shows.
    CalcEndCoords(3045, 540, 1000, c.azimuth, x, y);
    CalcEndCoords(3045, 540, 1000, c.drawnAs, ex, ey);
    EXPECT_EQ(x, ex) << c.azimuth;
    EXPECT_EQ(y, ey) << c.azimuth;
  }
}

}  // namespace
}  // namespace quarnel
