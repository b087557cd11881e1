/*
 * Carries a long job from StartJob through its StageStep calls to FinishJob or StopJob, keeping
 * the status bar and the optional meter in step. The state lives in the MahalProgress passed by
 * reference: StartJob fills in the bars, the start time and the details text that later calls
 * read, so it comes first. StageStep raises the counter, shows the stage and then asks
 * BailOutOfProgress whether to stop; if so, StopJob builds the cancel note. RunToReport wraps the
 * whole job and turns an error into a report. DetailsText is the master copy of the details box,
 * which is rewritten from it in full each time.
 */
#include "tools/mahalanobis/shared/MahalProgress.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/forms/DoEvents.h"
#include "platform/forms/Units.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StatusBar.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

namespace {

// Frames the cancel note that goes into the report; kStopRule belongs to the separate note in the
// meter's details box.
const std::string kNoteRule(41, '-');
const std::string kStopRule(57, '-');

void PutDetails(frmKelProgressMeter& meter, const std::string& text) {
  meter.txtDetails.SetText(text);
  // The length is read back from the box rather than taken from `text`, so the caret lands at the
  // end of what the box really holds.
  meter.txtDetails.SetSelStart(static_cast<int32_t>(meter.txtDetails.Text().size()));
}

}  // namespace

std::string TimeStamp(const os::DateTime& moment) {
  return os::FormatDate(moment, "ttttt") + ",  " + os::FormatDate(moment, "ddddd");
}

// A null application is raised inside the try, so it takes the same path through the handler as a
// failing lookup.
std::shared_ptr<clsExtension> GetExtension(const std::shared_ptr<host::Application>& application) {
  try {
    if (!application) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    auto id = std::make_shared<host::IdentifierObject>();
    id->SetValue(kExtensionProgID);
    return host::TryQuery<clsExtension>(application->FindExtension(*id));
  } catch (...) {
    HandleProcedureError(false, "GetExtension", kMahalFunctionsPath);
  }
  return nullptr;
}

bool BailOutOfProgress(frmKelProgressMeter& meter, const std::shared_ptr<host::Application>& application) {
  try {
    const auto extension = GetExtension(application);
    if (!extension) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    // Both settings are stored before the stop test, so they are saved at each step and not just
    // when the job is cancelled.
    const bool closeWhenFinished = meter.chkClose.Value() == 1;
    extension->SetProgressDialogAutoClose(closeWhenFinished);
    extension->SetProgressDialogSetExpanded(meter.SetExpanded());
    if (meter.ShouldContinue()) return false;

    const os::DateTime stopped = os::Now();
    const std::string when = os::FormatDate(stopped, "Long Date") + ";  " + os::FormatDate(stopped, "Long Time");
    forms::Screen::SetMousePointer(0);
    const std::string elapsed = ReturnTimeElapsed(meter.ProgBeginTime(), os::Now());
    const std::string note = "Operation cancelled prematurely at " + when + kCrLf + kStopRule + kCrLf + elapsed;
    // The note is added to the box alone, not to DetailsText. A later AppendProgressLine would
    // rewrite the box from DetailsText and lose it, so a stopped job must write no further lines.
    PutDetails(meter, meter.txtDetails.Text() + kCrLf + note);
    if (closeWhenFinished) meter.Frame()->SetVisible(false);
    return true;
  } catch (...) {
    HandleProcedureError(false, "BailOutOfProgress", kMahalFunctionsPath);
  }
  return false;
}

std::shared_ptr<frmKelProgressMeter> RunningMeter(const clsExtension& extension) {
  return extension.ProgressMeterForm();
}

