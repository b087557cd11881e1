/*
 * Drives a one-bar progress window for a counted job. Loading resets the last percentage; each
 * step then goes to the shared MainBarStep together with a callback that works out the time
 * estimate from the elapsed seconds. Exceptions are caught and passed to Report under the method's
 * own name.
 */
#include "ui/progress/frmKelProgressMeterBasic.h"

#include "platform/os/Clock.h"
#include "ui/progress/ProgressRules.h"

namespace quarnel {

namespace {
// Begin line, index, record, time left, completion, bar, close box, buttons,
// details.
constexpr MeterTops kKelProgressMeterBasicTops{90, 720, 450, 975, 1245, 1560, 1965, 1935, 2310};
}  // namespace

frmKelProgressMeterBasic::frmKelProgressMeterBasic()
    : ProgressMeterCore("frmKelProgressMeterBasic", "progress_single", 4785, 2295, true, kKelProgressMeterBasicTops) {}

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
    MainBarStep(theRecordNumber, theCurrentDescription, strRecNumHeader, theLastPercent_, [&] {
      const os::DateTime now = os::Now();
      const int64_t elapsed = os::SecondsBetween(beginTime_, now);
      const int64_t total = EstimateTotalSecondsWide(theRecordNumber, recCount_, elapsed);
      // At least one second must have passed since the last update before the labels change. With
      // 120 s estimated in total and 30 s elapsed, 90 s go out as the time left.
      if (os::SecondsBetween(dateLastUpdate_, now) >= 1) {
        WriteEstimateLabels(now, static_cast<double>(total), total - elapsed);
      }
    });
  } catch (...) {
    Report("Est_Time_Left");
  }
}

}  // namespace quarnel
