#include "tools/mahalanobis/surface/MahalDistanceSurface.h"

#include "common/ErrorHandling.h"
#include "platform/forms/DoEvents.h"
#include "platform/host/Variant.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/MapAlgebra.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/os/Clock.h"
#include "shell/clsExtension.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

namespace {

// Every analysis object of the surface works on one grid: the cell size and
// extent of the given raster, so the result lies on the first variable's grid.
void TakeGridFrom(host::AnalysisEnvironment& environment, const std::shared_ptr<os::Object>& raster) {
  environment.SetCellSize(host::env_option::AsGiven, host::Variant(raster));
  environment.SetExtent(host::env_option::AsGiven, host::Variant(raster), host::Variant());
}

void RefreshMeter(frmKelProgressMeter& meter) {
  meter.Refresh();
  meter.icnProgressLine.Refresh();
  meter.icnProgressLineShort.Refresh();
  forms::DoEvents();
}

// The cancel check after a progress update: true once the user has stopped
// the job, which StopJob has then ended.
bool StoppedAtCheck(MahalProgress& progress, frmKelProgressMeter* meter,
                    const std::shared_ptr<host::Application>& application) {
  if (!meter || !BailOutOfProgress(*meter, application)) return false;
  StopJob(progress, meter);
  return true;
}

// One of the distance steps: the status bar still shows the previous step's
// text while the counter moves on to this one.
void BeginDistanceStep(MahalProgress& progress, const std::string& stepText) {
  if (progress.StatusBar) progress.StatusBar->SetMessage(0, progress.StatusText);
  if (progress.ProgressBar) progress.ProgressBar->SetPosition(0);
  ++progress.StepCounter;
  progress.StatusText = stepText;
  progress.StepText = stepText;
}

std::string DistanceStepText(int32_t step, int32_t steps) {
  return "Calculating Mahalanobis Distances [Step " + std::to_string(step) + " of " + std::to_string(steps) + "]...";
}

// A sum of bracketed products, one term per variable.
std::string SumOfProducts(int32_t n, const char* left, const char* right) {
  std::string expression;
  for (int32_t k = 0; k < n; ++k)
    expression += "([" + std::string(left) + std::to_string(k) + "] * [" + right + std::to_string(k) + "]) + ";
  if (expression.size() >= 3) expression.resize(expression.size() - 3);
  return expression;
}

}  // namespace

std::string MahalStep1Expression(int32_t n) { return SumOfProducts(n, "Mean", "Var"); }
std::string MahalStep2Expression(int32_t n) { return SumOfProducts(n, "Step1_", "Mean_"); }

RasterMatrix MakeRasterMatrix(const MahalVariableList& variables) {
  try {
    RasterMatrix bands;
    for (const auto& variable : variables) {
      if (!variable->PreparedRaster)
        RaiseError(host::err::ObjectNotSet, "The variable " + variable->DisplayName + " has no prepared raster");
      bands.push_back({variable->PreparedRaster->Item(variable->BandIndex)});
    }
    return bands;
  } catch (...) {
    HandleProcedureError(false, "MakeRasterMatrix", kMahalFunctionsModule);
  }
  return {};
}

