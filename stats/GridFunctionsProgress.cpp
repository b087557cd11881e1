// The point samplers with a meter's progress and Stop button.

#include "common/ElapsedTime.h"
#include "platform/host/app/StatusBar.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "stats/GridSampling.h"
#include "stats/SamplingMeter.h"

namespace quarnel {

using namespace sampling;

namespace {

// The meter's side of a sampling loop.
class SamplingProgress {
 public:
  // With meter_ null, BeforePoint returns at once and touches none of the other pointers.
  SamplingProgress() = default;  // no meter: no progress, no Stop
  // The counter and last fraction belong to the caller and are held by address, so they must
  // outlive this object. Their values carry on from one sampling call to the next, which lets
  // several calls share one total. The one-second clock starts here, before any cell has been
  // read.
  SamplingProgress(SamplingMeter& meter, int32_t& stepCounter, int32_t stepTotal, double& lastFraction,
                   int32_t pointCount)
      : meter_(&meter),
        counter_(&stepCounter),
        total_(stepTotal),
        lastFraction_(&lastFraction),
        text_("Extracting Grid Cell Values [Sampling " + os::FormatNumber(pointCount, "#,##0") + " points]..."),
        lastUpdate_(os::Now()) {}

  // Before each point; false once the user pressed Stop.
  bool BeforePoint() {
    if (!meter_) return true;
    // Counted for every point, even when the meter is not redrawn, so the next redraw shows the
    // true position.
    ++*counter_;
    if (total_ == 0) RaiseError(kDivisionByZeroNumber, "Division by zero");
    // Three decimals limit redraws to about a thousand over the whole total. With a total of 4000
    // and a last fraction of 0, step 3 gives 0.00075, which rounds to 0.001 and redraws; steps 4
    // and 5 also round to 0.001 and pass without a redraw unless a second has gone by.
    const double fraction = os::RoundHalfEven(static_cast<double>(*counter_) / total_, 3);
    const os::DateTime now = os::Now();
    // The time test keeps the meter alive when a single thousandth takes many points or the points
    // are slow to read.
    if (os::SecondsBetween(lastUpdate_, now) >= 1 || fraction > *lastFraction_) {
      lastUpdate_ = now;
      *lastFraction_ = fraction;
      meter_->ShowSamplingProgress(*counter_, text_, total_);
      // Stop is looked at only after a redraw, so a press can go unnoticed for some points. The
      // point counted just above is then not sampled.
      if (!meter_->SamplingShouldContinue()) return false;
    }
    return true;
  }

  // Call this only after BeforePoint has returned false: that needs a meter, so meter_ is not null
  // here. Both bars may be null and are then skipped.
  void Cancel(bool& cancelled, std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
              const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart,
              int32_t stepNumber) {
    const std::string rule = "-----------------------------------------\\par";
    // This replaces whatever the report text held. The fragment is RTF: \par ends a paragraph,
    // \pard\qc starts a centred one for the elapsed time, and the last brace closes a group that
    // is not opened here.
    reportText = rule + "\r\n" + "NOTE:  Exited Function Prematurely at Step " + std::to_string(stepNumber) + "\\par" +
                 "\r\n" + rule + "\r\n" + "\\pard\\qc " + ReturnTimeElapsedRTF(jobStart, os::Now(), 7) + "\r\n" + "}";
    meter_->ShowSamplingStopped();
    if (progressBar) progressBar->SetPosition(0);
    if (statusBar) statusBar->HideProgressBar();
    cancelled = true;
  }

