#include "tools/dova_zezars/LandFacetCellPass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/HostVersion.h"
#include "common/Paths.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/PixelBlock.h"
#include "platform/host/data/PixelBlockCursor.h"
#include "platform/host/data/Raster.h"
#include "platform/host/data/RasterBand.h"
#include "platform/host/data/RasterDataset.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/RasterProperties.h"
#include "platform/host/data/RasterStatistics.h"
#include "platform/host/data/Workspace.h"
#include "platform/os/Clock.h"
#include "tools/dova_zezars/CellStatisticsTable.h"
#include "tools/dova_zezars/LandFacetInputs.h"
#include "tools/dova_zezars/LandFacetKernel.h"
#include "tools/dova_zezars/LandFacetState.h"
#include "ui/PassProgress.h"

namespace quarnel {
namespace {
constexpr const char* kSource = "Quarnel.LandFacetFunctions";
constexpr double kNoClass = -9999;

bool IsCategory(double value, const std::vector<double>& category) {
  return std::find(category.begin(), category.end(), value) != category.end();
}

// What the error log shows of the cell in hand when the pass fails.
struct CellInHand {
  int64_t row = 0, column = 0, out = static_cast<int64_t>(kNoClass);
  double x = 0, y = 0, value = 0;
};

}  // namespace

LandFacetOutputs::~LandFacetOutputs() {
  if (!temporary_.empty()) Remove(temporary_);
  if (!keep_ && !output_.empty()) Remove(output_);
}

std::string LandFacetOutputs::NewTemporaryName() const {
  std::string name = "temp";
  for (int n = 2; ExistFileDir(folder_ + "/" + name); ++n) name = "temp_" + std::to_string(n);
  return name;
}

void LandFacetOutputs::DropTemporary() {
  if (temporary_.empty()) return;
  const std::string name = std::move(temporary_);
  temporary_.clear();
  auto dataset = host::Query<host::RasterWorkspace>(workspace_)->OpenRasterDataset(name);
  if (dataset->CanDelete()) dataset->Delete();
}

void LandFacetOutputs::Remove(const std::string& name) {
  try {
    if (!ExistFileDir(folder_ + "/" + name)) return;
    auto dataset = host::Query<host::RasterWorkspace>(workspace_)->OpenRasterDataset(name);
    if (dataset->CanDelete()) dataset->Delete();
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
    outputs.WroteTemporary(writtenName);
  else
    outputs.WroteOutput(writtenName);
  s.Hold("pOutDS");
  auto output = dataset->CreateDefaultRaster();
  output->Item(0)->Properties()->SetNoDataValue(host::Variant(static_cast<int16_t>(-9999)));
  s.Hold("pOutputRaster");
  auto outBlock = output->CreatePixelBlock(host::PixelPair(width, 1));
  auto& outValues = outBlock->Values(0);
  auto& outValid = outBlock->Valid(0);
  s.Hold("pOutPixelBlock");

  BinIndex bins(in.bins);
  FuzzyMembership membership(in.centroids, in.params, in.phi);
  FuzzyValues fuzzy;
  std::vector<double> vector(variables), bandValues(static_cast<size_t>(bands));
  auto cursor = stack->CreateCursor(host::PixelPair(width, 1));
  cursor->Reset();
  s.Hold("pRastCursor");
  s.Hold("pPixBlock");
  s.Hold("pFuzzyOutput");
  CellInHand now;
  try {
    for (int32_t row = 0; row < height; ++row) {
      now.row = row;
      progress.RowStep();
      host::PixelPair topLeft, size;
      auto block = cursor->NextBlock(topLeft, size);
      if (!block) RaiseError(9, "The stacked raster ended before its last row", kSource);
      now.y = ys[row];
      std::vector<const double*> values(static_cast<size_t>(bands));
      std::vector<const uint8_t*> valid(static_cast<size_t>(bands));
      for (int32_t b = 0; b < bands; ++b) {
        values[b] = block->Values(b).data();
        valid[b] = block->ValidMask(b).data();
      }
      for (int32_t c = 0; c < width; ++c) {
        now.column = c;
        now.x = xs[c];
        double out = kNoClass;
        bool usable = true;
        for (int32_t b = 0; b < bands && usable; ++b) {
          if (!valid[b][c]) {
            usable = false;
            break;
          }
          const double v = values[b][c];
          now.value = v;
          if (b == 0)
            usable = IsCategory(v, in.categoryValues);
          else
            vector[b - 1] = v;
          bandValues[b] = v;
        }
        if (usable) {
          const bool inBins = bins.Contains(vector.data());
          if (!membership.Calc(vector.data(), fuzzy))
            RaiseError(6,
                       "The distances of the cell in row " + std::to_string(row) + ", column " + std::to_string(c) +
                           " to the centroids overflow",
                       kSource);
          if (table.Active()) table.AddRow(bandValues.data(), now.x, now.y, inBins, fuzzy);
          if (inBins && fuzzy.ConfusionIndex <= in.threshold) out = fuzzy.Highest;
          s.ubound_dblMemberships = static_cast<int64_t>(fuzzy.Memberships.size()) - 1;
          s.lngHighestMembership = fuzzy.Highest;
          s.lngSecondMembership = fuzzy.Second;
          s.dblConfusionIndex = fuzzy.ConfusionIndex;
        }
        now.out = static_cast<int64_t>(out);
        progress.CellDone(row);
        outValues[c] = out;
        outValid[c] = out != kNoClass;
      }
      table.EndRasterRow();
      // A GRID is written out once, at its flush: rows go to its scratch
      // copy until the last one.
      output->Write(host::PixelPair(0, row), *outBlock);
    }
  } catch (...) {
    s.lngFocalRow = s.lngRowCounter = now.row;
    s.lngLastColumn = now.column;
    s.dblX = now.x;
    s.dblY = now.y;
    s.dblVal = now.value;
    s.lngOut = now.out;
    s.dateRunningTime = progress.LastRowReport();
    throw;
  }
  s.lngFocalRow = s.lngRowCounter = height;
  s.dateRunningTime = progress.LastRowReport();
  dataset->Flush();
  progress.StatusMessage("  --> Adding Land Facet Layer to map...");
  output->Item(0)->Statistics()->Recalculate();
  cursor.reset();
  outBlock.reset();
  output.reset();
  dataset.reset();

  auto rasterWorkspace = host::Query<host::RasterWorkspace>(in.step1->OutputWorkspace);
  if (viaTemporary) {
    auto temporary = rasterWorkspace->OpenRasterDataset(writtenName);
    auto math = std::make_shared<host::RasterMathOperator>();
    auto classes = math->Int(temporary);
    outputs.WroteOutput(outputName);
    auto saved = classes->SaveAs(outputName, in.step1->OutputWorkspace, in.step1->FormatKey);
    saved.reset();
    classes.reset();
    temporary.reset();
    outputs.DropTemporary();
  }
  auto saved = rasterWorkspace->OpenRasterDataset(outputName);
  saved->Item(0)->ComputeStatsAndHist();
  s.Hold("pTempRastDataset");
  return saved;
}

}  // namespace quarnel
