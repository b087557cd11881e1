#pragma once
// How a two-pass job over a template's grid (the export for R, the
// land-facet classification) shows its progress and learns of a Stop: the
// one-bar meter with its details box, the status bar's progress bar, the
// step reports of pass 1 and the row reports of pass 2, and the ends of a
// run (stopped, complete, failed).

#include <cstdint>
#include <memory>
#include <string>

#include "common/ToolContext.h"
#include "platform/os/DateTime.h"

namespace host {
class Application;
class StatusBar;
}  // namespace host

namespace quarnel {

class frmKelProgressMeterBasic;

// Thrown by a report whose cancel check saw the Stop button pressed.
struct PassStopped {};

// The cancel check of a job: true when Stop was pressed.
using BailOutCheck = bool (*)(const std::shared_ptr<frmKelProgressMeterBasic>&,
                              const std::shared_ptr<host::Application>&);

// The cancel check every such job makes, under the job's own procedure name
// and module for its error reports (shown, or with topLevel false passed
// on to the caller): copies the meter's "Close When
// Finished..." box and details pane into the extension and, after a Stop,
// appends the cancel note to the meter's details.
bool MeterBailOut(const std::shared_ptr<frmKelProgressMeterBasic>& meter,
                  const std::shared_ptr<host::Application>& application, const char* procedure, const char* moduleName,
                  bool topLevel);

class PassProgress {
 public:
  // rowDescription: the meter's description during pass 2.
  PassProgress(const ToolContext& context, int32_t stepCount, std::string rowDescription, BailOutCheck bailOut);

  // The meter set-up, then step 1 (the template) and the status bar's bar.
  void Start(const std::string& templateLabel);
  // Steps 2 to N of pass 1: the status bar, then the step report.
  void NextStep(const std::string& name);
  // While a step's long host call runs (the engine calls it through a
  // ProgressScope, at least ten times a second): the meter's clock moves and
  // the window repaints, and a Stop ends the step as at a step's end
  // (PassStopped).
  void Pulse();
  // Pass 2 over `rows` rows.
  void StartRows(int32_t rows);
  // At the start of every row.
  void RowStep();
  // After every cell of row `row`: a row report when 2 seconds have passed
  // since the last one. Only every 64th cell reads the clock (and the first
  // of each row, so a report due at a row's start comes at its first cell).
  void CellDone(int32_t row) { CellsDone(row, 1); }
  // The cells from this one on up to and including the next that reads the
  // clock: CellDone for each of them and for no more is one clock read at
  // the last, as a call a cell makes.
  int32_t CellsToClockRead() const { return kCellsPerClockRead - cellsSinceClock_; }
  // CellDone for `cells` cells, no more than CellsToClockRead().
  void CellsDone(int32_t row, int32_t cells) {
    if ((cellsSinceClock_ += cells) >= kCellsPerClockRead) CheckRowReport(row);
  }
  // The status bar's first pane.
  void StatusMessage(const std::string& text);
  // The cancel exit: the result text of a stopped run.
  std::string Stopped();
  // A run that reached its end.
  void Complete();
  // A run that failed: Stop becomes Close and the status bar's bar goes.
  void Failed();
  // The meter, when it is to stay on screen after the run.
  std::shared_ptr<frmKelProgressMeterBasic> Meter() const { return meter_; }
  const os::DateTime& JobStart() const { return jobStart_; }
  const os::DateTime& LastRowReport() const { return lastRowReport_; }
  int32_t StepNumber() const { return step_; }
  int32_t StepCount() const { return stepCount_; }
  const std::string& Details() const { return details_; }
  const std::string& CurrentStep() const { return currentStep_; }

 private:
  static constexpr int32_t kCellsPerClockRead = 64;
  void StepReport(const std::string& stepText, const std::string& description, const std::string& header,
                  int32_t number);
  void CheckRowReport(int32_t row);
  void AppendDetails(const std::string& stepText);
  void Yield();
  std::string PassOneMessage(const std::string& name) const;

  ToolContext context_;
  std::shared_ptr<host::StatusBar> statusBar_;
  std::shared_ptr<frmKelProgressMeterBasic> meter_;
  int32_t stepCount_;
  std::string rowDescription_;
  BailOutCheck bailOut_;
  int32_t step_ = 1;
  int32_t rows_ = 0;
  int32_t cellsSinceClock_ = 0;
  os::DateTime jobStart_{};
  os::DateTime lastRowReport_{};
  std::string details_;
  std::string currentStep_;
};

}  // namespace quarnel