 private:
  SamplingMeter* meter_ = nullptr;
  int32_t* counter_ = nullptr;
  int32_t total_ = 0;
  double* lastFraction_ = nullptr;
  std::string text_;
  os::DateTime lastUpdate_{};
};

}  // namespace

namespace {

// The shared body of the three metered samplers. A null array means either Stop or an error; the
// two are told apart by `cancelled`, which is set to true on Stop and is not cleared here, so the
// caller must pass it in as false.
template <class MakeReader>
std::shared_ptr<host::VariantArray> SampleWithProgress(
    const char* procedure, MakeReader makeReader, const std::shared_ptr<host::PointCollection>& points,
    const std::shared_ptr<host::Raster>& raster, SamplingMeter* meter, int32_t& stepCounter, int32_t stepTotal,
    double& lastFraction, bool& cancelled, std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart, int32_t stepNumber,
    int32_t bandIndex) {
  try {
    const CellGeometry grid(raster);
    SamplingProgress progress =
        meter ? SamplingProgress(*meter, stepCounter, stepTotal, lastFraction, points->PointCount())
              : SamplingProgress();
    // The reader is built before the loop starts, so a reader that loads the whole raster does so
    // with no redraw and no chance to stop. If that takes a second or more, the first point
    // redraws the meter.
    auto result = Sample(points, progress, makeReader(raster, grid, bandIndex));
    // Sample returns null only when BeforePoint did; errors leave by exception and never reach
    // Cancel.
    if (!result) progress.Cancel(cancelled, reportText, statusBar, progressBar, jobStart, stepNumber);
    return result;
  } catch (...) {
    HandleProcedureError(true, procedure, "GridFunctions");
    return nullptr;
  }
}

}  // namespace

// Memory stays small: the reader holds at most one strip of 16 full rows and one block of up to 64
// by 16 cells, and reads again only when a point leaves the window read last.
std::shared_ptr<host::VariantArray> CellValues2_Mahal(const std::shared_ptr<host::PointCollection>& points,
                                                      const std::shared_ptr<host::Raster>& raster, SamplingMeter* meter,
                                                      int32_t& stepCounter, int32_t stepTotal, double& lastFraction,
                                                      bool& cancelled, std::string& reportText,
                                                      const std::shared_ptr<host::StatusBar>& statusBar,
                                                      const std::shared_ptr<host::StepProgressor>& progressBar,
                                                      const os::DateTime& jobStart, int32_t stepNumber,
                                                      int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues2_Mahal", [](auto&&... a) { return ExactReader(a...); }, points, raster, meter, stepCounter, stepTotal,
      lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber, bandIndex);
}

// One read serves all points, but the block takes memory for every column and row, and is filled
// even if no point lies inside.
std::shared_ptr<host::VariantArray> CellValues_Mahal(const std::shared_ptr<host::PointCollection>& points,
                                                     const std::shared_ptr<host::Raster>& raster, SamplingMeter* meter,
                                                     int32_t& stepCounter, int32_t stepTotal, double& lastFraction,
                                                     bool& cancelled, std::string& reportText,
                                                     const std::shared_ptr<host::StatusBar>& statusBar,
                                                     const std::shared_ptr<host::StepProgressor>& progressBar,
                                                     const os::DateTime& jobStart, int32_t stepNumber,
                                                     int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues_Mahal", [](auto&&... a) { return WholeRasterReader(a...); }, points, raster, meter, stepCounter,
      stepTotal, lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber, bandIndex);
}

// Reads a 2 by 2 block for each point that is inside and off the border band, keeping nothing
// between points. With cells of 10, xMin 0 and yMax 100, the point (17, 88) lies in column 1, row
// 1, offset 7 across and 2 down. Its own column weighs 0.8 and its own row 0.7, so its own cell
// counts for 0.56 and the other three share 0.44.
std::shared_ptr<host::VariantArray> CellValues4CellInterp_Mahal(
    const std::shared_ptr<host::PointCollection>& points, const std::shared_ptr<host::Raster>& raster,
    SamplingMeter* meter, int32_t& stepCounter, int32_t stepTotal, double& lastFraction, bool& cancelled,
    std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart, int32_t stepNumber,
    int32_t bandIndex) {
  return SampleWithProgress(
      "CellValues4CellInterp_Mahal", [](auto&&... a) { return BilinearReader(a...); }, points, raster, meter,
      stepCounter, stepTotal, lastFraction, cancelled, reportText, statusBar, progressBar, jobStart, stepNumber,
      bandIndex);
}

}  // namespace quarnel
