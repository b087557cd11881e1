#pragma once
// The two-bar progress meter of the statistics and Mahalanobis jobs: the main
// bar counts the job's steps, the inner bar a loop inside the current step.
// A command creates one per run (forms::MakeForm) and hands it to its
// computation through the extension's ProgressMeterForm; the samplers see it
// as their SamplingMeter.

#include <cstdint>
#include <string>

#include "stats/SamplingMeter.h"
#include "ui/progress/ProgressMeterCore.h"

namespace quarnel {

class frmKelProgressMeter : public ProgressMeterCore, public SamplingMeter {
 public:
  frmKelProgressMeter();

  // Restarts the inner bar: clock, "(0%)", a 1-twip fill, a blank text.
  void ResetShortTimer();
  // Inner-bar progress of pass theRecordNumber of theRecordCount.
  void Est_Time_Left_Short(int32_t theRecordNumber, const std::string& theCurrentDescription, int32_t theRecordCount);
  // Main-bar progress. The estimate is switched off (booCalcEstTimeLeft set
  // False) on the first step or the first pass of a counted loop; the defaults
  // -999 select the plain estimate count x elapsed / step.
  void Est_Time_Left(int32_t theRecordNumber, const std::string& theCurrentDescription,
                     const std::string& strRecNumHeader, bool& booCalcEstTimeLeft, int32_t lngAdjustCount = -999,
                     int32_t lngAdjustCounter = -999);

  forms::Label lblIndexShort;
  forms::PictureBox pct_barBorderShort;
  forms::PictureBox icnProgressLineShort;
  forms::Label lblPercentDoneShort;

  // SamplingMeter: the inner bar and both fills repainted; the Stop button's
  // answer; "Close" on the Stop button.
  void ShowSamplingProgress(int32_t done, const std::string& text, int32_t total) override;
  bool SamplingShouldContinue() override { return ShouldContinue(); }
  void ShowSamplingStopped() override { cmdStop.SetCaption("Close"); }

  // The redraw marks (for tests and the jobs' own throttles).
  double LastPercent() const { return theLastPercent_; }
  double LastPercentShort() const { return theLastPercentShort_; }

 protected:
  void Form_Load() override;
  // The inner bar at the last pass its loop gave, drawn or not.
  void ShowInnerBarEnd() override;

 private:
  double theLastPercent_ = 0;
  double theLastPercentShort_ = 0;
  struct LastPass {
    bool given = false;
    int32_t pass = 0;
    int32_t count = 0;
    std::string description;
  };
  LastPass lastShort_;
};

}  // namespace quarnel
