#include "tools/dova_zezars/LandFacetCellPass.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/HostVersion.h"
#include "common/Paths.h"
#include "common/TemporaryGrids.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/os/Clock.h"
#include "platform/os/FreedMemory.h"
#include "platform/os/ParallelFor.h"
#include "platform/os/Threads.h"
#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetKernel.h"
#include "tools/dova_zezars/LandFacetRowBand.h"
#include "tools/dova_zezars/LandFacetState.h"
#include "ui/progress/PassProgress.h"

namespace quarnel {
namespace {
constexpr double kNoClass = -9999;

// A batch of rows is read at once and classified by all workers: some
// 64 MB of stacked cells, their classes and, with a comma-delimited table,
// its rows, in whole rows.
int32_t RowsPerBatch(int32_t width, int32_t bands, int64_t clusters, bool tableText, int32_t height) {
  constexpr int64_t kBatchBytes = int64_t{64} << 20;
  // A table row: some 12 characters a number, two coordinates, one
  // membership a cluster, then the two best clusters and the flags.
  const int64_t textBytes = tableText ? 12 * (bands + 2 + clusters) + 16 : 0;
  const int64_t cellBytes = bands * static_cast<int64_t>(sizeof(double) + 1) + sizeof(double) + 5 + textBytes;
  int64_t rows = kBatchBytes / std::max<int64_t>(1, int64_t{width} * cellBytes);
  // Whole evaluation strips of the stack's bands, 64 rows or a multiple:
  // fewer rows are read row by row through a cache of whole strips.
  rows = std::max<int64_t>(64, rows - rows % 64);
  return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, std::max(1, height)));
}

// Rows of the stacked raster read at once, what the workers made of them,
// and the output's cells of those rows.
struct StackBatch {
  std::shared_ptr<host::PixelBlock> block;
  StackRows view;
  std::vector<ClassifiedRow> rows;
  std::shared_ptr<host::PixelBlock> out;
};

// Reads the batch of rows from `first` on. One block serves every batch of
// the pass: the rows of the last one past the raster's end are read as
// NoData and left alone.
void ReadStackBatch(host::Raster& stack, int32_t first, int32_t batchRows, int32_t height, StackBatch& batch,
                    os::KeptWorkers& readers) {
  const int32_t width = stack.Properties()->Width();
  if (!batch.block) batch.block = stack.CreatePixelBlock(host::PixelPair(width, batchRows));
  stack.ReadSideBySide(host::PixelPair(0, first), *batch.block, readers);
  batch.view.width = width;
  batch.view.firstRow = first;
  batch.view.values.clear();
  batch.view.valid.clear();
  for (int32_t b = 0; b < stack.BandCount(); ++b) {
    batch.view.values.push_back(batch.block->Values(b).data());
    batch.view.valid.push_back(batch.block->ValidMask(b).data());
  }
  batch.rows.resize(static_cast<size_t>(std::min(batchRows, height - first)));
}

// The batch's classes as the output's cells, row after row on the workers.
// Rows of the block past the raster's end are left alone: the write leaves
// them out.
void FillOutputCells(StackBatch& batch, os::KeptWorkers& workers) {
  auto& values = batch.out->Values(0);
  auto& valid = batch.out->Valid(0);
  const size_t width = static_cast<size_t>(batch.view.width);
  workers.Run(static_cast<int64_t>(batch.rows.size()), [&](int64_t i, int32_t) {
    const std::vector<double>& classes = batch.rows[static_cast<size_t>(i)].classes;
    const size_t at = static_cast<size_t>(i) * width;
    for (size_t c = 0; c < width; ++c) {
      values[at + c] = classes[c];
      valid[at + c] = classes[c] != kNoClass;
    }
  });
}

// What the error log shows of the cell in hand when the pass fails.
struct CellInHand {
  int64_t row = 0, column = 0, out = static_cast<int64_t>(kNoClass);
  double x = 0, y = 0, value = 0;
};

}  // namespace

LandFacetOutputs::~LandFacetOutputs() {
  if (!temporary_.empty()) Remove(temporary_, std::move(temporaryGrid_));
  if (!claimed_.empty() && !ExistFileDir(folder_ + "/" + claimed_)) ReleaseTemporaryGrid(folder_, claimed_);
  if (!keep_ && !output_.empty()) Remove(output_);
}

std::string LandFacetOutputs::NewTemporaryName() {
  std::string name = "temp";
  for (int n = 2; ExistFileDir(folder_ + "/" + name); ++n) name = "temp_" + std::to_string(n);
  ClaimTemporaryGrid(folder_, name);
  claimed_ = name;
  return name;
}

