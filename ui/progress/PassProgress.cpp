/*
 * Drives the progress display of a two-pass job, feeding a meter window and the status bar's bar
 * with the same step or row numbers. Start has to run first, since it creates what the other
 * reports write to. NextStep then counts through pass 1, StartRows changes the scale to rows, and
 * RowStep and CheckRowReport serve pass 2. Reports and pulses end with the cancel check, which
 * leaves the job by throwing PassStopped. Stopped, Complete or Failed brings the display to its
 * final state.
 */
#include "ui/progress/PassProgress.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StatusBar.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace quarnel {
namespace {

const char* const kPassTwo = "Pass 2 of 2:  Extracting Cell Values...";

// Time first, then date: "ttttt" and "ddddd" are the format codes for the system's time and short
// date.
std::string Stamp(const os::DateTime& when) {
  return os::FormatDate(when, "ttttt") + ",  " + os::FormatDate(when, "ddddd");
}

}  // namespace

bool MeterBailOut(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                  const std::shared_ptr<host::Application>& application, const char* procedure, const char* moduleName,
                  bool topLevel) {
  // Remembers a Stop across the catch block: if writing the cancel note fails and the handler
  // returns, the result is still true and the job ends.
  bool stopped = false;
  try {
    auto extension = FindQuarnelExtension(application);
    if (!meter) RaiseError(host::err::ObjectNotSet, "The job has no progress meter");
    // Both settings are copied before the Stop test, so the extension has the user's latest choice
    // whether the job goes on or not.
    extension->SetProgressDialogAutoClose(meter->chkClose.Value() == 1);
    extension->SetProgressDialogSetExpanded(meter->SetExpanded());
    if (meter->ShouldContinue()) return false;
    stopped = true;
    const os::DateTime now = os::Now();
    const std::string note = "Operation cancelled prematurely at " + os::FormatDate(now, "Long Date") + ";  " +
                             os::FormatDate(now, "Long Time") + kCrLf + std::string(57, '-') + kCrLf +
                             ReturnTimeElapsed(meter->ProgBeginTime(), now);
    forms::Screen::SetMousePointer(0);
    // The note goes into the text box only. PassProgress keeps its own text in details_, so a
    // later AppendDetails would overwrite the note.
    const std::string text = meter->txtDetails.Text() + kCrLf + note;
    meter->txtDetails.SetText(text);
    meter->txtDetails.SetSelStart(static_cast<int32_t>(text.size()));
    if (meter->chkClose.Value() == 1) meter->Frame()->SetVisible(false);
    return true;
  } catch (...) {
    HandleProcedureError(topLevel, procedure, moduleName);
  }
  return stopped;
}

PassProgress::PassProgress(const ToolContext& context, int32_t stepCount, std::string rowDescription,
                           BailOutCheck bailOut)
    : context_(context), stepCount_(stepCount), rowDescription_(std::move(rowDescription)), bailOut_(bailOut) {}

void PassProgress::Yield() { context_.Application->DoEvents(); }

std::string PassProgress::PassOneMessage(const std::string& name) const {
  return "Pass 1 of 2:  Aligning projection, extent and cell size for '" + name + "'...";
}

// details_ holds the full text and the box is rewritten from it each time; the caret then goes to
// the end, behind the newest entry.
void PassProgress::AppendDetails(const std::string& stepText) {
  currentStep_ = stepText;
  details_ += " --> " + stepText + kCrLf + "          [time stamp " + Stamp(os::Now()) + "]" + kCrLf + kCrLf;
  meter_->txtDetails.SetText(details_);
  meter_->txtDetails.SetSelStart(static_cast<int32_t>(details_.size()));
}

void PassProgress::StepReport(const std::string& stepText, const std::string& description, const std::string& header,
                              int32_t number) {
  AppendDetails(stepText);
  meter_->Est_Time_Left(number, description, header);
  meter_->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));
  meter_->Refresh();
  meter_->icnProgressLine.Refresh();
  // Events are handled before the check because a click on Stop takes effect only when its message
  // is processed. In the other order the click would be noticed one report later.
  Yield();
  if (bailOut_(meter_, context_.Application)) throw PassStopped{};
}

void PassProgress::Start(const std::string& templateLabel) {
  statusBar_ = context_.Application->StatusBar();
  jobStart_ = os::Now();
  // Row reports are timed from here, not from StartRows. If pass 1 took 2 seconds or more, the
  // first cell of pass 2 already brings a report.
  lastRowReport_ = os::Now();
  meter_ = forms::MakeForm<frmKelProgressMeterBasic>();
  meter_->SetSetExpanded(true);
  meter_->SetSetAutoClose(context_.Extension->ProgressDialogAutoClose());
  // Replaces the reading taken above, so the time spent making the meter does not count as job
  // time.
  jobStart_ = os::Now();
  // MeterBailOut takes false as a Stop, so this must be set before the first StepReport runs its
  // check.
  meter_->SetShouldContinue(true);
  meter_->SetProgBeginTime(os::Now());
  meter_->SetProgRecCount(stepCount_);
  meter_->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));  // loads the meter
  meter_->lblBeginTime.SetCaption("Began Job: " + Stamp(jobStart_));
  details_ =
      std::string("Calculating...") + kCrLf + "Began Job: " + Stamp(jobStart_) + kCrLf + std::string(43, '-') + kCrLf;
  meter_->txtDetails.SetText(details_);
  auto frame = meter_->Frame();
  frame->SetCaption(" Current Status:");
  frame->SetVisible(true);
  meter_->cmdDetails.SetVisible(true);
  meter_->cmdStop.SetVisible(true);
  Yield();

  StepReport("Working on Step 1 of " + std::to_string(stepCount_) + "...",
             "Pass 1 of 2:  Aligning '" + templateLabel + "'...", "Calculating Data...", 1);
  statusBar_->ShowProgressBar(PassOneMessage(templateLabel), 0, stepCount_, 1, true);
  auto bar = statusBar_->ProgressBar();
  bar->SetMaxRange(stepCount_);
  bar->SetPosition(1);
  bar->Show();
}

