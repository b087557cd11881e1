/*
 * Tests the arithmetic behind the progress meters without a window: when a step redraws, how the
 * mark moves, how wide the fill is, and how times are estimated and written. The caller keeps the
 * mark: RedrawStep compares a step with it, and the caller must store the result of AdvanceMark
 * after each redraw, or the threshold would stay where it is.
 */
#include "ui/progress/ProgressRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarnel {
namespace {

TEST(ProgressRules, FirstStepOfSevenRedrawsAtFourteenPointTwoNine) {
  const BarStep step = RedrawStep(1, 7, 0.0);
  EXPECT_TRUE(step.redraw);
  EXPECT_EQ(PercentLabel(step.percent), "(14.29%)");
  // The bar is 4215 wide, but a full fill is 4125, so a seventh of it is 589.29.
  EXPECT_NEAR(FillWidth(step.fraction, 4215), 4125.0 / 7, 1e-3);
  EXPECT_DOUBLE_EQ(AdvanceMark(0.0), 0.1);
}

TEST(ProgressRules, NothingIsDrawnForStepZeroOrNoCount) {
  const struct { int32_t step, count; } cases[] = {{0, 10}, {5, 0}, {5, -3}, {-1, 10}};
  for (const auto& c : cases) {
    // Both mark types are tried, as the rule accepts a double or a float.
    EXPECT_FALSE(RedrawStep(c.step, c.count, 0.0).redraw) << c.step << " of " << c.count;
    EXPECT_FALSE(RedrawStep(c.step, c.count, 0.0f).redraw) << c.step << " of " << c.count;
  }
}

// Runs a whole job through the rule and returns the steps that redrew.
template <class Mark>
std::vector<int32_t> RedrawnSteps(int32_t count, Mark& mark, int32_t first = 1, int32_t last = -1) {
  // The mark comes in by reference and keeps its value afterwards, so a second call acts as a
  // second pass. A negative last stands for the count.
  std::vector<int32_t> redrawn;
  if (last < 0) last = count;
  for (int32_t n = first; n <= last; ++n) {
    if (RedrawStep(n, count, mark).redraw) {
      redrawn.push_back(n);
      mark = AdvanceMark(mark);
    }
  }
  return redrawn;
}

TEST(ProgressRules, TenThousandStepsRedrawExactlyAThousandTimes) {
  // One step is 0.01 %, so every tenth one reaches the next 0.1. The exact count also shows that
  // adding 0.1 a thousand times does not drift far enough to lose or gain a redraw, in double or
  // in float.
  double mark = 0;
  const auto redrawn = RedrawnSteps(10000, mark);
  ASSERT_EQ(redrawn.size(), 1000u);
  EXPECT_EQ(redrawn.front(), 10);
  EXPECT_EQ(redrawn.back(), 10000);
  EXPECT_EQ(PercentLabel(RedrawStep(10000, 10000, 0.0).percent), "(100%)");

  float singleMark = 0;
  EXPECT_EQ(RedrawnSteps(10000, singleMark).size(), 1000u);
}

TEST(ProgressRules, HundredThousandStepsRedrawAboutEveryHundredthCall) {
  double mark = 0;
  const auto redrawn = RedrawnSteps(100000, mark, 1, 1000);
  ASSERT_EQ(redrawn.size(), 10u);
  // The percentage is rounded to two decimals first: 0.096 % shows as 0.1
  // and 0.196 % as 0.2.
  EXPECT_EQ(redrawn.front(), 96);
  EXPECT_EQ(redrawn[1], 196);
  for (size_t i = 1; i < redrawn.size(); ++i) {
    EXPECT_NEAR(redrawn[i] - redrawn[i - 1], 100, 5);
  }
}

TEST(ProgressRules, AJumpRedrawsEveryCallUntilTheMarkCatchesUp) {
  double mark = 0.1;
  int redraws = 0;
  // A redraw needs at least the mark plus 0.1, so the last one happens at a mark of 49.9.
  while (RedrawStep(50, 100, mark).redraw) {
    mark = AdvanceMark(mark);
    ++redraws;
  }
  // The mark moves from 0.1 to 50 in steps of 0.1: 499 redraws at 50%.
  EXPECT_EQ(redraws, 499);
}

TEST(ProgressRules, ASecondPassResumesOnceItsPercentageReachesTheMark) {
  double mark = 0;
  RedrawnSteps(5, mark);
  EXPECT_NEAR(mark, 0.5, 1e-12);
  // The mark left at 0.5 asks for 0.6 %: step 118 gives 0.59 %, too little, and step 119 is the
  // first to round up to it.
  const auto second = RedrawnSteps(20000, mark, 1, 200);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), 119);  // 0.595 % rounds to 0.6

  float singleMark = 0;
  RedrawnSteps(5, singleMark);
  const auto secondSingle = RedrawnSteps(20000, singleMark, 1, 200);
  ASSERT_FALSE(secondSingle.empty());
  EXPECT_EQ(secondSingle.front(), 119);
}

