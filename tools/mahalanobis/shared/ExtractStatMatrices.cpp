#include "tools/mahalanobis/shared/ExtractStatMatrices.h"

#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/Arrays.h"
#include "platform/host/analysis/RasterConversionOperator.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "shell/clsExtension.h"
#include "stats/GridFunctions.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

namespace {

// The block reader pays off for small rasters sampled at many points.
ProgressSampler& ChooseSampler(bool interpolate, int64_t cells, int32_t pointCount) {
  if (interpolate) return CellValues4CellInterp_Mahal;
  if (cells < 1000000 && pointCount > 1000) return CellValues_Mahal;
  return CellValues2_Mahal;
}

// The raster an exact cell value is read from: a raster the run projected
// into the common reference was resampled on the way (bilinear), so its
// cells are no cells of the variable. The exact value is the variable's own
// cell that holds each point, the points taken into its reference, as the
// distances at points read it. Empty where the prepared raster is the
// variable's own.
struct ExactSample {
  std::shared_ptr<host::RasterDataset> dataset;
  int32_t band = 0;
  std::shared_ptr<host::PointCollection> points;
};

ExactSample InOwnReference(const MahalVariableRecord& variable, const std::shared_ptr<host::PointCollection>& points) {
  if (!variable.IsRaster() || !variable.MadeDataset) return {};
  const auto band = host::Query<host::Raster>(variable.Dataset)->Item(0);
  ExactSample exact{band->RasterDataset(), band->Index(),
                    std::static_pointer_cast<host::PointCollection>(points->Clone())};
  exact.points->Project(exact.dataset->SpatialReference());
  return exact;
}

}  // namespace

DoubleGrid CompleteRows(const std::vector<std::shared_ptr<host::VariantArray>>& values, int32_t pointCount) {
  auto missing = [&](int32_t i) {
    for (const auto& variable : values) {
      const host::Variant& value = variable->Element(i);
      if (value.IsNull() || value.IsEmpty()) return true;
    }
    return false;
  };
  int32_t complete = 0;
  for (int32_t i = 0; i < pointCount; ++i) complete += !missing(i);
  if (complete == 0) return DoubleGrid();
  DoubleGrid rows(complete, static_cast<int32_t>(values.size()));
  int32_t r = 0;
  for (int32_t i = 0; i < pointCount; ++i) {
    if (missing(i)) continue;
    for (size_t k = 0; k < values.size(); ++k) rows(r, static_cast<int32_t>(k)) = values[k]->Element(i).ToDouble();
    ++r;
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
      const ExactSample exact = !interpolate ? InOwnReference(*variable, points) : ExactSample{};
      const auto& sampledDataset = exact.dataset ? exact.dataset : variable->PreparedRaster;
      const auto raster = sampledDataset->CreateDefaultRaster();
      const int64_t cells = static_cast<int64_t>(sampledDataset->Width()) * sampledDataset->Height();
      ProgressSampler& sampler = ChooseSampler(interpolate, cells, pointCount);
      std::string samplerNote;
      auto list = sampler(exact.points ? exact.points : points, raster, meter, sampled, total, lastFraction,
                          progress.Stopped, samplerNote, progress.StatusBar, progress.ProgressBar, progress.JobStart,
                          progress.StepCounter, exact.dataset ? exact.band : variable->BandIndex);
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
    statistics.PointsUsed = rows.Rows();
    if (rows.Rows() == 0) return;
    Matrix_kel data;
    data.SetMatrixArray(rows);
    MatrixPtr sums = std::make_shared<Matrix_kel>();
    if (rows.Rows() < 2) {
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
    HandleProcedureError(false, "ExtractStatMatricesFromPointCollection", kMahalFunctionsPath);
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
    // The cell centres as a search of the converted points would hand them
    // out, in their order, without a feature per cell in between.
    auto points = host::RasterConversionOperator().ToPointCollection(region);
    points->AssignSpatialReference(region->SpatialReference());
    ExtractStatMatricesFromPointCollection(points, variables, false, statistics, extension, application, progress);
  } catch (...) {
    HandleProcedureError(false, "ExtractStatMatricesFromRaster", kMahalFunctionsPath);
  }
}

}  // namespace quarnel
