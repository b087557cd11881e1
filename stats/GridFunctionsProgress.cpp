// The point samplers with the two-bar meter's progress and Stop button.

#include "common/ElapsedTime.h"
#include "platform/host/app/StatusBar.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "stats/GridSampling.h"
#include "ui/frmKelProgressMeter.h"

namespace quarnel {

using namespace sampling;

namespace {

// The two-bar meter's side of a sampling loop.
class SamplingProgress {
 public:
  SamplingProgress() = default;  // no meter: no progress, no Stop
  SamplingProgress(clsExtension& extension, int32_t& stepCounter, int32_t stepTotal, double& lastFraction,
                   int32_t pointCount)
      : meter_(extension.ProgressMeterForm()),
        counter_(&stepCounter),
        total_(stepTotal),
        lastFraction_(&lastFraction),
        text_("Extracting Grid Cell Values [Sampling " + os::FormatNumber(pointCount, "#,##0") + " points]..."),
        lastUpdate_(os::Now()) {}

  // Before each point; false once the user pressed Stop.
  bool BeforePoint() {
    if (!meter_) return true;
    ++*counter_;
    if (total_ == 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    const double fraction = os::RoundHalfEven(static_cast<double>(*counter_) / total_, 3);
    const os::DateTime now = os::Now();
    if (os::SecondsBetween(lastUpdate_, now) >= 1 || fraction > *lastFraction_) {
      lastUpdate_ = now;
      *lastFraction_ = fraction;
      meter_->Est_Time_Left_Short(*counter_, text_, total_);
      meter_->Refresh();
      meter_->icnProgressLineShort.Refresh();
      meter_->icnProgressLine.Refresh();
      if (!meter_->ShouldContinue()) return false;
    }
    return true;
  }

  void Cancel(bool& cancelled, std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
              const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart,
              int32_t stepNumber) {
    const std::string rule = "-----------------------------------------\\par";
    reportText = rule + "\r\n" + "NOTE:  Exited Function Prematurely at Step " + std::to_string(stepNumber) + "\\par" +
                 "\r\n" + rule + "\r\n" + "\\pard\\qc " + ReturnTimeElapsedRTF(jobStart, os::Now(), 7) + "\r\n" + "}";
    meter_->cmdStop.SetCaption("Close");
    if (progressBar) progressBar->SetPosition(0);
    if (statusBar) statusBar->HideProgressBar();
    cancelled = true;
  }

 private:
  std::shared_ptr<frmKelProgressMeter> meter_;
  int32_t* counter_ = nullptr;
  int32_t total_ = 0;
  double* lastFraction_ = nullptr;
  std::string text_;
  os::DateTime lastUpdate_{};
};

}  // namespace

namespace {

template <class MakeReader>
std::shared_ptr<host::VariantArray> SampleWithProgress(
    const char* procedure, MakeReader makeReader, const std::shared_ptr<host::PointCollection>& points,
    const std::shared_ptr<host::Raster>& raster, clsExtension& extension, int32_t& stepCounter, int32_t stepTotal,
    double& lastFraction, bool& cancelled, std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart, int32_t stepNumber,
    int32_t bandIndex) {
  try {
    const CellGeometry grid(raster);
    SamplingProgress progress = extension.ProgressMeterForm() ? SamplingProgress(extension, stepCounter, stepTotal,
                                                                                 lastFraction, points->PointCount())
                                                              : SamplingProgress();
    auto result = Sample(points, progress, makeReader(raster, grid, bandIndex));
    if (!result) progress.Cancel(cancelled, reportText, statusBar, progressBar, jobStart, stepNumber);
    return result;
  } catch (...) {
    HandleProcedureError(true, procedure, __FILE__);
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<host::VariantArray> CellValues2_Mahal(const std::shared_ptr<host::PointCollection>& points,
                                                      const std::shared_ptr<host::Raster>& raster,
                                                      clsExtension& extension, int32_t& stepCounter, int32_t stepTotal,
                                                      double& lastFraction, bool& cancelled, std::string& reportText,
                                                      const std::shared_ptr<host::StatusBar>& statusBar,
                                                      const std::shared_ptr<host::StepProgressor>& progressBar,
                                                      const os::DateTime& jobStart, int32_t stepNumber,
                                                      int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues2_Mahal", [](auto&&... a) { return ExactReader(a...); }, points, raster, extension, stepCounter,
      stepTotal, lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber, bandIndex);
}

std::shared_ptr<host::VariantArray> CellValues_Mahal(const std::shared_ptr<host::PointCollection>& points,
                                                     const std::shared_ptr<host::Raster>& raster,
                                                     clsExtension& extension, int32_t& stepCounter, int32_t stepTotal,
                                                     double& lastFraction, bool& cancelled, std::string& reportText,
                                                     const std::shared_ptr<host::StatusBar>& statusBar,
                                                     const std::shared_ptr<host::StepProgressor>& progressBar,
                                                     const os::DateTime& jobStart, int32_t stepNumber,
                                                     int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues_Mahal", [](auto&&... a) { return WholeRasterReader(a...); }, points, raster, extension, stepCounter,
      stepTotal, lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber, bandIndex);
}

std::shared_ptr<host::VariantArray> CellValues4CellInterp_Mahal(
    const std::shared_ptr<host::PointCollection>& points, const std::shared_ptr<host::Raster>& raster,
    clsExtension& extension, int32_t& stepCounter, int32_t stepTotal, double& lastFraction, bool& cancelled,
    std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart, int32_t stepNumber,
    int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues4CellInterp_Mahal", [](auto&&... a) { return BilinearReader(a...); }, points, raster, extension,
      stepCounter, stepTotal, lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber,
      bandIndex);
}

}  // namespace quarnel