TEST(ProgressRules, PastTheCountTheFillAndPercentageRunOver) {
  const BarStep step = RedrawStep(15, 10, 0.0);
  EXPECT_TRUE(step.redraw);
  // Steps past the count are not clamped: 15 of 10 gives 150 % and a fill wider than the full
  // 4125.
  EXPECT_EQ(PercentLabel(step.percent), "(150%)");
  EXPECT_GT(FillWidth(step.fraction, 4215), 4125);
}

TEST(ProgressRules, TwoBarEstimates) {
  // Here -999 stands for no loop value. The counted loop turns 40 s at counter 2 into 400 s, which
  // fits one finished pass of ten; the plain rule would give 40 x 8 / 5 = 64 s.
  const struct {
    const char* what;
    int32_t step, count;
    double elapsed;
    int32_t adjustCount, adjustCounter;
    double total;
  } cases[] = {
      {"plain", 2, 8, 30, -999, -999, 120},
      {"counted loop", 5, 8, 40, 10, 2, 400},
      {"loop count below one falls back", 2, 8, 30, 0, 5, 120},
      {"first pass of a loop falls back", 2, 8, 30, 10, 1, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double total = EstimateTotalSeconds(c.step, c.count, c.elapsed, c.adjustCount, c.adjustCounter);
    EXPECT_DOUBLE_EQ(total, c.total);
  }
  EXPECT_EQ(HoursMinutesSeconds(120 - 30), "0:01:30");
  EXPECT_EQ(HoursMinutesSeconds(400 - 40), "0:06:00");
  EXPECT_EQ(HoursMinutesSeconds(3725), "1:02:05");
  // A negative time puts the sign on the minutes and on the seconds separately.
  EXPECT_EQ(HoursMinutesSeconds(-90), "0:-01:-30");

  EXPECT_FALSE(EstimateStaysOn(1, -999));
  EXPECT_FALSE(EstimateStaysOn(7, 1));
  EXPECT_TRUE(EstimateStaysOn(2, -999));
  EXPECT_TRUE(EstimateStaysOn(2, 2));
}

TEST(ProgressRules, OneBarEstimateRoundsHalfToEvenAndDoesNotOverflow) {
  // The largest product here, 2147483647 x 86400, is about 1.86 x 10^14 and needs the 64-bit type.
  const struct {
    int32_t step, count;
    int64_t elapsed, total;
  } cases[] = {
      {2, 3, 5, 8},   // 7.5
      {2, 5, 5, 12},  // 12.5
      {1, 4, 9, 36},
      // 100000 rows after about six hours: the product leaves the 32-bit range.
      {50000, 100000, 21475, 42950},
      {1, std::numeric_limits<int32_t>::max(), 86400, int64_t{2147483647} * 86400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EstimateTotalSecondsWide(c.step, c.count, c.elapsed), c.total) << c.count << " x " << c.elapsed;
  }
  EXPECT_EQ(HoursMinutesSeconds(8 - 5), "0:00:03");
}

TEST(ProgressRules, CompletionShowsTheDateOnlyPastOneDay) {
  const os::DateTime start{2024, 5, 1, 9, 0, 0};
  // The date needs more than 86400 s, so exactly one day shows the time alone although it falls on
  // the next date.
  EXPECT_EQ(CompletionText(start, 86400), "9:00:00 AM");
  EXPECT_EQ(CompletionText(start, 86401), "9:00:01 AM, 5/2/2024");
  EXPECT_EQ(CompletionText(start, 90), "9:01:30 AM");
}

}  // namespace
}  // namespace quarnel
