/*
 * Progress window with a single bar and a time estimate that cannot be switched off. Form_Load
 * clears the percent mark, and each Est_Time_Left call asks RedrawStep whether the bar is due to
 * move. If it is, the bar is redrawn and the times may follow; if not, just the two captions
 * change. The controls, begin time and record count come from ProgressMeterCore.
 */
#include "ui/frmKelProgressMeterBasic.h"

#include "platform/forms/DoEvents.h"
#include "platform/os/Clock.h"
#include "ui/ProgressRules.h"

namespace quarnel {

frmKelProgressMeterBasic::frmKelProgressMeterBasic()
    : ProgressMeterCore("frmKelProgressMeterBasic", "progress_single", 4785, 2295, true) {
  lblBeginTime.Design().Top = 90;
  lblRecordNumber.Design().Top = 450;
  lblIndex.Design().Top = 720;
  lblTimeLeft.Design().Top = 975;
  lblEstCompletionTime.Design().Top = 1245;
  pct_barBorder.Design().Top = 1560;
  lblPercentDone.Design().Top = 1560;
  chkClose.Design().Top = 1965;
  cmdDetails.Design().Top = 1935;
  cmdStop.Design().Top = 1935;
  txtDetails.Design().Top = 2310;
}

void frmKelProgressMeterBasic::Form_Load() {
  try {
    theLastPercent_ = 0;
    LoadCommon(false, true);
  } catch (...) {
    Report("Form_Load");
  }
}

void frmKelProgressMeterBasic::Est_Time_Left(int32_t theRecordNumber, const std::string& theCurrentDescription,
                                             const std::string& strRecNumHeader) {
  try {
    const BarStep step = RedrawStep(theRecordNumber, recCount_, theLastPercent_);
    if (!step.redraw) {
      lblIndex.SetCaption(theCurrentDescription);
      lblRecordNumber.SetCaption(strRecNumHeader);
    } else {
      forms::DoEvents();
      theLastPercent_ = AdvanceMark(theLastPercent_);
      lblIndex.SetCaption(theCurrentDescription);
      DrawMainBar(theRecordNumber, strRecNumHeader, step.fraction, step.percent);

      const os::DateTime now = os::Now();
      const int64_t elapsed = os::SecondsBetween(beginTime_, now);
      // The estimate stays in whole 64-bit seconds: a total of 120 with 30 elapsed leaves 90.
      const int64_t total = EstimateTotalSecondsWide(theRecordNumber, recCount_, elapsed);
      // Limits the time labels to one update per second, however often the bar moves.
      if (os::SecondsBetween(dateLastUpdate_, now) >= 1) {
        WriteEstimateLabels(now, static_cast<double>(total), total - elapsed);
      }
    }
    lblRecordNumber.Refresh();
    pct_barBorder.Refresh();
    Refresh();
  } catch (...) {
    Report("Est_Time_Left");
  }
}

}  // namespace quarnel
