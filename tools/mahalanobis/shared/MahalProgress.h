#pragma once
// What the long computations of the statistics and Mahalanobis tools share:
// finding the extension, the progress state one job hands through all its
// stages, the main step every stage begins with, the cancel check after it
// and the note a stopped job ends its report with.
//
// A job runs inside the two-bar meter the command put into the extension's
// ProgressMeterForm (or without one: then only the status bar shows the
// stages and the job cannot be stopped). Each stage begins with StageStep;
// true means the user pressed Stop and the stage has already handled it
// (cancel note, "Close" on the meter's button, status bar reset): the caller
// ends its work at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/DateTime.h"

namespace host {
class Application;
class StatusBar;
class StepProgressor;
}  // namespace host

namespace quarnel {

class clsExtension;
class frmKelProgressMeter;

// The state a job owns and hands by reference to every stage.
struct MahalProgress {
  std::string StatusText = "Calculating General Progress";
  std::shared_ptr<host::StatusBar> StatusBar;
  std::shared_ptr<host::StepProgressor> ProgressBar;
  int32_t StepCounter = 0;  // of the meter's main bar
  std::string StepText;
  std::string DetailsText;   // the whole text of the meter's details box
  std::string ElapsedBlock;  // set when a stage sees the stop
  // The report the cancel note ends: rich text (true) or plain text.
  bool RichTextReport = false;
  std::string CancelNote;  // set when a stage sees the stop
  bool Stopped = false;
  os::DateTime JobStart{};
};

// The library's extension, found through the application by
// "Quarnel.clsExtension"; null when the application holds none. Errors go
// on to the caller.
std::shared_ptr<clsExtension> GetExtension(const std::shared_ptr<host::Application>& application);

// The cancel check after each main step. Saves the meter's "Close When
// Finished..." box and details pane in the extension; when the user has
// pressed Stop, appends the stop note ("Operation cancelled prematurely at
// ...", 57 hyphens, the elapsed-time lines) to the meter's details box, hides
// the meter when it is to close when finished, and returns true. Errors
// (no extension among them) go on to the caller.
bool BailOutOfProgress(frmKelProgressMeter& meter, const std::shared_ptr<host::Application>& application);

// The running meter of the extension's ProgressMeterForm, or null.
std::shared_ptr<frmKelProgressMeter> RunningMeter(const clsExtension& extension);
// Runs a job to its report. An error is reported at the top level under the
// procedure (of the module `moduleName`, with the caller's line where the
// error carries none), and the report then says that an error stopped the
// calculation, followed by soFar(). However the job ended, its running
// meter now only closes: "Close" on its button.
std::string RunToReport(const clsExtension& extension, const std::function<std::string()>& run,
                        const std::function<std::string()>& soFar, const char* procedure, const char* moduleName,
                        uint32_t line = __builtin_LINE());

// The start of a job of `steps` main steps: the status bar and its
// progress bar taken into `progress`, the job's start time; with a meter,
// the meter expanded and reset (auto-close as the extension says, "Began
// Job:" on its label and in its details box) with its Stop button shown.
void StartJob(MahalProgress& progress, frmKelProgressMeter* meter,
              const std::shared_ptr<host::Application>& application, int32_t steps);

// The end of a finished job: the status bar's progress bar reset and
// hidden; a meter that is to close when finished is hidden and let go
// (`meter` reset, the extension's ProgressMeterForm cleared); any other
// meter gets "Calculations Complete...", the elapsed-time lines in its
// details box and "Close" on its button.
void FinishJob(MahalProgress& progress, std::shared_ptr<frmKelProgressMeter>& meter, clsExtension& extension);

// " --> " + text (unless the text begins with it), the time stamp line and a
// blank line, appended to the details text, which then fills the meter's
// details box with the caret at its end. Nothing without a meter.
void AppendProgressLine(MahalProgress& progress, frmKelProgressMeter* meter, const std::string& text);

// What a stage's main step does beside the common part.
struct StageOptions {
  bool resetInnerBar = true;  // restart the meter's inner bar
  // When not empty: the inner bar's first pass, of innerBarTotal, under this text.
  std::string innerBarText;
  int32_t innerBarTotal = 0;
  // When not empty: the main bar's text, where it differs from the status text.
  std::string meterText;
  // When not empty: the status text, where it differs from the details line's.
  std::string statusText;
  // From 0 on: the status text is the message of the status bar's progress
  // bar, from 0 to this in steps of 1, rather than a plain message.
  int32_t progressBarMax = -1;
};

// One main step under `text` (its details line): the status bar's message
// and progress bar, the step counter; with a meter also the details line,
// the main bar and the cancel check. True when the user stopped the job
// (StopJob has run).
bool StageStep(MahalProgress& progress, frmKelProgressMeter* meter,
               const std::shared_ptr<host::Application>& application, const std::string& text,
               const StageOptions& options = {});

// The end of a stopped job: the elapsed-time block and the cancel note of
// the current step, "Close" on the meter's button, the status bar's progress
// bar reset and hidden, Stopped set.
void StopJob(MahalProgress& progress, frmKelProgressMeter* meter);

// The note a stopped job's report ends with: a rule of 41 hyphens, "NOTE:
// Exited Function Prematurely at Step <step>", the rule and the elapsed-time
// block. Rich text closes the report's group ("\par" marks, "}" at the end);
// plain text has the same words on plain lines.
std::string MakeCancelNote(int32_t step, const std::string& elapsedBlock, bool richText);

// The elapsed-time block of a stopped job's note, in the report's kind.
std::string MakeElapsedBlock(const os::DateTime& began, const os::DateTime& now, bool richText);

// "<time>,  <date>" as the meter's labels and details show a moment.
std::string TimeStamp(const os::DateTime& moment);

}  // namespace quarnel
