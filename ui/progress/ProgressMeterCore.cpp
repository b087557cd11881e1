/*
 * Builds the common controls of a progress window, sizes the frame that hosts it and turns a job's
 * step reports into a bar, a percentage and time labels. A derived meter calls LoadCommon when it
 * loads, then passes its reports to MainBarStep, which records the step, applies the redraw rule
 * and calls back for the meter's estimate. Stop travels the other way: a click or a closed window
 * clears continue_, and the job learns of it by polling. The caption of cmdStop tells whether the
 * job still runs; the timer watches it to draw the end state once.
 */
#include "ui/progress/ProgressMeterCore.h"

#include <algorithm>

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/forms/DoEvents.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"
#include "ui/progress/ProgressRules.h"

namespace quarnel {

namespace {

constexpr int32_t kTransparent = 0;

template <typename State>
void DesignCaptioned(State& d, int32_t left, int32_t top, int32_t width, int32_t height, const char* caption) {
  DesignBox(d, left, top, width, height);
  d.Caption = caption;
}

std::string BeganText(const os::DateTime& now) {
  return "Began Job: " + os::FormatDate(now, "ddddd") + " " + os::FormatDate(now, "ttttt");
}

}  // namespace

// Members are built in the order the class declares them, so Picture1 and pct_barBorder must stay
// declared before the controls that take them as container. sourceFile is kept as a bare pointer
// for error reports and has to outlive the meter, as a string literal does.
ProgressMeterCore::ProgressMeterCore(const std::string& name, const char* sourceFile, int32_t designHeight,
                                     int32_t collapsedHeight, bool releaseFrameOnUnload, const MeterTops& tops)
    : forms::Form(name),
      lblBeginTime(this, "lblBeginTime"),
      Picture1(this, "Picture1"),
      lblCurrentTime(this, "lblCurrentTime", &Picture1),
      lblIndex(this, "lblIndex"),
      lblRecordNumber(this, "lblRecordNumber"),
      lblTimeLeft(this, "lblTimeLeft"),
      lblEstCompletionTime(this, "lblEstCompletionTime"),
      pct_barBorder(this, "pct_barBorder"),
      icnProgressLine(this, "icnProgressLine", &pct_barBorder),
      lblPercentDone(this, "lblPercentDone"),
      chkClose(this, "chkClose"),
      cmdDetails(this, "cmdDetails"),
      cmdStop(this, "cmdStop"),
      txtDetails(this, "txtDetails"),
      Timer1(this, "Timer1"),
      source_(sourceFile),
      designHeight_(designHeight),
      collapsedHeight_(collapsedHeight),
      releaseFrameOnUnload_(releaseFrameOnUnload) {
  auto& f = Design();
  f.Caption = " Current Status...";
  f.BorderStyle = 3;
  f.MinButton = false;
  f.MaxButton = false;
  f.ShowInTaskbar = false;
  f.Width = 5145 + 90;
  f.Height = designHeight + 420;

  DesignMeterLabel(lblBeginTime, 90, tops.beginTime, 750, 270);
  lblBeginTime.Design().Font = {"Arial", 11.25, false, false, false};
  DesignBox(Picture1.Design(), 3825, 30, 1305, 345);
  auto& clock = lblCurrentTime.Design();
  DesignBox(clock, 120, 30, 1020, 225);
  clock.Font = {"Arial", 9.75, true, false, false};
  clock.ForeColor = forms::RGB(0, 64, 0);
  clock.Alignment = 2;
  DesignMeterLabel(lblIndex, 90, tops.index, 375, 195);
  DesignMeterLabel(lblRecordNumber, 90, tops.recordNumber, 1020, 195);
  DesignMeterLabel(lblTimeLeft, 90, tops.timeLeft, 1260, 195);
  DesignMeterLabel(lblEstCompletionTime, 90, tops.estCompletionTime, 1950, 195);
  DesignBar(pct_barBorder, icnProgressLine, lblPercentDone, tops.bar);
  DesignCaptioned(chkClose.Design(), 75, tops.closeBox, 2340, 285, "Close When Finished...");
  DesignCaptioned(cmdDetails.Design(), 2655, tops.buttons, 1320, 315, "Show Details");
  DesignCaptioned(cmdStop.Design(), 4005, tops.buttons, 1080, 315, "Stop");
  DesignBox(txtDetails.Design(), 45, tops.details, 5055, 2430);
  Timer1.Design().Interval = 500;

  cmdDetails.Click = [this] { cmdDetails_Click(); };
  cmdStop.Click = [this] { cmdStop_Click(); };
  Timer1.Timer = [this] { Timer1_Timer(); };
}

ProgressMeterCore::~ProgressMeterCore() = default;

void ProgressMeterCore::DesignMeterLabel(forms::Label& label, int32_t left, int32_t top, int32_t width,
                                         int32_t height) {
  auto& d = label.Design();
  DesignBox(d, left, top, width, height);
  d.BackStyle = kTransparent;
  d.AutoSize = true;
}

void ProgressMeterCore::DesignBar(forms::PictureBox& trough, forms::PictureBox& fill, forms::Label& percent,
                                  int32_t top) {
  // The trough shows a white box in a grey outline; the fill a green bar of
  // the fill's full width, drawn from the left, so a part fill shows its left part.
  DesignBox(trough.Design(), 15, top, 4215, 300);
  DesignPicture(trough, DialogPicture::BarTrough);
  DesignPicture(fill, DialogPicture::BarFill);
  auto& f = fill.Design();
  // The fill sits inside the trough, so 15 and 60 count from the trough's corner. Its 4125 is the
  // trough's 4215 less 90, the margin FillWidth also takes off, so a fraction of 1 gives back the
  // full designed width.
  DesignBox(f, 15, 60, 4125, 105);
  f.BorderStyle = 0;
  f.BackColor = forms::vbWindowBackground;
  DesignMeterLabel(percent, 4425, top, 465, 270);
  percent.Design().Font = {"Arial", 11.25, false, false, false};
  percent.Design().Alignment = 2;
}

// The default for line is evaluated where Report is called, so the number passed on points into
// the catch block that reports. Calling through another helper would lose that.
void ProgressMeterCore::Report(const char* procedure, uint32_t line) {
  HandleProcedureError(true, procedure, source_, line);
}

// A failure is reported here and comes back as null, so callers have to test the result before
// using it.
std::shared_ptr<host::ModelessFrame> ProgressMeterCore::Frame() {
  try {
    if (!frame_) {
      frame_ = std::make_shared<host::ModelessFrame>();
      // The meter owns its frame; the frame refers to the meter without
      // owning it, so dropping the meter unloads it and takes the frame along.
      frame_->Create(std::shared_ptr<forms::Form>(std::shared_ptr<forms::Form>(), this));
      frame_->SetCaption(" Current Status:");
    }
    return frame_;
  } catch (...) {
    Report("Frame");
    return nullptr;
  }
}

bool ProgressMeterCore::ShouldContinue() { return continue_; }

void ProgressMeterCore::SetShouldContinue(bool booContinue) { continue_ = booContinue; }

void ProgressMeterCore::SetProgBeginTime(const os::DateTime& dateBeginTime) { beginTime_ = dateBeginTime; }

os::DateTime ProgressMeterCore::ProgBeginTime() { return beginTime_; }

void ProgressMeterCore::SetProgRecCount(int32_t lngRecCount) {
  try {
    recCount_ = lngRecCount;
    // The text is kept beside the number because DrawMainBar prints it at every redraw.
    strRecCount_ = InsertCommas(lngRecCount);
  } catch (...) {
    Report("ProgRecCount");
  }
}

// Stores the flag only; the window follows when ExpandProgress next runs, as it does at loading
// and on a Details click.
void ProgressMeterCore::SetSetExpanded(bool MakeExpanded) { expanded_ = MakeExpanded; }

bool ProgressMeterCore::SetExpanded() { return expanded_; }

void ProgressMeterCore::SetSetAutoClose(bool MakeAutoClose) { autoClose_ = MakeAutoClose; }

bool ProgressMeterCore::SetAutoClose() { return autoClose_; }

void ProgressMeterCore::ExpandProgress() {
  try {
    std::shared_ptr<host::ModelessFrame> frame = Frame();
    if (!frame) throw host::Error(host::err::ObjectNotSet, "ModelessFrame");
    // Form sizes are in twips and the frame's height in pixels, at 15 twips to the pixel. A
    // collapsedHeight_ of 2730 gives 182 pixels; the border is added before the sum is rounded.
    const double borderPixels = lngBorderHeight_ / 15.0;
    if (expanded_) {
      txtDetails.SetVisible(true);
      frame->SetHeight(os::CLng(borderPixels + designHeight_ / 15.0));
      cmdDetails.SetCaption("Minimize");
    } else {
      txtDetails.SetVisible(false);
      frame->SetHeight(os::CLng(borderPixels + collapsedHeight_ / 15.0));
      cmdDetails.SetCaption("Show Details");
    }
  } catch (...) {
    Report("ExpandProgress");
  }
}

void ProgressMeterCore::LoadCommon(bool topmost, bool clockAfterBeginLine) {
  if (topmost) SetTopmost(true);
  SetLeft(os::CLng(forms::Screen::Width() / 2.0 - Width() / 2.0));
  SetTop(os::CLng(forms::Screen::Height() / 2.0 - Height() / 2.0));
  // Outer height less inner height. ExpandProgress adds it to the frame's height, so it must be
  // measured before the call below.
  lngBorderHeight_ = os::CLng(static_cast<double>(Height() - ScaleHeight()));
  continue_ = true;
  dateLastUpdate_ = os::Now();
  chkClose.SetValue(autoClose_ ? 1 : 0);
  Frame();
  ExpandProgress();
  // Forgets the steps of an earlier load. Both resets come before Timer1_Timer, which reads
  // endShown_.
  lastStep_ = {};
  endShown_ = false;
  // Shows the moment of loading. The estimates count from beginTime_, which the job sets
  // separately.
  lblBeginTime.SetCaption(BeganText(os::Now()));
  if (clockAfterBeginLine) Timer1_Timer();
  lblTimeLeft.SetCaption("Estimated time remaining: ---:---:---");
  lblEstCompletionTime.SetCaption("Estimated completion time: -----------");
  lblPercentDone.SetCaption("(00.0%)");
  lblRecordNumber.SetCaption("-----");
  lblIndex.SetCaption("-----");
  icnProgressLine.SetWidth(0);
}

void ProgressMeterCore::DrawMainBar(int32_t step, const std::string& header, float fraction, float percent) {
  lblRecordNumber.SetCaption(header + InsertCommas(step) + " of " + strRecCount_ + "...");
  // With a trough of 4215, step 50 of 200 has a fraction of 0.25 and a fill of 0.25 x 4125 =
  // 1031.25, set as 1031.
  icnProgressLine.SetWidth(os::CLng(FillWidth(fraction, pct_barBorder.Width())));
  icnProgressLine.Refresh();
  lblPercentDone.SetCaption(PercentLabel(percent));
}

template <typename Mark>
void ProgressMeterCore::StepMainBar(int32_t step, const std::string& description, const std::string& header, Mark& mark,
                                    const std::function<void()>& estimate) {
  // Recorded before the redraw rule is asked, so ShowJobEnd can draw a step the rule skipped. The
  // count is copied too, so a later SetProgRecCount does not change what belongs to this step.
  lastStep_ = {true, step, recCount_, description, header};
  const BarStep bar = RedrawStep(step, recCount_, mark);
  if (!bar.redraw) {
    lblIndex.SetCaption(description);
    lblRecordNumber.SetCaption(header);
  } else {
    // Lets a waiting click run, so a Stop has cleared continue_ by the time the job polls after
    // this call. A call that does not redraw never gets here, and the click waits for the next
    // redraw.
    forms::DoEvents();
    // The mark moves by 0.1 and does not jump to the percentage reached. A job of 100 steps gains
    // 1% a step and so redraws at every one, while a job of 100000 steps redraws at about every
    // hundredth.
    mark = AdvanceMark(mark);
    lblIndex.SetCaption(description);
    DrawMainBar(step, header, bar.fraction, bar.percent);
    estimate();
  }
  lblRecordNumber.Refresh();
  pct_barBorder.Refresh();
  Refresh();
}

void ProgressMeterCore::MainBarStep(int32_t step, const std::string& description, const std::string& header,
                                    double& mark, const std::function<void()>& estimate) {
  StepMainBar(step, description, header, mark, estimate);
}

void ProgressMeterCore::MainBarStep(int32_t step, const std::string& description, const std::string& header,
                                    float& mark, const std::function<void()>& estimate) {
  StepMainBar(step, description, header, mark, estimate);
}

void ProgressMeterCore::ShowJobEnd() {
  // Set first, so that if a later line throws, the next timer tick does not start over.
  endShown_ = true;
  // Comes before the test of lastStep_, so an inner bar is finished even when the main bar was
  // given no step.
  ShowInnerBarEnd();
  if (!lastStep_.given) return;
  const bool stopped = !continue_;
  // A job sees a Stop at the report of a step it has not carried out yet.
  const int32_t step = stopped ? std::max(0, lastStep_.step - 1) : lastStep_.step;
  // The redraw answer is ignored here; the end state is drawn in any case. A job of 200 stopped at
  // the report of step 40 shows 39 of 200 and 19.5%.
  const BarStep bar = RedrawStep(step, lastStep_.count, 0.0);
  lblIndex.SetCaption(lastStep_.description);
  strRecCount_ = InsertCommas(lastStep_.count);
  DrawMainBar(step, lastStep_.header, bar.fraction, bar.percent);
  // A job that ended early without a Stop, say at 150 of 200, falls to the dashes as well, and so
  // does one with a count of zero.
  if (!stopped && lastStep_.count > 0 && step >= lastStep_.count) {
    const os::DateTime now = os::Now();
    lblEstCompletionTime.SetCaption("Estimated completion time: " + os::FormatDate(now, "ttttt"));
    lblTimeLeft.SetCaption("Estimated time remaining:  " + HoursMinutesSeconds(0));
  } else {
    lblTimeLeft.SetCaption("Estimated time remaining:  -------");
    lblEstCompletionTime.SetCaption("Estimated completion time:  -------");
  }
  Refresh();
}

void ProgressMeterCore::WriteEstimateLabels(const os::DateTime& now, double totalSeconds, int64_t remainingSeconds) {
  // Restarts the wait that a meter measures from dateLastUpdate_ before it writes new estimates.
  dateLastUpdate_ = now;
  lblEstCompletionTime.SetCaption("Estimated completion time: " + CompletionText(beginTime_, totalSeconds));
  lblTimeLeft.SetCaption("Estimated time remaining:  " + HoursMinutesSeconds(remainingSeconds));
}

void ProgressMeterCore::cmdDetails_Click() {
  try {
    expanded_ = !expanded_;
    ExpandProgress();
  } catch (...) {
    Report("cmdDetails_Click");
  }
}

void ProgressMeterCore::cmdStop_Click() {
  try {
    // The caption is the state: while it reads "Stop" the click only asks the job to end and the
    // window stays open. With another text, such as the job's "Close", the click unloads the
    // window.
    if (cmdStop.Caption() == "Stop") {
      continue_ = false;
    } else {
      forms::Unload(*this);
    }
  } catch (...) {
    Report("cmdStop_Click");
  }
}

// Closing the window is the Stop button as well: a job still running sees
// the cleared flag at its next check and ends.
void ProgressMeterCore::Form_QueryUnload(int& cancel, int mode) {
  (void)cancel;
  if (mode == 0) continue_ = false;
}

void ProgressMeterCore::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    strRecCount_.clear();
    // Without the flag the frame outlives the unload, and Frame() hands out the same one until the
    // meter itself goes.
    if (releaseFrameOnUnload_) frame_.reset();
  } catch (...) {
    Report("Form_Unload");
  }
}

// A meter its job has dropped takes its window and timer with it.
void ProgressMeterCore::Form_Terminate() {
  // The test keeps a window that is already unloaded from being unloaded a second time.
  if (IsLoaded()) forms::Unload(*this);
}

void ProgressMeterCore::Timer1_Timer() {
  try {
    // The job only changes the caption, so its end is noticed here, at the next tick. endShown_
    // keeps later ticks from drawing the end state again.
    if (!endShown_ && cmdStop.Caption() != "Stop") ShowJobEnd();
    const std::string now = os::FormatDate(os::Now(), "ttttt");
    // The timer's interval is shorter than a second, so many ticks find the same text and skip the
    // write and the DoEvents.
    if (now != lblCurrentTime.Caption()) {
      lblCurrentTime.SetCaption(now);
      forms::DoEvents();
    }
  } catch (...) {
    Report("Timer1_Timer");
  }
}

}  // namespace quarnel
