/*
 * Progress window with two bars: the main one carries the time estimates, the short one tracks a
 * separate count that its caller passes in. Both update methods ask RedrawStep whether the bar is
 * due to move, and each bar has its own last-percent mark, so neither disturbs the other. The main
 * controls, the begin time and the main record count come from ProgressMeterCore. Form_Load starts
 * both bars from zero, and ResetShortTimer restarts the short one alone.
 */
#include "ui/frmKelProgressMeter.h"

#include "platform/forms/DoEvents.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "ui/DialogSupport.h"
#include "ui/ProgressRules.h"

namespace quarnel {

frmKelProgressMeter::frmKelProgressMeter()
    : ProgressMeterCore("frmKelProgressMeter", "frmKelProgressMeter", 5220, 2730, false),
      lblIndexShort(this, "lblIndexShort"),
      pct_barBorderShort(this, "pct_barBorderShort"),
      icnProgressLineShort(this, "icnProgressLineShort", &pct_barBorderShort),
      lblPercentDoneShort(this, "lblPercentDoneShort") {
  lblBeginTime.Design().Top = 60;
  lblIndex.Design().Top = 390;
  lblRecordNumber.Design().Top = 630;
  lblTimeLeft.Design().Top = 885;
  lblEstCompletionTime.Design().Top = 1125;
  pct_barBorder.Design().Top = 1380;
  lblPercentDone.Design().Top = 1380;
  chkClose.Design().Top = 2430;
  cmdDetails.Design().Top = 2400;
  cmdStop.Design().Top = 2400;
  txtDetails.Design().Top = 2745;

  auto& text = lblIndexShort.Design();
  DesignBox(text, 90, 1770, 765, 195);
  text.BackStyle = 0;
  text.AutoSize = true;
  auto& trough = pct_barBorderShort.Design();
  DesignBox(trough, 15, 2010, 4215, 300);
  // The trough is this control's parent, so the position counts from the trough's corner: 15 +
  // 4125 = 4140 stays within its width of 4215.
  auto& fill = icnProgressLineShort.Design();
  DesignBox(fill, 15, 60, 4125, 105);
  fill.BorderStyle = 0;
  fill.BackColor = forms::vbWindowBackground;
  auto& percent = lblPercentDoneShort.Design();
  DesignBox(percent, 4425, 2010, 465, 270);
  percent.BackStyle = 0;
  percent.AutoSize = true;
  percent.Alignment = 2;
  percent.Font = {"Arial", 11.25, false, false, false};
}

void frmKelProgressMeter::Form_Load() {
  try {
    theLastPercent_ = 0;
    LoadCommon(true, false);
    ResetShortTimer();
  } catch (...) {
    Report("Form_Load");
  }
}

// Needed before the short bar starts on a new count: the redraw test compares with
// theLastPercentShort_, and a mark left from the earlier count would distort it. The main bar's
// mark is left alone.
void frmKelProgressMeter::ResetShortTimer() {
  try {
    lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));
    lblPercentDoneShort.SetCaption("(0%)");
    icnProgressLineShort.SetWidth(1);
    lblIndexShort.SetCaption("   ");
    theLastPercentShort_ = 0;
    Refresh();
    forms::DoEvents();
  } catch (...) {
    Report("ResetShortTimer");
  }
}

void frmKelProgressMeter::Est_Time_Left_Short(int32_t theRecordNumber, const std::string& theCurrentDescription,
                                              int32_t theRecordCount) {
  try {
    const BarStep step = RedrawStep(theRecordNumber, theRecordCount, theLastPercentShort_);
    if (step.redraw) {
      // Lets waiting window messages, such as button clicks and repaints, be handled while the
      // caller's loop is running.
      forms::DoEvents();
      // The new mark is worked out from the old mark alone, not from step.percent.
      theLastPercentShort_ = AdvanceMark(theLastPercentShort_);
      lblIndexShort.SetCaption(theCurrentDescription);
      // Measured against the trough's present width rather than the design width, so the fill
      // still fits after a resize.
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

void frmKelProgressMeter::Est_Time_Left(int32_t theRecordNumber, const std::string& theCurrentDescription,
                                        const std::string& strRecNumHeader, bool& booCalcEstTimeLeft,
                                        int32_t lngAdjustCount, int32_t lngAdjustCounter) {
  try {
    const BarStep step = RedrawStep(theRecordNumber, recCount_, theLastPercent_);
    // Between redraws just the two texts change; the clock, the estimate and the message loop are
    // left out, which keeps the cost per record low.
    if (!step.redraw) {
      lblIndex.SetCaption(theCurrentDescription);
      lblRecordNumber.SetCaption(strRecNumHeader);
    } else {
      forms::DoEvents();
      theLastPercent_ = AdvanceMark(theLastPercent_);
      lblIndex.SetCaption(theCurrentDescription);
      DrawMainBar(theRecordNumber, strRecNumHeader, step.fraction, step.percent);

      const os::DateTime now = os::Now();
      const double elapsed = static_cast<double>(os::SecondsBetween(beginTime_, now));
      const double total = EstimateTotalSeconds(theRecordNumber, recCount_, elapsed, lngAdjustCount, lngAdjustCounter);
      // The flag is the caller's own variable and is only ever switched off here. A caller that
      // passes it again keeps getting the dashes until it sets the flag back itself.
      if (!EstimateStaysOn(theRecordNumber, lngAdjustCounter)) booCalcEstTimeLeft = false;
      if (booCalcEstTimeLeft) {
        const int32_t remaining = os::CLng(total - elapsed);
        // Redraws can follow each other quickly, so the time labels wait until a whole second has
        // passed since dateLastUpdate_.
        if (os::SecondsBetween(dateLastUpdate_, now) >= 1) {
          lblCurrentTime.SetCaption(os::FormatDate(now, "ttttt"));
          WriteEstimateLabels(now, total, remaining);
        }
      } else {
        lblTimeLeft.SetCaption("Estimated time remaining:  -------");
        lblEstCompletionTime.SetCaption("Estimated completion time:  -------");
      }
    }
    // Reached with or without a redraw, so the captions set above show at once.
    lblRecordNumber.Refresh();
    pct_barBorder.Refresh();
    Refresh();
  } catch (...) {
    Report("Est_Time_Left");
  }
}

}  // namespace quarnel
