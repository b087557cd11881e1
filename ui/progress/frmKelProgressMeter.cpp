/*
 * Adds a second, inner bar to the common progress window, for a loop that runs inside one step of
 * the main job. Est_Time_Left reports the main steps and estimates the time left, while
 * Est_Time_Left_Short reports the inner passes and gives no estimate. The two bars keep separate
 * marks and last steps, so ResetShortTimer can start a new inner loop without touching the main
 * bar.
 */
#include "ui/progress/frmKelProgressMeter.h"

#include "platform/forms/DoEvents.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "ui/progress/ProgressRules.h"

namespace quarnel {

namespace {
// Begin line, index, record, time left, completion, main bar, close box,
// buttons, details.
constexpr MeterTops kTops{60, 390, 630, 885, 1125, 1380, 2430, 2400, 2745};
}  // namespace

// The collapsed height of 2730 ends just above the details box at 2745, so collapsing hides that
// box and nothing else. The false keeps the frame when the window unloads. The inner bar takes the
// space from 1770 to 2310, between the main bar and the buttons.
frmKelProgressMeter::frmKelProgressMeter()
    : ProgressMeterCore("frmKelProgressMeter", "frmKelProgressMeter", 5220, 2730, false, kTops),
      lblIndexShort(this, "lblIndexShort"),
      pct_barBorderShort(this, "pct_barBorderShort"),
      icnProgressLineShort(this, "icnProgressLineShort", &pct_barBorderShort),
      lblPercentDoneShort(this, "lblPercentDoneShort") {
  DesignMeterLabel(lblIndexShort, 90, 1770, 765, 195);
  DesignBar(pct_barBorderShort, icnProgressLineShort, lblPercentDoneShort, 2010);
}

void frmKelProgressMeter::Form_Load() {
  try {
    theLastPercent_ = 0;
    // The clock is not started here because ResetShortTimer writes it straight afterwards.
    LoadCommon(true, false);
    ResetShortTimer();
  } catch (...) {
    Report("Form_Load");
  }
}

void frmKelProgressMeter::ResetShortTimer() {
  try {
    lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));
    lblPercentDoneShort.SetCaption("(0%)");
    icnProgressLineShort.SetWidth(1);
    lblIndexShort.SetCaption("   ");
    // The mark has to go back with the bar. Left at 50 by an earlier loop, it would keep the next
    // one undrawn until about 50.1%.
    theLastPercentShort_ = 0;
    lastShort_ = {};
    Refresh();
    forms::DoEvents();
  } catch (...) {
    Report("ResetShortTimer");
  }
}

void frmKelProgressMeter::Est_Time_Left_Short(int32_t theRecordNumber, const std::string& theCurrentDescription,
                                              int32_t theRecordCount) {
  try {
    // Recorded even when nothing is drawn. Between redraws the inner description stays as it was,
    // and ShowInnerBarEnd later writes the last one given.
    lastShort_ = {true, theRecordNumber, theRecordCount, theCurrentDescription};
    const BarStep step = RedrawStep(theRecordNumber, theRecordCount, theLastPercentShort_);
    if (step.redraw) {
      forms::DoEvents();
      theLastPercentShort_ = AdvanceMark(theLastPercentShort_);
      lblIndexShort.SetCaption(theCurrentDescription);
      icnProgressLineShort.SetWidth(os::CLng(FillWidth(step.fraction, pct_barBorderShort.Width())));
      icnProgressLineShort.Refresh();
      lblPercentDoneShort.SetCaption(PercentLabel(step.percent));
    }
    pct_barBorderShort.Refresh();
    Refresh();
  } catch (...) {
    Report("Est_Time_Left_Short");
  }
}

void frmKelProgressMeter::ShowInnerBarEnd() {
  // Nothing was reported since the last reset, so the cleared inner bar stays as it is.
  if (!lastShort_.given) return;
  const BarStep step = RedrawStep(lastShort_.pass, lastShort_.count, 0.0);
  lblIndexShort.SetCaption(lastShort_.description);
  icnProgressLineShort.SetWidth(os::CLng(FillWidth(step.fraction, pct_barBorderShort.Width())));
  lblPercentDoneShort.SetCaption(PercentLabel(step.percent));
}

void frmKelProgressMeter::ShowSamplingProgress(int32_t done, const std::string& text, int32_t total) {
  Est_Time_Left_Short(done, text, total);
  Refresh();
  icnProgressLineShort.Refresh();
  icnProgressLine.Refresh();
}

void frmKelProgressMeter::Est_Time_Left(int32_t theRecordNumber, const std::string& theCurrentDescription,
                                        const std::string& strRecNumHeader, bool& booCalcEstTimeLeft,
                                        int32_t lngAdjustCount, int32_t lngAdjustCounter) {
  try {
    // The callback runs only at a redraw, after the bar is drawn. With the mark starting at 0,
    // step 0 never redraws, so the estimate does not divide by a zero step.
    MainBarStep(theRecordNumber, theCurrentDescription, strRecNumHeader, theLastPercent_, [&] {
      const os::DateTime now = os::Now();
      const double elapsed = static_cast<double>(os::SecondsBetween(beginTime_, now));
      const double total = EstimateTotalSeconds(theRecordNumber, recCount_, elapsed, lngAdjustCount, lngAdjustCounter);
      // Clears the caller's own variable, so later calls show dashes too until the caller sets it
      // again.
      if (!EstimateStaysOn(theRecordNumber, lngAdjustCounter)) booCalcEstTimeLeft = false;
      if (booCalcEstTimeLeft) {
        // Step 50 of 200 after 30 seconds gives a total of 120 and 90 remaining, shown as
        // "0:01:30".
        const int32_t remaining = os::CLng(total - elapsed);
        // Redraws can come many times a second; the time labels are rewritten only when a second
        // or more has passed since the last estimate.
        if (os::SecondsBetween(dateLastUpdate_, now) >= 1) {
          lblCurrentTime.SetCaption(os::FormatDate(now, "ttttt"));
          WriteEstimateLabels(now, total, remaining);
        }
      } else {
        lblTimeLeft.SetCaption("Estimated time remaining:  -------");
        lblEstCompletionTime.SetCaption("Estimated completion time:  -------");
      }
    });
  } catch (...) {
    Report("Est_Time_Left");
  }
}

}  // namespace quarnel