std::optional<RasterMatrix> ReturnXMinusMeans(const RasterMatrix& bands, const Matrix_kel& means, bool& failed,
                                              std::string& failureText, clsExtension& extension,
                                              const std::shared_ptr<host::Application>& application,
                                              MahalProgress& progress) {
  try {
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    if (StageStep(progress, meter, application, "Generating Vector of Deviations from Means...")) return std::nullopt;

    failed = false;
    if (bands.empty() || bands[0].empty())
      RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: there is no variable band");
    host::ConstantRasterMaker constants;
    host::RasterMathOperator subtraction;
    TakeGridFrom(constants, bands[0][0]);
    TakeGridFrom(subtraction, bands[0][0]);

    RasterMatrix deviations;
    const int32_t columns = means.Columns();
    for (int32_t r = 1; r <= means.Rows(); ++r) {
      if (static_cast<size_t>(r - 1) >= bands.size())
        RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: too few variable bands");
      const auto& bandRow = bands[static_cast<size_t>(r - 1)];
      std::vector<std::shared_ptr<os::Object>> row;
      for (int32_t c = 1; c <= columns; ++c) {
        int32_t reason = 0;
        const double mean = means.ReturnCellValue(r, c, reason);
        if (reason == 1 || reason == 2) {
          failed = true;
          failureText = reason == 1 ? "Out-of bounds Row Index Value" : "Out-of bounds Column Index Value";
          return std::nullopt;
        }
        if (meter) {
          meter->Est_Time_Left_Short(
              c, "Deviations from Means, Step " + std::to_string(c) + " of " + std::to_string(columns) + "...",
              columns);
          RefreshMeter(*meter);
          if (StoppedAtCheck(progress, meter, application)) return std::nullopt;
        }
        if (static_cast<size_t>(c - 1) >= bandRow.size())
          RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: no band there");
        const auto constant = constants.MakeConstant(mean, false);
        row.push_back(subtraction.Minus(bandRow[static_cast<size_t>(c - 1)], constant));
      }
      deviations.push_back(std::move(row));
    }
    if (meter) meter->ResetShortTimer();
    return deviations;
  } catch (...) {
    HandleProcedureError(true, "ReturnXMinusMeans", kMahalFunctionsModule);
  }
  return std::nullopt;
}

RasterMatrix TransposeRasterMatrix(const RasterMatrix& matrix) {
  try {
    const size_t rows = matrix.size();
    const size_t columns = rows == 0 ? 0 : matrix[0].size();
    RasterMatrix result(columns);
    for (size_t i = 0; i < columns; ++i) {
      for (size_t j = 0; j < rows; ++j) {
        if (i >= matrix[j].size())
          RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: a row is shorter than the first");
        result[i].push_back(matrix[j][i]);
      }
    }
    return result;
  } catch (...) {
    HandleProcedureError(false, "TransposeRasterMatrix", kMahalFunctionsModule);
  }
  return {};
}

