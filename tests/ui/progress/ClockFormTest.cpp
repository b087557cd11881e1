/*
 * Loads the clock form under a test driver and compares the hands' end points with CalcEndCoords,
 * first at loading and again after the driver's clock has run the form's timer.
 */
#include <gtest/gtest.h>

#include "platform/forms/TestDriver.h"
#include "ui/progress/ClockHands.h"
#include "ui/progress/frmClock.h"

namespace quarnel {
namespace {

TEST(ClockForm, LoadingShowsTickOneAndTheTimerTurnsTheHands) {
  auto driver = std::make_shared<forms::TestDriver>();
  forms::SetDriver(driver);
  {
    auto clock = forms::MakeForm<frmClock>();
    clock->Load();
    EXPECT_EQ(clock->TickCount(), 1);
    EXPECT_TRUE(clock->Topmost());
    int32_t x = 0, y = 0;
    CalcEndCoords(3045, 540, 330, 1, x, y);
    EXPECT_EQ(clock->lineMinute.X2(), x);
    EXPECT_EQ(clock->lineHour.X2(), 3045);  // 1/12 degree is drawn straight up
    EXPECT_EQ(clock->lineHour.Y2(), 320);
    // Loading drew tick 1, so 29 steps of 50 ms bring the count to 30, where the hour hand stands
    // at 30/12 = 2.5 degrees.
    for (int i = 0; i < 29; ++i) driver->AdvanceClock(50);
    EXPECT_EQ(clock->TickCount(), 30);
    CalcEndCoords(3045, 540, 220, 2, x, y);  // 2.5 degrees is drawn at 2
    EXPECT_EQ(clock->lineHour.X2(), x);
    EXPECT_EQ(clock->lineHour.Y2(), y);
    forms::Unload(*clock);
  }
  forms::SetDriver(nullptr);
}

}  // namespace
}  // namespace quarnel
