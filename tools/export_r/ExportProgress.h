#pragma once
// How an export shows its progress and learns of a Stop: the one-bar meter
// with its details box, the status bar's progress bar, the step and row
// reports, and the ends of a run (stopped, complete, failed).

#include <cstdint>
#include <memory>
#include <string>

#include "common/ToolContext.h"
#include "platform/os/DateTime.h"

namespace host {
class StatusBar;
}

namespace quarnel {

class frmKelProgressMeterBasic;

// Thrown by a report whose cancel check saw the Stop button pressed.
struct ExportStopped {};

class ExportProgress {
 public:
  ExportProgress(const ToolContext& context, int32_t stepCount);

  // The meter set-up, then step 1 (the template) and the status bar's bar.
  void Start(const std::string& templateLabel);
  // Steps 2 to N of pass 1: the status bar, then the step report.
  void NextStep(const std::string& name);
  // Pass 2 over `rows` rows.
  void StartRows(int32_t rows);
  // At the start of every row.
  void RowStep();
  // After every cell of row `row`: a row report when 2 seconds have passed
  // since the last one. Only every 64th cell reads the clock (and the first
  // of each row, so a report due at a row's start comes at its first cell).
  void CellDone(int32_t row) {
    if (++cellsSinceClock_ >= kCellsPerClockRead) CheckRowReport(row);
  }
  // The cancel exit: the result text of a stopped run.
  std::string Stopped();
  // A run that reached its end.
  void Complete();
  // A run that failed: Stop becomes Close and the status bar's bar goes.
  void Failed();
  // The meter, when it is to stay on screen after the run.
  std::shared_ptr<frmKelProgressMeterBasic> Meter() const { return meter_; }
  const os::DateTime& JobStart() const { return jobStart_; }
  int32_t StepNumber() const { return step_; }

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
  int32_t step_ = 1;
  int32_t rows_ = 0;
  int32_t cellsSinceClock_ = 0;
  os::DateTime jobStart_{};
  os::DateTime lastRowReport_{};
  std::string details_;
};

}  // namespace quarnel
