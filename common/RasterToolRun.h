#pragma once
// What the raster tools (density, diversity, invert, the chi-square
// transform) share around their own cell rule: the progress bar, the input
// band read row by row, the output raster on the input's grid (32-bit
// floats, NoData -9999) written in strips of rows, its statistics, layer and
// refresh, the report's frame, and the error path, which hides the progress
// bar and deletes the output the run created, so a failed run leaves nothing
// half-written behind.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/os/Clock.h"
#include "platform/os/InTurnWorker.h"
#include "platform/os/ParallelFor.h"

namespace host {
class ColorRamp;
class EqualBinSpill;
class PixelBlock;
class Raster;
class RasterBand;
class RasterDataset;
class StatusBar;
class Workspace;
}  // namespace host

namespace quarnel {

class WrittenStatistics;

// The module the raster tools' errors name: the source of the errors they
// raise and the file their error reports give.
inline constexpr const char* kRasterToolSource = "Quarnel.Quarn_Functions";
inline constexpr const char* kRasterToolFile = "Quarn_Functions";

// The NoData value of every raster tool's output.
inline constexpr float kRasterToolNoData = -9999.0f;

// How the input's cells reach a tool: a floating-point band's as the 32-bit
// floats a tool's blocks hold, or at the band's own precision. Integer cells
// always come exactly: a float would merge neighbouring category numbers
// beyond 2^24 (16777216 and 16777217).
enum class InputCells { AsFloat, AsStored };

class RasterToolRun {
 public:
  // Notes the start time and takes the status bar from the application.
  explicit RasterToolRun(const ToolContext& context);
  ~RasterToolRun();
  RasterToolRun(const RasterToolRun&) = delete;
  RasterToolRun& operator=(const RasterToolRun&) = delete;

  // The input band as a one-band raster; its size.
  void OpenInput(const std::shared_ptr<host::RasterBand>& band, InputCells cells = InputCells::AsFloat);
  int32_t Cols() const { return cols_; }
  int32_t Rows() const { return rows_; }
  // The next input row, top to bottom. AsFloat gives a floating-point band's
  // cells as 32-bit floats (a Float64 0.1 comes back as 0.100000001...) and
  // an integer band's exactly.
  // Rows come from strips that a helper thread reads one ahead, so the
  // decoding of the input overlaps the work on the rows before.
  void ReadRow(std::vector<double>& values, std::vector<uint8_t>& valid);

  // Every input row through the cell rule `cell(value, valid, worker)`, its
  // output row written, one progress step before each row: the whole run of
  // a tool whose output cell depends on its input cell alone. Rows are read
  // and written in order, a batch at a time; a batch's cells are computed on
  // the engine's workers (worker 0 .. TransformWorkers() - 1, several at the
  // same time), so a rule keeps what it changes per worker. A rule too
  // cheap to share out (a few operations a cell) asks for one worker.
  template <class CellRule>
  void TransformRows(CellRule cell, int32_t workers = TransformWorkers()) {
    const int32_t batch = TransformBatchRows();
    std::vector<std::vector<double>> values(static_cast<size_t>(batch));
    std::vector<std::vector<uint8_t>> valid(static_cast<size_t>(batch));
    std::vector<std::vector<float>> out(static_cast<size_t>(batch), std::vector<float>(static_cast<size_t>(cols_)));
    os::KeptWorkers pool(workers);
    for (int32_t y0 = 0; y0 < rows_; y0 += batch) {
      const int32_t n = std::min(batch, rows_ - y0);
      for (int32_t i = 0; i < n; ++i) {
        StepProgress();
        ReadRow(values[static_cast<size_t>(i)], valid[static_cast<size_t>(i)]);
      }
      pool.Run(n, [&](int64_t i, int32_t worker) {
        const double* v = values[static_cast<size_t>(i)].data();
        const uint8_t* ok = valid[static_cast<size_t>(i)].data();
        float* row = out[static_cast<size_t>(i)].data();
        for (int32_t x = 0; x < cols_; ++x) row[x] = cell(v[x], ok[x] != 0, worker);
      });
      for (int32_t i = 0; i < n; ++i) WriteRow(y0 + i, out[static_cast<size_t>(i)]);
    }
  }
  // The workers TransformRows computes on.
  static int32_t TransformWorkers();

  // Progress bar from 1 to the row count, step 1.
  void ShowProgress(const std::string& message);
  // One step and one turn of the message loop.
  void StepProgress();
  void HideProgress();