void PassProgress::NextStep(const std::string& name) {
  // step_ begins at 1, the step Start reports itself, so the first call here reports 2. A job of 3
  // steps calls this twice.
  ++step_;
  auto bar = statusBar_->ProgressBar();
  bar->SetMaxRange(stepCount_);
  bar->SetPosition(step_);
  bar->SetMessage(PassOneMessage(name));
  bar->Show();
  Yield();
  StepReport("Working on Step " + std::to_string(step_) + " of " + std::to_string(stepCount_) + "...",
             "Pass 1 of 2:  Aligning '" + name + "'...", "Calculating Data...", step_);
  Yield();
}

// Adds no details entry and leaves the step number alone, so it can run many times within one
// step.
void PassProgress::Pulse() {
  meter_->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));
  meter_->Refresh();
  Yield();
  if (bailOut_(meter_, context_.Application)) throw PassStopped{};
}

void PassProgress::StartRows(int32_t rows) {
  // Besides the text of the row reports, this tells Complete that pass 2 took place: while it is
  // 0, no last row is reported.
  rows_ = rows;
  statusBar_->ShowProgressBar(kPassTwo, 0, rows, 1, true);
  statusBar_->ProgressBar()->SetPosition(1);
  statusBar_->ProgressBar()->Show();
  // From here on the meter's record count is in rows, matching the row numbers CheckRowReport
  // passes on.
  meter_->SetProgRecCount(rows);
}

void PassProgress::RowStep() {
  statusBar_->ProgressBar()->Step();
  Yield();
  // Sets the count one short of the limit: 63 + 1 reaches 64, so the row's first cell reads the
  // clock. CheckRowReport then sets it to 0 and the next reading comes 64 cells later.
  cellsSinceClock_ = kCellsPerClockRead - 1;
}

void PassProgress::CheckRowReport(int32_t row) {
  // Reset before the early return, so a reading that comes too soon for a report also waits for
  // the next 64 cells.
  cellsSinceClock_ = 0;
  const os::DateTime now = os::Now();
  if (os::SecondsBetween(lastRowReport_, now) < 2) return;
  // Taken before the report is drawn, so the drawing time counts towards the next 2 seconds.
  lastRowReport_ = now;
  Yield();
  StepReport("Working on Raster Row " + std::to_string(row) + " of " + std::to_string(rows_) + "...", rowDescription_,
             "Extracting Data: Row ", row);
  Yield();
}

void PassProgress::StatusMessage(const std::string& text) { statusBar_->SetMessage(0, text); }

std::string PassProgress::Stopped() {
  // Both tests allow for a run that ended before Start had created the meter or fetched the status
  // bar, as Failed may also come that early.
  if (meter_) meter_->cmdStop.SetCaption("Close");
  if (statusBar_) {
    statusBar_->ProgressBar()->SetPosition(0);
    statusBar_->HideProgressBar();
  }
  return std::string("Exited Function Prematurely...") + kCrLf;
}

void PassProgress::Complete() {
  statusBar_->HideProgressBar();
  statusBar_->ProgressBar()->SetPosition(0);
  if (meter_->chkClose.Value() == 1) {
    meter_->Frame()->SetVisible(false);
    // Dropping the pointer makes Meter() return null, so nothing is left to keep on screen. The
    // return is needed because the lines below write to the meter.
    meter_.reset();
    return;
  }
  // Row reports come every two seconds at most: the last row is the job's
  // last step, which the meter shows at the end.
  if (rows_ > 0) meter_->Est_Time_Left(rows_, rowDescription_, "Extracting Data: Row ");
  details_ += std::string(" --> ") + "Calculations Complete..." + kCrLf + "          [time stamp " + Stamp(os::Now()) +
              "]" + kCrLf + kCrLf + ReturnTimeElapsed(jobStart_, os::Now());
  meter_->txtDetails.SetText(details_);
  meter_->txtDetails.SetSelStart(static_cast<int32_t>(details_.size()));
  meter_->cmdStop.SetCaption("Close");
}

void PassProgress::Failed() {
  // A Stop after a failure would stop nothing: the meter offers Close, as
  // after a cancel.
  Stopped();
}

}  // namespace quarnel
