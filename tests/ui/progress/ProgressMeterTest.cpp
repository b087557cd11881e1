/*
 * Runs the two-bar and one-bar progress meters as a computation would, with a clock that the tests
 * set and advance by hand. StartJob prepares and shows a meter, the tests report steps through
 * Est_Time_Left or Est_Time_Left_Short, and the captions and bar widths are read back. A step
 * redraws once its percentage is at least 0.1 above the meter's mark, and each redraw moves the
 * mark up by 0.1, so the expected labels depend on how many calls came before. The clock must be
 * set before StartJob, which takes the begin time from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/forms/Actions.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "ui/progress/frmKelProgressMeter.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace quarnel {
namespace {

// Installs the driver for the length of one test and takes it out again, because the setting made
// by SetDriver outlives the fixture object. The clock is put to start first, so begin, completion
// and current times can be compared as fixed texts.
class ProgressMeters : public testing::Test {
 protected:
  void SetUp() override {
    forms::SetDriver(driver);
    driver->Clock()->Set(start);
  }
  void TearDown() override { forms::SetDriver(nullptr); }

  // The job's set-up and showing, as the computations do it.
  template <class Meter>
  std::shared_ptr<Meter> StartJob(int32_t count, bool expanded = true) {
    // The expanded state and the begin time are given before the caption line, since that line
    // loads the window, and loading writes the labels and sizes the frame.
    auto meter = forms::MakeForm<Meter>();
    meter->SetSetExpanded(expanded);
    meter->SetSetAutoClose(false);
    meter->SetShouldContinue(true);
    meter->SetProgBeginTime(os::Now());
    meter->SetProgRecCount(count);
    meter->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));  // loads the window
    meter->Frame()->SetVisible(true);
    meter->cmdDetails.SetVisible(true);
    meter->cmdStop.SetVisible(true);
    return meter;
  }

  // The clock counts in milliseconds; the 64-bit factor keeps the product in range past 2,147,483
  // seconds, where an int would overflow.
  void AdvanceSeconds(int seconds) { driver->Clock()->Advance(seconds * 1000LL); }

  const os::DateTime start{2024, 5, 1, 9, 0, 0};
  std::shared_ptr<forms::TestDriver> driver = std::make_shared<forms::TestDriver>();
};

TEST_F(ProgressMeters, LoadingResetsTheLabelsAndSizesTheFrame) {
  auto meter = StartJob<frmKelProgressMeter>(10, false);
  EXPECT_TRUE(meter->Topmost());
  EXPECT_EQ(meter->lblBeginTime.Caption(), "Began Job: 5/1/2024 9:00:00 AM");
  EXPECT_EQ(meter->lblTimeLeft.Caption(), "Estimated time remaining: ---:---:---");
  EXPECT_EQ(meter->lblEstCompletionTime.Caption(), "Estimated completion time: -----------");
  EXPECT_EQ(meter->lblPercentDone.Caption(), "(00.0%)");
  EXPECT_EQ(meter->lblPercentDoneShort.Caption(), "(0%)");
  EXPECT_EQ(meter->icnProgressLine.Width(), 0);
  EXPECT_EQ(meter->icnProgressLineShort.Width(), 1);

  // What the window has beyond its inner height, divided by 15 to match the units of the frame's
  // height. Opening the details adds the same amount to both meters: 348 - 182 = 166 here and 319
  // - 153 = 166 for the one-bar meter.
  const int32_t border = (meter->Height() - meter->ScaleHeight()) / 15;
  EXPECT_EQ(meter->Frame()->Height(), border + 182);
  EXPECT_EQ(meter->cmdDetails.Caption(), "Show Details");
  EXPECT_FALSE(meter->txtDetails.Visible());
  driver->Act().Press(meter->cmdDetails);
  EXPECT_EQ(meter->Frame()->Height(), border + 348);
  EXPECT_EQ(meter->cmdDetails.Caption(), "Minimize");
  EXPECT_TRUE(meter->txtDetails.Visible());
  EXPECT_TRUE(meter->SetExpanded());

  auto basic = StartJob<frmKelProgressMeterBasic>(10, false);
  EXPECT_FALSE(basic->Topmost());
  const int32_t basicBorder = (basic->Height() - basic->ScaleHeight()) / 15;
  EXPECT_EQ(basic->Frame()->Height(), basicBorder + 153);
  driver->Act().Press(basic->cmdDetails);
  EXPECT_EQ(basic->Frame()->Height(), basicBorder + 319);
}

TEST_F(ProgressMeters, TwoBarLabelsForTheFirstStepAndForPlainAndLoopEstimates) {
  auto meter = StartJob<frmKelProgressMeter>(7);
  // The call takes the flag by reference and clears it at step 1 when no loop counter is given;
  // both time labels then show dashes. The percentage is 1/7 = 14.2857, rounded to two decimals.
  bool estimate = true;
  meter->Est_Time_Left(1, "Reading layers", "Step ", estimate);
  EXPECT_FALSE(estimate);
  EXPECT_EQ(meter->lblPercentDone.Caption(), "(14.29%)");
  EXPECT_EQ(meter->lblRecordNumber.Caption(), "Step 1 of 7...");
  EXPECT_EQ(meter->lblIndex.Caption(), "Reading layers");
  EXPECT_EQ(meter->icnProgressLine.Width(), 589);  // 4125 / 7 = 589.28
  EXPECT_EQ(meter->lblTimeLeft.Caption(), "Estimated time remaining:  -------");
  EXPECT_EQ(meter->lblEstCompletionTime.Caption(), "Estimated completion time:  -------");

  // The plain estimate is elapsed x count / step: 30 x 8 / 2 = 120 s in total, so 90 s are left
  // and the end is 9:02:00. With a loop count of 10 at counter 2, 40 s become 400 s in total and
  // 360 s left. One step of two after 86401 s leaves 86401 s, one more than a day, and shows
  // dashes. At 43201 s for two steps of four the total is 86402 s, so the completion carries the
  // next date.
  const struct {
    int32_t count, step, elapsed, adjustCount, adjustCounter;
    const char* timeLeft;
    const char* completion;
  } cases[] = {
      {8, 2, 30, -999, -999, "Estimated time remaining:  0:01:30", "Estimated completion time: 9:02:00 AM"},
      {8, 5, 40, 10, 2, "Estimated time remaining:  0:06:00", "Estimated completion time: 9:06:40 AM"},
      {2, 1, 86401, -999, 2, "Estimated time remaining:  -------", "Estimated completion time:  -------"},
      {4, 2, 43201, -999, -999, "Estimated time remaining:  12:00:01",
       "Estimated completion time: 9:00:02 AM, 5/2/2024"},
      {1, 2, 100, -999, -999, "Estimated time remaining:  0:00:-50", "Estimated completion time: 9:00:50 AM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    // The case before has moved the clock, so it goes back to start before StartJob reads the
    // begin time.
    driver->Clock()->Set(start);
    auto m = StartJob<frmKelProgressMeter>(c.count);
    AdvanceSeconds(c.elapsed);
    bool flag = true;
    // In the last case step 2 lies past a count of 1: 100 x 1 / 2 = 50 s in total, so the time
    // left is -50 s and the completion lies before the current time.
    m->Est_Time_Left(c.step, "step", "Step ", flag, c.adjustCount, c.adjustCounter);
    EXPECT_EQ(m->lblTimeLeft.Caption(), c.timeLeft);
    EXPECT_EQ(m->lblEstCompletionTime.Caption(), c.completion);
  }
}

TEST_F(ProgressMeters, TimeLabelsChangeAtMostOncePerSecondAndSkippedCallsShowTheHeaderAlone) {
  auto meter = StartJob<frmKelProgressMeter>(100000);
  AdvanceSeconds(10);
  // Step 200 is 0.2 % and takes the mark to 0.1; 10 x 100000 / 200 = 5000 s leaves 4990 s, shown
  // as 1:23:10. Step 250 is 0.25 %, enough for the next threshold of 0.2 but not for the 0.3 after
  // it, which is why the repeated call falls back to the header.
  bool estimate = true;
  meter->Est_Time_Left(200, "a", "Row ", estimate);
  EXPECT_EQ(meter->lblTimeLeft.Caption(), "Estimated time remaining:  1:23:10");
  meter->Est_Time_Left(250, "b", "Row ",
                       estimate);  // redrawn, but in the same second
  EXPECT_EQ(meter->lblRecordNumber.Caption(), "Row 250 of 100,000...");
  EXPECT_EQ(meter->lblTimeLeft.Caption(), "Estimated time remaining:  1:23:10");
  meter->Est_Time_Left(250, "c", "Row ",
                       estimate);  // not redrawn: the header alone
  EXPECT_EQ(meter->lblRecordNumber.Caption(), "Row ");
  EXPECT_EQ(meter->lblIndex.Caption(), "c");
  AdvanceSeconds(1);
  // Step 300 reaches 0.3 % and a new second has begun, so the time is worked out again: 11 x
  // 100000 / 300 = 3666.67 s, less 11 s is 3655.67 s, shown as 3656 s.
  meter->Est_Time_Left(300, "d", "Row ", estimate);
  EXPECT_EQ(meter->lblTimeLeft.Caption(), "Estimated time remaining:  1:00:56");
}

TEST_F(ProgressMeters, InnerBarRedrawsByTheSameRuleAndResets) {
  auto meter = StartJob<frmKelProgressMeter>(3);
  meter->ResetShortTimer();
  int redraws = 0;
  std::string lastLabel;
  // Each of the 1000 steps is worth 0.1 %, just what a redraw needs. Counting label changes counts
  // redraws here because no two steps share a percentage text.
  for (int32_t n = 1; n <= 1000; ++n) {
    meter->Est_Time_Left_Short(n, "point", 1000);
    if (meter->lblPercentDoneShort.Caption() != lastLabel) {
      ++redraws;
      lastLabel = meter->lblPercentDoneShort.Caption();
    }
  }
  EXPECT_EQ(redraws, 1000);
  EXPECT_EQ(lastLabel, "(100%)");
  EXPECT_EQ(meter->icnProgressLineShort.Width(), 4125);
  // The reset takes the inner mark back to 0; without it a second inner loop would face a mark
  // near 100 and stay undrawn up to its last step.
  meter->ResetShortTimer();
  EXPECT_EQ(meter->LastPercentShort(), 0);
  EXPECT_EQ(meter->lblIndexShort.Caption(), "   ");
}

TEST_F(ProgressMeters, OneBarEstimatesInWholeSecondsWithoutOverflow) {
  // The total is elapsed x count / step in whole seconds, halves going to the even number, and the
  // elapsed time is taken off afterwards. In the last row 100000 x 21475 = 2,147,500,000, just
  // over the 32-bit limit of 2,147,483,647; the total is 42950 s and half of it is left.
  const struct {
    int32_t count, step, elapsed;
    const char* timeLeft;
  } cases[] = {
      {3, 2, 5, "Estimated time remaining:  0:00:03"},               // 7.5 rounds to 8
      {5, 2, 5, "Estimated time remaining:  0:00:07"},               // 12.5 rounds to 12
      {4, 1, 9, "Estimated time remaining:  0:00:27"},               // the first step shows
                                                                     // an estimate
      {100000, 50000, 21475, "Estimated time remaining:  5:57:55"},  // 100000 x 21475 leaves 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    driver->Clock()->Set(start);
    auto meter = StartJob<frmKelProgressMeterBasic>(c.count);
    AdvanceSeconds(c.elapsed);
    meter->Est_Time_Left(c.step, "row", "Row ");
    EXPECT_EQ(meter->lblTimeLeft.Caption(), c.timeLeft);
  }
}

TEST_F(ProgressMeters, ASecondPassResumesDrawingOnceItsPercentageReachesTheMark) {
  auto meter = StartJob<frmKelProgressMeterBasic>(5);
  // Five steps of 20 % redraw five times but move the mark only to 0.5. The longer pass therefore
  // stays undrawn until it shows 0.6 %, and step 100 of 20000 is just 0.5 %.
  for (int32_t n = 1; n <= 5; ++n) meter->Est_Time_Left(n, "layer", "Layer ");
  EXPECT_NEAR(meter->LastPercent(), 0.5f, 1e-6);
  meter->SetProgRecCount(20000);
  meter->Est_Time_Left(100, "row", "Row ");
  EXPECT_EQ(meter->lblRecordNumber.Caption(), "Row ");
  meter->Est_Time_Left(119, "row", "Row ");  // 0.595 % shows as 0.6
  EXPECT_EQ(meter->lblRecordNumber.Caption(), "Row 119 of 20,000...");
  EXPECT_EQ(meter->lblPercentDone.Caption(), "(0.6%)");
}

// At a job's end the meter shows the job's last state, though the redraw
// rule left it undrawn: a last step given within the same second as the
// one before, a step after a jump the mark had not caught up with, a Stop
// seen at a step not yet carried out, an inner loop too long to redraw at
// its first pass.
TEST_F(ProgressMeters, AtTheJobsEndTheMeterShowsTheJobsLastState) {
  struct Case {
    const char* name;
    int32_t firstPass;  // steps 1 to this, when > 0, on a first count of as many
    int32_t count;      // the count of the pass the job ends in
    int32_t lastStep;   // steps 1 to this of it
    bool stop;
    const char* percent;
    const char* record;
    const char* timeLeft;
  } cases[] = {
      // A first pass of 1000 steps takes the mark to 100: no step of the second redraws.
      {"completed, a second pass the mark ran past", 1000, 10, 10, false, "(100%)", "Row 10 of 10...",
       "Estimated time remaining:  0:00:00"},
      {"stopped at the report of the fourth step", 0, 4, 4, true, "(75%)", "Row 3 of 4...",
       "Estimated time remaining:  -------"},
      {"failed after two steps", 0, 4, 2, false, "(50%)", "Row 2 of 4...", "Estimated time remaining:  -------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->Clock()->Set(start);
    auto meter = StartJob<frmKelProgressMeterBasic>(c.firstPass > 0 ? c.firstPass : c.count);
    for (int32_t n = 1; n <= c.firstPass; ++n) meter->Est_Time_Left(n, "layer", "Layer ");
    meter->SetProgRecCount(c.count);
    for (int32_t n = 1; n <= c.lastStep; ++n) meter->Est_Time_Left(n, "row", "Row ");
    // Stop arrives after step 4 was reported, so that step counts as not carried out and 3 of 4 =
    // 75 % is left to show. In the failed case no Stop is pressed and the reported step 2 stands.
    if (c.stop) driver->Act().Press(meter->cmdStop);
    // The caption Close tells the meter that the job is over, and the 500 ms that follow let its
    // timer draw; together they bring out a step that the redraw rule skipped.
    meter->cmdStop.SetCaption("Close");
    driver->AdvanceClock(500);
    EXPECT_EQ(meter->lblPercentDone.Caption(), c.percent);
    EXPECT_EQ(meter->lblRecordNumber.Caption(), c.record);
    EXPECT_EQ(meter->lblTimeLeft.Caption(), c.timeLeft);
  }

  auto meter = StartJob<frmKelProgressMeter>(2);
  bool estimate = true;
  meter->Est_Time_Left(2, "Calculating Distances...", "Step ", estimate);
  meter->ResetShortTimer();
  meter->Est_Time_Left_Short(1, "point", 5000);  // 0.02 %: not drawn
  EXPECT_EQ(meter->lblPercentDoneShort.Caption(), "(0%)");
  meter->cmdStop.SetCaption("Close");
  driver->AdvanceClock(500);
  // The inner bar catches up to 1/5000 = 0.02 % although that lies below the 0.1 % threshold, and
  // the outer bar keeps its 100 %.
  EXPECT_EQ(meter->lblPercentDoneShort.Caption(), "(0.02%)");
  EXPECT_EQ(meter->lblIndexShort.Caption(), "point");
  EXPECT_EQ(meter->lblPercentDone.Caption(), "(100%)");
}

// What cmdStop does depends on its caption: as Stop it clears ShouldContinue and leaves the window
// loaded, even when pressed twice, and as Close it unloads the window.
TEST_F(ProgressMeters, StopClearsTheFlagAndCloseUnloads) {
  auto meter = StartJob<frmKelProgressMeter>(10);
  driver->Act().Press(meter->cmdStop);
  EXPECT_FALSE(meter->ShouldContinue());
  EXPECT_EQ(meter->cmdStop.Caption(), "Stop");
  driver->Act().Press(meter->cmdStop);
  EXPECT_TRUE(meter->IsLoaded());
  meter->cmdStop.SetCaption("Close");
  driver->Act().Press(meter->cmdStop);
  EXPECT_FALSE(meter->IsLoaded());

  auto basic = StartJob<frmKelProgressMeterBasic>(10);
  auto frame = basic->Frame();
  basic->cmdStop.SetCaption("Close");
  driver->Act().Press(basic->cmdStop);
  EXPECT_FALSE(basic->IsLoaded());
  EXPECT_NE(basic->Frame(),
            frame);  // the one-bar meter released its frame with the window
}

TEST_F(ProgressMeters, ClosingTheWindowStopsTheJobAndADroppedMeterLeavesNoWindow) {
  auto meter = StartJob<frmKelProgressMeterBasic>(10);
  driver->Act().Close(*meter);
  EXPECT_FALSE(meter->ShouldContinue());

  // Kept as a bare address for the search in LoadedForms. After the block the meter is gone, so
  // the pointer may be compared but must not be followed.
  forms::Form* raw = nullptr;
  {
    auto dropped = StartJob<frmKelProgressMeter>(10);
    raw = dropped.get();
    const auto loaded = forms::LoadedForms();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), raw), loaded.end());
  }
  const auto loaded = forms::LoadedForms();
  EXPECT_EQ(std::find(loaded.begin(), loaded.end(), raw), loaded.end());
}

TEST_F(ProgressMeters, TheClockChangesOncePerSecond) {
  auto meter = StartJob<frmKelProgressMeter>(10);
  std::vector<std::string> shown{meter->lblCurrentTime.Caption()};
  // Eight ticks of 500 ms cover four seconds. Ticks that repeat the text are not recorded, so the
  // start time and four new seconds make five entries.
  for (int i = 0; i < 8; ++i) {
    driver->AdvanceClock(500);
    if (meter->lblCurrentTime.Caption() != shown.back()) shown.push_back(meter->lblCurrentTime.Caption());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"9:00:00 AM", "9:00:01 AM", "9:00:02 AM", "9:00:03 AM", "9:00:04 AM"}));
}

}  // namespace
}  // namespace quarnel