void LandFacetOutputs::DropTemporary() {
  if (temporary_.empty()) return;
  // Named and held until it is gone: a delete that fails (a Stop while the
  // results reading the grid take their cells off it) leaves the grid to
  // the clean-up.
  Delete(temporary_, temporaryGrid_);
  const std::string name = std::move(temporary_);
  temporary_.clear();
  temporaryGrid_.reset();
  if (!ExistFileDir(folder_ + "/" + name)) ReleaseTemporaryGrid(folder_, name);
}

void LandFacetOutputs::Delete(const std::string& name, std::shared_ptr<host::RasterDataset> dataset) {
  if (!dataset) dataset = host::Query<host::RasterWorkspace>(workspace_)->OpenRasterDataset(name);
  if (dataset->CanDelete()) dataset->Delete();
}

void LandFacetOutputs::Remove(const std::string& name, std::shared_ptr<host::RasterDataset> dataset) {
  try {
    if (!ExistFileDir(folder_ + "/" + name)) return;
    Delete(name, std::move(dataset));
  } catch (...) {
    // Cleaning up must not hide the error or the cancel that ended the run.
  }
}

std::shared_ptr<host::RasterDataset> ClassifyLandFacetCells(const LandFacetInputs& in, LandFacetState& s,
                                                            const std::shared_ptr<host::Raster>& stack,
                                                            PassProgress& progress, CellStatisticsTable& table,
                                                            LandFacetOutputs& outputs) {
  auto props = stack->Properties();
  const int32_t width = props->Width(), height = props->Height();
  const host::Envelope extent = props->Extent();
  const host::PixelPair cell = props->MeanCellSize();
  const int32_t bands = stack->BandCount();
  const size_t variables = static_cast<size_t>(bands - 1);
  s.lngWidth = width;
  s.lngHeight = height;
  s.lngNumBands = bands - 1;
  s.Hold("pClone");
  s.Hold("pRastProps");
  progress.StartRows(height);

  std::vector<double> xs(static_cast<size_t>(width)), ys(static_cast<size_t>(height));
  for (int32_t c = 0; c < width; ++c) xs[c] = extent.XMin() + (c + 0.5) * cell.X;
  for (int32_t r = 0; r < height; ++r) ys[r] = extent.YMax() - (r + 0.5) * cell.Y;
  s.ubound_dblXCoords = width - 1;
  s.ubound_dblYCoords = height - 1;
  s.ubound_dblLayerVector = static_cast<int64_t>(variables) - 1;
  s.datRunningTime = os::Now();

  // The class values are whole cluster numbers: a floating-point grid is
  // written under a temporary name and saved as integers under the output
  // name, or, on the older hosts, a 16-bit grid is written there directly.
  const bool viaTemporary = ReturnArcGISVersionAlt() > 3;
  const std::string outputName = in.step1->OutputName + in.step1->FormatExtension;
  const std::string writtenName = viaTemporary ? outputs.NewTemporaryName() : outputName;
  s.strTempName = writtenName;
  auto folder = host::Query<host::FolderRasterWorkspace>(in.step1->OutputWorkspace);
  s.Hold("pOutputRastWS");
  auto dataset = folder->CreateRasterDataset(writtenName, viaTemporary ? std::string("GRID") : in.step1->FormatKey,
                                             host::Point(extent.XMin(), extent.YMin()), width, height, cell.X, cell.Y,
                                             1, viaTemporary ? host::pixel_type::Float : host::pixel_type::S16,
                                             props->SpatialReference(), true);
  if (viaTemporary)
    outputs.WroteTemporary(writtenName, dataset);
  else
    outputs.WroteOutput(writtenName);
  s.Hold("pOutDS");
  auto output = dataset->CreateDefaultRaster();
  output->Item(0)->Properties()->SetNoDataValue(host::Variant(static_cast<int16_t>(-9999)));
  s.Hold("pOutputRaster");
  const int32_t batch = RowsPerBatch(width, bands, in.centroids.Rows, table.WritesText(), height);
  // Three batches: one is read while the workers classify the next and the
  // UI thread writes out the one before.
  StackBatch batches[3];
  for (StackBatch& b : batches) b.out = output->CreatePixelBlock(host::PixelPair(width, batch));
  s.Hold("pOutPixelBlock");

  CellInHand now;
  BinIndex bins(in.bins);
  const bool tableText = table.WritesText();
  const CellClassification how{&bins, &in.centroids, &in.params, in.phi, in.threshold, &in.categoryValues,
                               &xs,   &ys,           tableText};
  // The UI thread's own kernel: the rows of a dBASE table, and the values
  // of the last classified cell the error log shows.
  FuzzyMembership membership(in.centroids, in.params, in.phi);
  FuzzyValues fuzzy;
  std::vector<double> bandValues(static_cast<size_t>(bands));
  s.Hold("pRastCursor");
  s.Hold("pPixBlock");
  s.Hold("pFuzzyOutput");

  StackBatch* inHand = nullptr;  // the batch being written out
  // Cells of the batch in hand: the last one read and the last classified.
  struct BatchCell {
    int32_t row = -1, column = -1, bandsRead = 0;
  } lastRead, lastClassified;
  const auto cellValues = [&](const BatchCell& cell) {
    const size_t at = static_cast<size_t>(cell.row) * static_cast<size_t>(width) + static_cast<size_t>(cell.column);
    for (int32_t b = 0; b < bands; ++b) bandValues[b] = inHand->view.values[b][at];
    return bandValues.data();
  };
  // What the log shows of the batch's cells, kept when the batch is done.
  const auto keepInHand = [&] {
    if (lastRead.row >= 0) now.value = cellValues(lastRead)[lastRead.bandsRead - 1];
    if (lastClassified.row >= 0 && membership.Calc(cellValues(lastClassified) + 1, fuzzy)) {
      s.ubound_dblMemberships = static_cast<int64_t>(fuzzy.Memberships.size()) - 1;
      s.lngHighestMembership = fuzzy.Highest;
      s.lngSecondMembership = fuzzy.Second;
      s.dblConfusionIndex = fuzzy.ConfusionIndex;
    }
    lastRead = lastClassified = BatchCell{};
  };
  // Cell c of row i of the batch in hand, as the user sees the cells go by.
  const auto cellOut = [&](int32_t i, const ClassifiedRow& cells, int32_t c, size_t& tableAt, size_t& tableRow) {
    const int32_t row = inHand->view.firstRow + i;
    now.column = c;
    now.x = xs[c];
    if (cells.bandsRead[c] > 0) lastRead = BatchCell{i, c, cells.bandsRead[c]};
    if (cells.classified[c]) {
      if (c == cells.overflowColumn)
        RaiseError(host::err::Overflow,
                   "The distances of the cell in row " + std::to_string(row) + ", column " + std::to_string(c) +
                       " to the centroids overflow",
                   kLandFacetFunctionsSource);
      if (tableText) {
        const size_t end = cells.tableEnds[tableRow++];
        table.AddText(cells.tableText.data() + tableAt, end - tableAt);
        tableAt = end;
      } else if (table.Active()) {
        const double* values = cellValues(BatchCell{i, c, bands});
        const bool inBins = bins.Contains(values + 1);
        membership.Calc(values + 1, fuzzy);
        table.AddRow(values, now.x, now.y, inBins, fuzzy);
      }
      lastClassified = BatchCell{i, c, bands};
      ++s.cellsClassified;
    }
    now.out = static_cast<int64_t>(cells.classes[c]);
    progress.CellDone(row);
  };
  // Cells [c, c + n) of row i without a table row to write and none whose
  // distances overflow, the last of them the one that reads the clock: what
  // they leave is what they would leave cell after cell.
  const auto cellsOut = [&](int32_t i, const ClassifiedRow& cells, int32_t c, int32_t n) {
    int32_t classified = 0, read = -1, last = -1;
    for (int32_t k = c; k < c + n; ++k) {
      classified += cells.classified[k];
      read = cells.bandsRead[k] > 0 ? k : read;
      last = cells.classified[k] ? k : last;
    }
    if (read >= 0) lastRead = BatchCell{i, read, cells.bandsRead[read]};
    if (last >= 0) lastClassified = BatchCell{i, last, bands};
    s.cellsClassified += classified;
    const int32_t end = c + n - 1;
    now.column = end;
    now.x = xs[end];
    now.out = static_cast<int64_t>(cells.classes[end]);
    progress.CellsDone(inHand->view.firstRow + i, n);
  };
  const bool rowsOfTable = tableText || table.Active();
  const auto writeOut = [&](const StackBatch& done) {
    // The rows go out in order, cell after cell, as the user sees them.
    for (int32_t i = 0; i < static_cast<int32_t>(done.rows.size()); ++i) {
      const int32_t row = done.view.firstRow + i;
      const ClassifiedRow& cells = done.rows[static_cast<size_t>(i)];
      now.row = row;
      progress.RowStep();
      now.y = ys[row];
      size_t tableAt = 0, tableRow = 0;
      for (int32_t c = 0; c < width;) {
        const int32_t n = std::min(width - c, progress.CellsToClockRead());
        if (rowsOfTable || (cells.overflowColumn >= c && cells.overflowColumn < c + n)) {
          for (const int32_t end = c + n; c < end; ++c) cellOut(i, cells, c, tableAt, tableRow);
        } else {
          cellsOut(i, cells, c, n);
          c += n;
        }
      }
      table.EndRasterRow();
    }
    // A GRID is written out once, at its flush: the batch's rows go to its
    // scratch copy until then. Rows of the block past the raster's end are
    // left out.
    output->Write(host::PixelPair(0, done.view.firstRow), *done.out);
    keepInHand();
  };
  // The classifying workers, and the readers of the stack's bands (each band
  // of a wide stack is read by one engine worker at a time), kept for the
  // whole pass: a batch is short work.
  os::KeptWorkers classifiers(os::DefaultWorkerCount());
  os::KeptWorkers readers(std::min(bands, os::DefaultWorkerCount()));
  // Declared after the batches and the workers: leaving early waits for the
  // classifying and the reading before their batches go.
  std::future<void> classifying, reading;
  // A task beside the UI thread; when no thread can be had for it, it runs
  // when it is waited for.
  const auto beside = [](std::function<void()> work) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error& refused) {
      os::NoteThreadRefused(refused);
      return std::async(std::launch::deferred, std::move(work));
    }
  };
  const auto classify = [&](StackBatch* target) {
    return beside([&how, target, &classifiers] {
      ClassifyRowBand(how, target->view, target->rows, classifiers);
      FillOutputCells(*target, classifiers);
    });
  };
  const auto read = [&](int32_t first, StackBatch* target) {
    return beside([&stack, first, batch, height, target, &readers] {
      ReadStackBatch(*stack, first, batch, height, *target, readers);
    });
  };
  try {
    ReadStackBatch(*stack, 0, batch, height, batches[0], readers);
    classifying = classify(&batches[0]);
    int32_t readFirst = static_cast<int32_t>(batches[0].rows.size());
    if (readFirst < height) reading = read(readFirst, &batches[1]);
    for (int32_t k = 0;; k = (k + 1) % 3) {
      StackBatch& doing = batches[k];
      const int32_t nextFirst = doing.view.firstRow + static_cast<int32_t>(doing.rows.size());
      const bool more = nextFirst < height;
      classifying.get();
      if (more) {
        now.row = nextFirst;
        reading.get();
        StackBatch& next = batches[(k + 1) % 3];
        classifying = classify(&next);
        readFirst = nextFirst + static_cast<int32_t>(next.rows.size());
        if (readFirst < height) reading = read(readFirst, &batches[(k + 2) % 3]);
      }
      inHand = &doing;
      writeOut(doing);
      if (!more) break;
    }
  } catch (...) {
    keepInHand();
    s.lngFocalRow = s.lngRowCounter = now.row;
    s.lngLastColumn = now.column;
    s.dblX = now.x;
    s.dblY = now.y;
    s.dblVal = now.value;
    s.lngOut = now.out;
    s.dateRunningTime = progress.LastRowReport();
    throw;
  }
  // The pass is done with its batches: their memory goes before the grid
  // is written out and saved, back to the system (the save of the grid's
  // integer copy is the run's largest).
  for (StackBatch& b : batches) b = StackBatch{};
  os::ReturnFreedMemory();
  s.lngFocalRow = s.lngRowCounter = height;
  s.dateRunningTime = progress.LastRowReport();
  // The temporary grid is read as the pass wrote it: written out under its
  // name only to be deleted after the save, it took a quarter of the run.
  if (!viaTemporary) dataset->Flush();
  progress.StatusMessage("  --> Adding Land Facet Layer to map...");
  output.reset();

  auto rasterWorkspace = host::Query<host::RasterWorkspace>(in.step1->OutputWorkspace);
  if (viaTemporary) {
    auto math = std::make_shared<host::RasterMathOperator>();
    auto classes = math->Int(dataset);
    outputs.WroteOutput(outputName);
    auto saved = classes->SaveAs(outputName, in.step1->OutputWorkspace, in.step1->FormatKey);
    saved.reset();
    classes.reset();
    outputs.DropTemporary();
  }
  dataset.reset();
  auto saved = rasterWorkspace->OpenRasterDataset(outputName);
  saved->Item(0)->ComputeStatsAndHist();
  s.Hold("pTempRastDataset");
  return saved;
}

}  // namespace quarnel
