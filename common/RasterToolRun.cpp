#include "common/RasterToolRun.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "common/WrittenStatistics.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/EqualBinSpill.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/render/Renderer.h"
#include "platform/os/Files.h"
#include "platform/os/ParallelFor.h"
#include "platform/os/Threads.h"

namespace quarnel {
namespace {
// A cell as a 32-bit float block holds it, widened again: the tools read a
// floating-point input in that type whatever its own. Beyond a float's range
// a finite value is held at the largest float of its sign.
double AsFloatCell(double v) {
  if (!std::isfinite(v)) return v;
  return static_cast<double>(static_cast<float>(std::clamp(v, -double{FLT_MAX}, double{FLT_MAX})));
}
// Output rows written at once.
constexpr int32_t kOutputStripRows = 64;
// Input cells read at once by the helper thread, at most: strips of 256
// rows (a row of the usual tiles) up to 16384 columns.
constexpr int64_t kStripCells = int64_t{1} << 22;
// The input is read in parts of whole columns of tiles by at most this many
// handles at once.
constexpr int32_t kMostReadParts = 8;
// Cells a cellwise tool reads before it computes them, at most.
constexpr int64_t kTransformBatchCells = int64_t{1} << 20;
}  // namespace

int32_t RasterToolRun::TransformWorkers() { return os::DefaultWorkerCount(); }

int32_t RasterToolRun::TransformBatchRows() const {
  return static_cast<int32_t>(std::clamp<int64_t>(kTransformBatchCells / std::max(1, cols_), 1, 256));
}

RasterToolRun::RasterToolRun(const ToolContext& context) : context_(context), began_(os::Now()) {
  if (!context_.Application || !context_.Document)
    RaiseError(host::err::ObjectNotSet, "The tool has no application or document", kRasterToolSource);
  statusBar_ = context_.Application->StatusBar();
}

RasterToolRun::~RasterToolRun() = default;

void RasterToolRun::OpenInput(const std::shared_ptr<host::RasterBand>& band, InputCells cells) {
  if (!band) RaiseError(host::err::ObjectNotSet, "No input band was given", kRasterToolSource);
  WaitForReadAhead();
  readWorkers_.reset();
  const bool integerCells = host::IsIntegerPixelType(band->Properties()->PixelType());
  cells_ = integerCells ? InputCells::AsStored : cells;
  input_ = std::make_shared<host::Raster>();
  input_->AppendBand(band);
  // The helper thread reads through a handle of its own to the file, so
  // that no other reader of the band's dataset meanwhile (a redraw of its
  // layer) shares one with it; a dataset that is no plain file is read in
  // turn by this thread.
  readInTurn_ = true;
  auto properties = input_->Properties();
  cols_ = properties->Width();
  rows_ = properties->Height();
  auto dataset = band->RasterDataset();
  // Refused before the rows' buffers are made: those of a raster of 2^31
  // columns would be gigabytes.
  host::RequireColumnsHeld(cols_, "The raster '" + dataset->Name() + "'");
  readers_.assign(1, ReadPart{input_, 0, cols_, nullptr});
  if (!dataset->IsTemporary() && !dataset->IsWritable() && os::PathExists(dataset->Path())) {
    // Parts of whole tiles, so that no tile is decoded by two handles; a
    // file stored in whole rows (strips, an untiled image) is read by one.
    const auto block = band->StorageBlock();
    const int64_t tileCols = block.X > 0 && block.X < cols_ ? static_cast<int64_t>(block.X) : int64_t{cols_};
    const int64_t tiles = (int64_t{cols_} + tileCols - 1) / tileCols;
    const int64_t parts = std::clamp<int64_t>(std::min<int64_t>(os::DefaultWorkerCount(), tiles), 1, kMostReadParts);
    const int64_t partCols = (tiles + parts - 1) / parts * tileCols;
    readers_.clear();
    for (int64_t col0 = 0; col0 < cols_; col0 += partCols) {
      auto own = host::OpenRasterFile(nullptr, dataset->Name(), dataset->Path());
      // The file under the name must be the one the band's layer opened, as
      // the engine's reads check it: a DEM put in its place since then would
      // be read with the first one's grid and statistics.
      if (own->OpenedFile() != dataset->OpenedFile())
        RaiseError(host::err::CannotOpen,
                   "The raster \"" + dataset->Path() +
                       "\" was replaced while it was being read: another file has its name now, and a run reads the "
                       "one it opened from start to end",
                   kRasterToolSource);
      auto raster = std::make_shared<host::Raster>();
      raster->AppendBand(own->Item(band->Index()));
      readers_.push_back(ReadPart{std::move(raster), static_cast<int32_t>(col0),
                                  static_cast<int32_t>(std::min<int64_t>(partCols, cols_ - col0)), nullptr});
    }
    readWorkers_ = std::make_unique<os::KeptWorkers>(static_cast<int32_t>(readers_.size()));
    readInTurn_ = false;
  }
  // A strip of whole file tiles while it stays within a few tens of MiB.
  stripRows_ = std::clamp(static_cast<int32_t>(kStripCells / std::max(1, cols_)), 16, 256);
  stripRows_ = std::min(stripRows_, std::max(1, rows_));
  strip_ = input_->CreatePixelBlock(host::PixelPair(cols_, stripRows_));
  spare_ = input_->CreatePixelBlock(host::PixelPair(cols_, stripRows_));
  stripTop_ = 0;
  nextRow_ = 0;
  ReadAhead(0);
}

void RasterToolRun::ReadAhead(int32_t top) {
  if (top >= rows_) return;
  const int32_t h = std::min(stripRows_, rows_ - top);
  auto block = h == stripRows_ ? spare_ : input_->CreatePixelBlock(host::PixelPair(cols_, h));
  if (readers_.size() > 1)
    for (auto& part : readers_)
      if (!part.piece || part.piece->Height() != h)
        part.piece = part.raster->CreatePixelBlock(host::PixelPair(part.cols, h));
  const auto read = [readers = readers_, workers = readWorkers_.get(), block, top, h] {
    if (readers.size() == 1) {
      readers[0].raster->Read(host::PixelPair(0, top), *block);
      return block;
    }
    const int32_t cols = block->Width();
    workers->Run(static_cast<int64_t>(readers.size()), [&](int64_t p, int32_t) {
      const ReadPart& part = readers[static_cast<size_t>(p)];
      const auto& piece = part.piece;
      part.raster->Read(host::PixelPair(part.col0, top), *piece);
      const auto& values = piece->Values(0);
      const auto& valid = piece->ValidMask(0);
      auto& intoValues = block->Values(0);
      auto& intoValid = block->Valid(0);
      for (int32_t r = 0; r < h; ++r) {
        const size_t from = static_cast<size_t>(r) * part.cols;
        const size_t to = static_cast<size_t>(r) * cols + part.col0;
        std::copy_n(values.begin() + from, part.cols, intoValues.begin() + to);
        std::copy_n(valid.begin() + from, part.cols, intoValid.begin() + to);
      }
    });
    return block;
  };
  if (!readInTurn_) {
    try {
      readAhead_ = std::async(std::launch::async, read);
      return;
    } catch (const std::system_error& refused) {
      // No helper thread to be had: this strip and the next are read in
      // turn, by this thread.
      os::NoteThreadRefused(refused);
      readInTurn_ = true;
    }
  }
  readAhead_ = std::async(std::launch::deferred, read);
}

void RasterToolRun::WaitForReadAhead() noexcept {
  // A strip read in turn is never read now; the helper's read is waited for.
  if (readAhead_.valid() && !readInTurn_) readAhead_.wait();
  readAhead_ = {};
}

void RasterToolRun::ReadRow(std::vector<double>& values, std::vector<uint8_t>& valid) {
  if (nextRow_ >= rows_)
    RaiseError(host::err::SubscriptOutOfRange, "Read past the last row of the input", kRasterToolSource);
  if (nextRow_ == 0 || nextRow_ >= stripTop_ + strip_->Height()) {
    auto next = readAhead_.get();  // a failed read fails here
    if (strip_->Height() == stripRows_) spare_ = strip_;
    strip_ = std::move(next);
    stripTop_ = nextRow_;
    ReadAhead(stripTop_ + strip_->Height());
  }
  const size_t at = static_cast<size_t>(nextRow_++ - stripTop_) * cols_;
  const auto& v = strip_->Values(0);
  const auto& ok = strip_->ValidMask(0);
  if (cells_ == InputCells::AsFloat) {
    values.resize(static_cast<size_t>(cols_));
    std::transform(v.begin() + at, v.begin() + at + cols_, values.begin(), AsFloatCell);
  } else {
    values.assign(v.begin() + at, v.begin() + at + cols_);
  }
  valid.assign(ok.begin() + at, ok.begin() + at + cols_);
}

void RasterToolRun::ShowProgress(const std::string& message) {
  auto bar = statusBar_->ProgressBar();
  bar->SetPosition(0);
  statusBar_->ShowProgressBar(message, 1, std::max(1, rows_), 1, true);
  bar->SetMessage(message);
}

void RasterToolRun::StepProgress() {
  statusBar_->StepProgressBar();
  context_.Application->DoEvents();
}

void RasterToolRun::HideProgress() {
  statusBar_->ProgressBar()->SetPosition(0);
  statusBar_->HideProgressBar();
}

void RasterToolRun::CreateOutput(const std::shared_ptr<host::Workspace>& workspace, const std::string& fileName,
                                 const std::string& formatKey) {
  auto folder = host::Query<host::FolderRasterWorkspace>(workspace);
  auto grid = input_->Properties();
  const host::Envelope extent = grid->Extent();
  const host::PixelPair cell = grid->MeanCellSize();
  output_ = folder->CreateRasterDataset(fileName, formatKey, host::Point(extent.XMin(), extent.YMin()), cols_, rows_,
                                        cell.X, cell.Y, 1, host::pixel_type::Float, grid->SpatialReference(), true);
  workspace_ = workspace;
  fileName_ = fileName;
  outputPath_ = output_->Path();
  outputFormat_ = formatKey;
  created_ = true;
  outputRaster_ = output_->CreateDefaultRaster();
  outputRaster_->Item(0)->Properties()->SetNoDataValue(host::Variant(static_cast<int16_t>(-9999)));
  outputStrip_ = outputRaster_->CreatePixelBlock(host::PixelPair(cols_, std::min(kOutputStripRows, rows_)));
  outputTop_ = 0;
  outputFilled_ = 0;
  written_ = std::make_unique<WrittenStatistics>(kRasterToolNoData);
  spill_ = std::make_unique<host::EqualBinSpill>(host::SessionTempWorkspace()->PathName(),
                                                 static_cast<uint64_t>(cols_) * static_cast<uint64_t>(rows_));
  summing_ = std::make_unique<os::InTurnWorker>(1);
}

void RasterToolRun::WriteRow(int32_t y, const std::vector<float>& values) {
  if (y != outputTop_ + outputFilled_)
    RaiseError(host::err::InvalidArgument, "Output rows must come in order", kRasterToolSource);
  auto& cells = outputStrip_->Values(0);
  auto& valid = outputStrip_->Valid(0);
  const size_t at = static_cast<size_t>(outputFilled_) * cols_;
  for (int32_t x = 0; x < cols_; ++x) {
    cells[at + x] = values[x];
    valid[at + x] = values[x] != kRasterToolNoData;
  }
  if (++outputFilled_ == outputStrip_->Height()) WriteOutputStrip();
}

void RasterToolRun::WriteOutputStrip() {
  if (outputFilled_ == 0) return;
  {
    // The cells as the output stores them (floats, NoData as -9999), the
    // rows written: summed in order, then the spill's copy.
    const size_t n = static_cast<size_t>(outputFilled_) * cols_;
    auto floats = std::make_shared<host::engine::CellVector<unsigned char>>(n * sizeof(float));
    const auto& cells = outputStrip_->Values(0);
    for (size_t i = 0; i < n; ++i) {
      const float f = static_cast<float>(cells[i]);
      std::memcpy(floats->data() + i * sizeof(float), &f, sizeof f);
    }
    summing_->Hand([this, floats, n] {
      written_->AddRow(reinterpret_cast<const float*>(floats->data()), n);
      if (spill_) spill_->Add(std::move(*floats), kRasterToolNoData);
    });
  }
  if (outputFilled_ < outputStrip_->Height()) {
    // The last strip of the output is shorter.
    auto last = outputRaster_->CreatePixelBlock(host::PixelPair(cols_, outputFilled_));
    const size_t n = static_cast<size_t>(outputFilled_) * cols_;
    std::copy_n(outputStrip_->Values(0).begin(), n, last->Values(0).begin());
    std::copy_n(outputStrip_->Valid(0).begin(), n, last->Valid(0).begin());
    outputRaster_->Write(host::PixelPair(0, outputTop_), *last);
  } else {
    outputRaster_->Write(host::PixelPair(0, outputTop_), *outputStrip_);
  }
  outputTop_ += outputFilled_;
  outputFilled_ = 0;
}

std::shared_ptr<host::RasterDataset> RasterToolRun::FinishOutput() {
  WriteOutputStrip();
  if (summing_) summing_->Wait();
  output_->Flush();
  outputStrip_.reset();
  outputRaster_.reset();
  output_.reset();
  auto folder = host::Query<host::RasterWorkspace>(workspace_);
  auto dataset = folder->OpenRasterDataset(fileName_);
  host::StatsResult statistics = written_->Result();
  if (statistics.histogram.empty() && statistics.count > 0 && spill_)
    if (auto bins = spill_->Bins(statistics)) {
      statistics.histMin = statistics.minimum;
      statistics.histMax = statistics.maximum;
      statistics.histogram = std::move(*bins);
    }
  spill_.reset();
  host::RememberStatistics(dataset->Path(), 0, statistics);
  written_.reset();
  dataset->Item(0)->ComputeStatsAndHist();
  return dataset;
}

void RasterToolRun::AddLayer(const std::shared_ptr<host::RasterDataset>& dataset, const std::string& name,
                             const std::shared_ptr<host::ColorRamp>& ramp) {
  AddStretchedLayer(context_.Document, dataset, name, host::stretch_type::MinimumMaximum, ramp);
}

void RasterToolRun::RefreshMap() {
  context_.Document->UpdateContents();
  context_.Document->ActiveView()->PartialRefresh(host::refresh_phase::Geography, nullptr, nullptr);
}

std::string RasterToolRun::Report(const std::string& title, const std::string& parameterLines) const {
  const std::string rule = std::string(58, '-') + kCrLf;
  const os::DateTime completed = os::Now();
  const std::string titleLine = title.empty() ? "" : title + kCrLf;
  return titleLine + rule + "Analysis Parameters:" + kCrLf + parameterLines + rule +
         ReturnTimeElapsed(began_, completed);
}

std::string RasterToolRun::Complete(const std::string& name, const std::shared_ptr<host::ColorRamp>& ramp,
                                    const std::string& title, const std::string& parameterLines) {
  auto dataset = FinishOutput();
  AddLayer(dataset, name, ramp);
  HideProgress();
  const std::string report = Report(title, parameterLines);
  RefreshMap();
  return report;
}

void RasterToolRun::Abandon() noexcept {
  WaitForReadAhead();
  try {
    HideProgress();
  } catch (...) {
  }
  try {
    summing_.reset();  // (its strips use the spill)
    spill_.reset();
    outputStrip_.reset();
    outputRaster_.reset();
    output_.reset();
    if (created_) {
      created_ = false;
      auto folder = host::Query<host::RasterWorkspace>(workspace_);
      auto dataset = folder->OpenRasterDataset(fileName_);
      if (dataset->CanDelete()) dataset->Delete();
    }
  } catch (...) {
  }
  // A file the write broke off (a full disk) may not open as a raster any
  // more: what the run created goes all the same, so that nothing
  // half-written stays under the output's name.
  if (!outputPath_.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(outputPath_, ec)) {
      std::filesystem::remove_all(outputPath_, ec);
      std::filesystem::remove(outputPath_ + ".aux.xml", ec);
    } else if (std::filesystem::exists(outputPath_, ec) || std::filesystem::exists(outputPath_ + ".aux.xml", ec)) {
      host::DiscardPartial(outputFormat_ == "IMAGINE Image" ? "HFA" : "GTiff", outputPath_);
    }
    outputPath_.clear();
  }
}

std::string RunRasterTool(const ToolContext& context, const char* procedure, const char* moduleName,
                          const std::function<std::string(RasterToolRun&)>& body, uint32_t line) {
  std::unique_ptr<RasterToolRun> run;
  try {
    run = std::make_unique<RasterToolRun>(context);
    return body(*run);
  } catch (...) {
    if (run) run->Abandon();
    HandleProcedureError(true, procedure, moduleName, line);
  }
  return "Function failed...";
}

}  // namespace quarnel