// The job and the button caption have separate try blocks, so a failure while setting the caption
// still leaves the report to return. soFar() is called just after a failed run, inside the
// handler, and an error it throws itself is not caught here.
std::string RunToReport(const clsExtension& extension, const std::function<std::string()>& run,
                        const std::function<std::string()>& soFar, const char* procedure, const char* moduleName,
                        uint32_t line) {
  std::string report;
  try {
    report = run();
  } catch (...) {
    HandleProcedureError(true, procedure, moduleName, line);
    report = ErrorEnding(soFar());
  }
  try {
    // The meter is looked up after the run because FinishJob may have cleared the extension's
    // ProgressMeterForm; null then simply means there is no button to change.
    if (auto meter = RunningMeter(extension)) meter->cmdStop.SetCaption("Close");
  } catch (...) {
    HandleProcedureError(true, procedure, moduleName, line);
  }
  return report;
}

// The application and its status bar must exist, since both are used before the test for a meter.
// StepCounter, Stopped and CancelNote are not reset here, so each job needs a fresh MahalProgress.
void StartJob(MahalProgress& progress, frmKelProgressMeter* meter,
              const std::shared_ptr<host::Application>& application, int32_t steps) {
  progress.StatusBar = application->StatusBar();
  progress.ProgressBar = progress.StatusBar->ProgressBar();
  progress.JobStart = os::Now();
  if (!meter) return;
  meter->SetSetExpanded(true);
  const auto extension = GetExtension(application);
  // Without an extension the meter is set to stay open.
  meter->SetSetAutoClose(extension && extension->ProgressDialogAutoClose());
  // BailOutOfProgress reads this flag, so a false left over from an earlier job would end the new
  // one at its first step.
  meter->SetShouldContinue(true);
  meter->SetProgBeginTime(os::Now());
  meter->SetProgRecCount(steps);
  meter->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));
  meter->lblBeginTime.SetCaption("Began Job: " + TimeStamp(progress.JobStart));
  // Assigned, not appended: this drops older text and becomes the head that every later details
  // line is added to.
  progress.DetailsText = "Calculating..." + std::string(kCrLf) + "Began Job: " + TimeStamp(progress.JobStart) + kCrLf +
                         std::string(43, '-') + kCrLf;
  PutDetails(*meter, progress.DetailsText);
  meter->Frame()->SetCaption(" Current Status:");
  meter->Frame()->SetVisible(true);
  meter->cmdDetails.SetVisible(true);
  meter->cmdStop.SetVisible(true);
}

void FinishJob(MahalProgress& progress, std::shared_ptr<frmKelProgressMeter>& meter, clsExtension& extension) {
  if (progress.ProgressBar) progress.ProgressBar->SetPosition(0);
  if (progress.StatusBar) progress.StatusBar->HideProgressBar();
  if (!meter) return;
  // Hiding the meter also clears both the caller's pointer and the extension's, so RunningMeter
  // returns null afterwards and RunToReport leaves the caption alone.
  if (meter->chkClose.Value() == 1) {
    meter->Frame()->SetVisible(false);
    meter.reset();
    extension.SetProgressMeterForm(nullptr);
    return;
  }
  // Goes before the elapsed time because it ends in a blank line, which sets the elapsed lines
  // apart.
  AppendProgressLine(progress, meter.get(), "Calculations Complete...");
  progress.DetailsText += ReturnTimeElapsed(progress.JobStart, os::Now());
  PutDetails(*meter, progress.DetailsText);
  meter->cmdStop.SetCaption("Close");
}

void AppendProgressLine(MahalProgress& progress, frmKelProgressMeter* meter, const std::string& text) {
  if (!meter) return;
  // rfind with position 0 can match only at the start, which makes it a prefix test. " --> Saving
  // Mean Vector Table..." stays as it is, while "Calculations Complete..." gets the arrow.
  const std::string head = text.rfind(" --> ", 0) == 0 ? text : " --> " + text;
  progress.DetailsText += head + kCrLf + "          [time stamp " + TimeStamp(os::Now()) + "]" + kCrLf + kCrLf;
  PutDetails(*meter, progress.DetailsText);
}