  // The output dataset `fileName` in the folder workspace, on the input's
  // grid. A format that cannot store 32-bit floats is refused here, before
  // anything is written.
  void CreateOutput(const std::shared_ptr<host::Workspace>& workspace, const std::string& fileName,
                    const std::string& formatKey);
  // Row y of the output; -9999 is NoData.
  void WriteRow(int32_t y, const std::vector<float>& values);
  // Writes the last rows, closes the output and opens it again by name with
  // its statistics and histogram stored (those summed while the rows were
  // written: the output is not read back for them).
  std::shared_ptr<host::RasterDataset> FinishOutput();

  // The layer `name` drawn by a min-max stretch over the ramp.
  void AddLayer(const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                const std::shared_ptr<host::ColorRamp>& ramp);

  // The table of contents updated and the whole view redrawn.
  void RefreshMap();

  // Title (none when empty), rule, "Analysis Parameters:", the lines (each
  // ends in CR LF), rule and the elapsed-time lines, the end time taken now.
  std::string Report(const std::string& title, const std::string& parameterLines) const;

  // The end of a run whose rows are written: the output finished, its layer
  // `name` added over the ramp, the bar hidden, the report made, the map
  // refreshed; the report.
  std::string Complete(const std::string& name, const std::shared_ptr<host::ColorRamp>& ramp, const std::string& title,
                       const std::string& parameterLines);

  // The error path: progress bar hidden, a created output deleted. Never throws.
  void Abandon() noexcept;

  const std::shared_ptr<host::StatusBar>& Status() const { return statusBar_; }

 private:
  void WriteOutputStrip();
  // Rows TransformRows reads before it computes them.
  int32_t TransformBatchRows() const;
  // Reads the strip from row `top` on in the helper thread.
  void ReadAhead(int32_t top);
  void WaitForReadAhead() noexcept;

  ToolContext context_;
  os::DateTime began_;
  std::shared_ptr<host::StatusBar> statusBar_;
  std::shared_ptr<host::Raster> input_;
  // The input as the helper reads it: one part of the columns each, read at
  // the same time (a file's tiles are decoded one after another by each of
  // its handles), or the whole row by one.
  struct ReadPart {
    std::shared_ptr<host::Raster> raster;
    int32_t col0 = 0;
    int32_t cols = 0;
    std::shared_ptr<host::PixelBlock> piece;  // its cells of the strip being read
  };
  std::vector<ReadPart> readers_;
  InputCells cells_ = InputCells::AsFloat;
  bool readInTurn_ = true;                   // no helper: strips are read when needed
  std::shared_ptr<host::PixelBlock> strip_;  // the input rows being served
  std::shared_ptr<host::PixelBlock> spare_;  // the next strip's buffer
  int32_t stripTop_ = 0;
  int32_t stripRows_ = 0;  // of every strip but perhaps the last
  int32_t nextRow_ = 0;
  int32_t cols_ = 0;
  int32_t rows_ = 0;
  std::shared_ptr<host::Workspace> workspace_;
  std::string fileName_;
  std::string outputPath_, outputFormat_;  // what Abandon removes
  std::shared_ptr<host::RasterDataset> output_;
  std::shared_ptr<host::Raster> outputRaster_;
  std::shared_ptr<host::PixelBlock> outputStrip_;
  int32_t outputTop_ = 0;
  int32_t outputFilled_ = 0;
  bool created_ = false;
  std::unique_ptr<WrittenStatistics> written_;  // of the rows written so far
  // A copy of the written cells for the histogram where the statistics
  // stop counting distinct values: the output is then not read back.
  std::unique_ptr<host::EqualBinSpill> spill_;
  // Sums each written strip in row order and hands it to the spill, while
  // the next strip is computed (after what it uses, so that it is done
  // before they go).
  std::unique_ptr<os::InTurnWorker> summing_;
  // The threads that read a strip's parts (kept from strip to strip).
  std::unique_ptr<os::KeptWorkers> readWorkers_;
  // The strip being read; the last member, so that its read ends before
  // anything it reads into or from goes.
  std::future<std::shared_ptr<host::PixelBlock>> readAhead_;
};

// One run of the raster tool `procedure` of the module `moduleName` (as the
// error report names it): `body` does the work on a new run and returns the
// report. On any error the run is abandoned, the error is reported (with
// the caller's line where the error carries none), and the result is
// "Function failed...".
std::string RunRasterTool(const ToolContext& context, const char* procedure, const char* moduleName,
                          const std::function<std::string(RasterToolRun&)>& body, uint32_t line = __builtin_LINE());

}  // namespace quarnel
