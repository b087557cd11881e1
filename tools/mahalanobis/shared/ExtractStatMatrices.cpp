#include "tools/mahalanobis/shared/ExtractStatMatrices.h"

#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/data/Cursor.h"
#include "platform/host/data/FeatureClass.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Raster.h"
#include "platform/host/data/RasterDataset.h"
#include "platform/host/data/Row.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/WorkspaceFactory.h"
#include "shell/clsExtension.h"
#include "stats/GridFunctions.h"
#include "ui/frmKelProgressMeter.h"

namespace quarnel {

namespace {

// The block reader pays off for small rasters sampled at many points.
ProgressSampler& ChooseSampler(bool interpolate, int64_t cells, int32_t pointCount) {
  if (interpolate) return CellValues4CellInterp_Mahal;
  if (cells < 1000000 && pointCount > 1000) return CellValues_Mahal;
  return CellValues2_Mahal;
}

}  // namespace

std::vector<std::vector<double>> CompleteRows(const std::vector<std::shared_ptr<host::VariantArray>>& values,
                                              int32_t pointCount) {
  std::vector<std::vector<double>> rows;
  for (int32_t i = 0; i < pointCount; ++i) {
    std::vector<double> row;
    for (const auto& variable : values) {
      const host::Variant& value = variable->Element(i);
      if (value.IsNull() || value.IsEmpty()) break;
      row.push_back(value.ToDouble());
    }
    if (row.size() == values.size()) rows.push_back(std::move(row));
  }
  return rows;
}

void ExtractStatMatricesFromPointCollection(const std::shared_ptr<host::PointCollection>& points,
                                            const MahalVariableList& variables, bool interpolate,
                                            SampleStatistics& statistics, clsExtension& extension,
                                            const std::shared_ptr<host::Application>& application,
                                            MahalProgress& progress) {
  try {
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    if (StageStep(progress, meter, application, "Extracting Raster Values from Sample Points...")) return;
    statistics.MeanVector = std::make_shared<Matrix_kel>();
    statistics.Covariance = std::make_shared<Matrix_kel>();

    if (!points) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const int32_t pointCount = points->PointCount();
    int32_t sampled = 0;
    const int32_t total = pointCount * static_cast<int32_t>(variables.size());
    double lastFraction = -10.0;
    std::vector<std::shared_ptr<host::VariantArray>> values;
    for (const auto& variable : variables) {
      if (!variable || !variable->Prepared || !variable->PreparedRaster)
        RaiseError(host::err::ObjectNotSet, "A variable has no raster to sample: the common projection has not run");
      const auto raster = variable->PreparedRaster->CreateDefaultRaster();
      const int64_t cells =
          static_cast<int64_t>(variable->PreparedRaster->Width()) * variable->PreparedRaster->Height();
      ProgressSampler& sampler = ChooseSampler(interpolate, cells, pointCount);
      std::string samplerNote;
      auto list = sampler(points, raster, meter, sampled, total, lastFraction, progress.Stopped, samplerNote,
                          progress.StatusBar, progress.ProgressBar, progress.JobStart, progress.StepCounter,
                          variable->BandIndex);
      if (progress.Stopped) {
        // The sampler has closed the meter's Stop; the note follows the report's kind.
        StopJob(progress, meter);
        return;
      }
      if (!list) RaiseError(host::err::ObjectNotSet, "No values could be read from '" + variable->DisplayName + "'");
      values.push_back(std::move(list));
    }
    const auto rows = CompleteRows(values, pointCount);

    if (StageStep(progress, meter, application, "Calculating Statistical Matrices...")) return;
    statistics.PointsUsed = static_cast<int32_t>(rows.size());
    if (rows.empty()) return;
    DoubleGrid grid(statistics.PointsUsed, static_cast<int32_t>(variables.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t k = 0; k < variables.size(); ++k) grid(static_cast<int32_t>(r), static_cast<int32_t>(k)) = rows[r][k];
    Matrix_kel data;
    data.SetMatrixArray(grid);
    MatrixPtr sums = std::make_shared<Matrix_kel>();
    if (rows.size() < 2) {
      // A covariance divides by the count less one: with one point only the
      // mean vector can be formed.
      MatrixPtr none;
      data.ReturnStatMatrices(statistics.Outcome, sums, statistics.MeanVector, none, none);
      statistics.Outcome =
          "Only one sample point had values for all input variables; the covariance matrix needs at least two...";
      return;
    }
    data.ReturnStatMatrices(statistics.Outcome, sums, statistics.MeanVector, statistics.Covariance,
                            statistics.Correlation);
    if (statistics.Spearman) {
      statistics.SpearmanOutcome = "Operation Successful";
      MatrixPtr noRankCovariance, noRankValues;
      data.ReturnSpearmansRho(statistics.Spearman, noRankCovariance, noRankValues, statistics.SpearmanOutcome);
    }
  } catch (...) {
    HandleProcedureError(false, "ExtractStatMatricesFromPointCollection", __FILE__);
  }
}

void ExtractStatMatricesFromRaster(const std::shared_ptr<host::RasterDataset>& region,
                                   const MahalVariableList& variables, SampleStatistics& statistics,
                                   clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                   MahalProgress& progress) {
  try {
    const auto meterHolder = RunningMeter(extension);
    if (StageStep(progress, meterHolder.get(), application, "Converting Raster Region to Sample Points...")) return;
    if (!region) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    auto points = std::make_shared<host::PointCollection>();
    points->AssignSpatialReference(region->SpatialReference());
    auto workspace = host::InMemoryWorkspaceFactory().Create("", "InMemory", nullptr, 0)->Open();
    auto features = host::RasterConversionOperator().ToPointFeatureClass(region, workspace, "Source");
    auto cursor = features->Search(nullptr, true);
    while (auto feature = cursor->NextFeature()) {
      if (auto point = host::TryQuery<host::Point>(feature->Shape())) points->AddPoint(*point);
    }
    ExtractStatMatricesFromPointCollection(points, variables, false, statistics, extension, application, progress);
  } catch (...) {
    HandleProcedureError(false, "ExtractStatMatricesFromRaster", __FILE__);
  }
}

}  // namespace quarnel