std::optional<RasterMatrix> MahalStep1(const RasterMatrix& deviationRow, const Matrix_kel& inverse,
                                       clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                       MahalProgress& progress) {
  try {
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    if (deviationRow.empty() || deviationRow[0].empty())
      RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: no deviations");
    const auto& d = deviationRow[0];
    const int32_t n = static_cast<int32_t>(d.size());
    // A smaller inverse than the variables would silently leave cells out.
    if (inverse.Rows() < n || inverse.Columns() < n)
      RaiseError(host::err::SubscriptOutOfRange, "The inverse covariance matrix is " + std::to_string(inverse.Rows()) +
                                                     " x " + std::to_string(inverse.Columns()) + " for " +
                                                     std::to_string(n) + " variables");

    if (meter) AppendProgressLine(progress, meter, " --> Preparing for Actual Mahalanobis Calculation");
    if (meter) forms::DoEvents();
    host::MapAlgebra algebra;
    host::ConstantRasterMaker constants;
    TakeGridFrom(algebra, d[0]);
    TakeGridFrom(constants, d[0]);
    if (meter) {
      meter->ResetShortTimer();
      meter->Refresh();
    }

    // Here the stop is read from the meter alone: the constants cost nothing,
    // so no stop line is written and no meter setting is saved.
    const int32_t total = n * n;
    int32_t counter = 0;
    RasterMatrix constantMatrix;
    for (int32_t i = 0; i < n; ++i) {
      std::vector<std::shared_ptr<os::Object>> row;
      for (int32_t j = 0; j < n; ++j) {
        int32_t reason = 0;
        const double value = inverse.ReturnCellValue(i + 1, j + 1, reason);
        if (reason != 0)
          RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: no inverse covariance cell there");
        auto constant = constants.MakeConstant(value, false);
        ++counter;
        if (meter) {
          meter->Est_Time_Left_Short(counter,
                                     "Converting Matrix Values to Rasters, Step " + std::to_string(counter) + " of " +
                                         std::to_string(total) + "...",
                                     total);
          RefreshMeter(*meter);
          if (!meter->ShouldContinue()) {
            StopJob(progress, meter);
            return std::nullopt;
          }
        }
        row.push_back(std::move(constant));
      }
      constantMatrix.push_back(std::move(row));
    }

    for (int32_t k = 0; k < n; ++k) {
      algebra.BindRaster(d[static_cast<size_t>(k)], "Mean" + std::to_string(k));
      if (meter) {
        meter->Est_Time_Left_Short(
            k + 1, "Deviations from Means, Step " + std::to_string(k + 1) + " of " + std::to_string(n) + "...", n);
        RefreshMeter(*meter);
        if (StoppedAtCheck(progress, meter, application)) return std::nullopt;
      }
    }

    if (meter) meter->SetProgBeginTime(os::Now());
    const int32_t steps = n + 1;
    const std::string expression = MahalStep1Expression(n);
    std::vector<std::shared_ptr<os::Object>> result;
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t k = 0; k < n; ++k)
        algebra.BindRaster(constantMatrix[static_cast<size_t>(k)][static_cast<size_t>(j)], "Var" + std::to_string(k));
      BeginDistanceStep(progress, DistanceStepText(j + 1, steps));
      if (meter) {
        forms::DoEvents();
        AppendProgressLine(progress, meter, progress.StatusText);
        bool estimate = true;
        meter->Est_Time_Left(progress.StepCounter, "Calculating Mahalanobis Distances...", "Calculating Data...",
                             estimate, steps, j + 1);
        meter->Est_Time_Left_Short(j + 1, progress.StatusText, steps);
        RefreshMeter(*meter);
        if (StoppedAtCheck(progress, meter, application)) return std::nullopt;
      }
      result.push_back(algebra.Execute(expression));
      for (int32_t k = 0; k < n; ++k) algebra.UnbindRaster("Var" + std::to_string(k));
    }
    return RasterMatrix{std::move(result)};
  } catch (...) {
    HandleProcedureError(false, "MahalStep1", kMahalFunctionsModule);
  }
  return std::nullopt;
}

std::shared_ptr<host::Raster> MahalStep2(const RasterMatrix& step1Row, const RasterMatrix& deviations,
                                         clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                         MahalProgress& progress) {
  try {
    const auto meterHolder = RunningMeter(extension);
    frmKelProgressMeter* meter = meterHolder.get();
    const int32_t n = static_cast<int32_t>(deviations.size());
    const int32_t steps = n + 1;
    BeginDistanceStep(progress, DistanceStepText(steps, steps));
    if (meter) {
      meter->SetProgBeginTime(os::Now());
      forms::DoEvents();
      AppendProgressLine(progress, meter, progress.StatusText);
      meter->Est_Time_Left_Short(steps, progress.StatusText, steps);
      bool estimate = true;
      meter->Est_Time_Left(progress.StepCounter, "Calculating Mahalanobis Distances...", "Calculating Data...",
                           estimate, steps, steps);
      RefreshMeter(*meter);
      if (StoppedAtCheck(progress, meter, application)) return nullptr;
    }

    if (n == 0 || deviations[0].empty() || step1Row.empty())
      RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: no deviations");
    const auto& s = step1Row[0];
    if (s.size() > deviations.size())
      RaiseError(host::err::SubscriptOutOfRange, "Subscript out of range: more step-1 rasters than deviations");
    host::MapAlgebra algebra;
    TakeGridFrom(algebra, deviations[0][0]);
    for (size_t i = 0; i < s.size(); ++i) {
      algebra.BindRaster(s[i], "Step1_" + std::to_string(i));
      algebra.BindRaster(deviations[i][0], "Mean_" + std::to_string(i));
    }
    return algebra.Execute(MahalStep2Expression(static_cast<int32_t>(s.size())));
  } catch (...) {
    HandleProcedureError(false, "MahalStep2", kMahalFunctionsModule);
  }
  return nullptr;
}

}  // namespace quarnel