bool StageStep(MahalProgress& progress, frmKelProgressMeter* meter,
               const std::shared_ptr<host::Application>& application, const std::string& text,
               const StageOptions& options) {
  progress.StatusText = options.statusText.empty() ? text : options.statusText;
  if (progress.StatusBar) {
    // A maximum of 0 still shows the progress bar; only a negative one, the default, gives the
    // plain message.
    if (options.progressBarMax >= 0)
      progress.StatusBar->ShowProgressBar(progress.StatusText, 0, options.progressBarMax, 1, true);
    else
      progress.StatusBar->SetMessage(0, progress.StatusText);
  }
  if (progress.ProgressBar) progress.ProgressBar->SetPosition(0);
  // Counted before the test for a meter, so steps are numbered from 1 with or without one.
  // MakeCancelNote prints this number.
  ++progress.StepCounter;
  if (!meter) return false;

  forms::DoEvents();
  progress.StepText = progress.StatusText;
  // The arrow is added without the prefix test of AppendProgressLine, so `text` comes in without
  // one.
  const std::string head = " --> " + text;
  progress.DetailsText += head + kCrLf + "          [time stamp " + TimeStamp(os::Now()) + "]" + kCrLf + kCrLf;
  if (options.resetInnerBar) meter->ResetShortTimer();
  PutDetails(*meter, progress.DetailsText);
  bool estimate = false;
  meter->Est_Time_Left(progress.StepCounter, options.meterText.empty() ? text : options.meterText,
                       "Calculating Data...", estimate, -999, -999);
  meter->Refresh();
  meter->icnProgressLine.Refresh();
  if (!options.innerBarText.empty()) {
    meter->Est_Time_Left_Short(1, options.innerBarText, options.innerBarTotal);
    meter->Refresh();
    meter->icnProgressLine.Refresh();
    meter->icnProgressLineShort.Refresh();
  }
  // Lets a waiting click on Stop be handled before BailOutOfProgress reads the meter's flag;
  // without it the click would not count until a later step.
  forms::DoEvents();
  if (!BailOutOfProgress(*meter, application)) return false;
  StopJob(progress, meter);
  return true;
}

std::string MakeElapsedBlock(const os::DateTime& began, const os::DateTime& now, bool richText) {
  return richText ? ReturnTimeElapsedRTF(began, now, 7) : ReturnTimeElapsed(began, now);
}

// In rich text a CR LF in the source does not break a line, hence the "\par" marks. The closing
// "}" ends the group that the report's header opens, so nothing may follow this note. At step 3
// the plain form puts "NOTE:  Exited Function Prematurely at Step 3" between two rules, then the
// elapsed block.
std::string MakeCancelNote(int32_t step, const std::string& elapsedBlock, bool richText) {
  const std::string number = std::to_string(step);
  if (!richText) {
    return kNoteRule + kCrLf + "NOTE:  Exited Function Prematurely at Step " + number + kCrLf + kNoteRule + kCrLf +
           elapsedBlock;
  }
  const std::string rule = kNoteRule + "\\par";
  return rule + kCrLf + "NOTE:  Exited Function Prematurely at Step " + number + "\\par" + kCrLf + rule + kCrLf +
         "\\pard\\qc " + elapsedBlock + kCrLf + "}";
}

// The elapsed block is built first because the note contains it. RichTextReport must already be
// set, since it decides the form of both.
void StopJob(MahalProgress& progress, frmKelProgressMeter* meter) {
  progress.ElapsedBlock = MakeElapsedBlock(progress.JobStart, os::Now(), progress.RichTextReport);
  progress.CancelNote = MakeCancelNote(progress.StepCounter, progress.ElapsedBlock, progress.RichTextReport);
  if (meter) meter->cmdStop.SetCaption("Close");
  if (progress.ProgressBar) progress.ProgressBar->SetPosition(0);
  if (progress.StatusBar) progress.StatusBar->HideProgressBar();
  progress.Stopped = true;
}

}  // namespace quarnel
