#include "tools/mahalanobis/statistics/StatMatricesFromGeoDatasets.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/ExtractStatMatrices.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"
#include "tools/mahalanobis/shared/StatisticsTables.h"
#include "tools/mahalanobis/shared/UnifyProjections.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

namespace {

constexpr uint8_t kInverseNotWanted = 4;

// One run: the extension's records and flags, the progress job, the texts.
class StatisticsRun {
 public:
  StatisticsRun(clsExtension& extension, std::shared_ptr<host::Application> application,
                std::shared_ptr<host::MapDocument> document)
      : extension_(extension), application_(std::move(application)), document_(std::move(document)) {}

  // The report; report_ holds the text built so far when an error escapes.
  std::string Run();
  const std::string& ReportSoFar() const { return report_; }

 private:
  bool Wanted(StatisticsTable table) const { return wanted_[static_cast<size_t>(table)]; }
  void ReadSettings();
  std::string HeaderSourceSection(SampleSourceItem& item);
  bool Sample(const UnifiedSources& sources);
  std::string MatrixText(const MatrixPtr& matrix, bool columnHeaders, int32_t decimals, const char* title) const;
  void SaveTables(const MatrixPtr& means, const MatrixPtr& inverse);

  clsExtension& extension_;
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::MapDocument> document_;
  std::shared_ptr<frmKelProgressMeter> meter_;
  MahalProgress progress_;
  std::shared_ptr<SampleSourceResult> source_;
  std::shared_ptr<VariablesResult> variables_;
  std::array<bool, 5> wanted_{};
  TableOptionsSet options_{};
  std::shared_ptr<host::StringArray> names_ = std::make_shared<host::StringArray>();
  SampleStatistics statistics_;
  std::string header_;
  std::string body_;
  std::string report_;
};

void StatisticsRun::ReadSettings() {
  source_ = extension_.frmCovSourceReturn();
  variables_ = extension_.frmGridLayersReturn();
  meter_ = RunningMeter(extension_);
  if (!source_ || !variables_) RaiseError(host::err::ObjectNotSet, "The wizard left no sample source or variables");
  wanted_ = {extension_.StatsSaveMeans(), extension_.StatsSaveCov(), extension_.StatsSaveInvCov(),
             extension_.StatsSaveCorrelation(), extension_.StatsSaveSpearman()};
  options_ = {extension_.StatsSaveMeansOptions(), extension_.StatsSaveCovOptions(), extension_.StatsSaveInvCovOptions(),
              extension_.StatsSaveCorrelationOptions(), extension_.StatsSaveSpearmanOptions()};
}

std::string StatisticsRun::HeaderSourceSection(SampleSourceItem& item) {
  std::string fieldName;
  if (source_->SourceKind == kSourcePoints) {
    if (!source_->Points) RaiseError(host::err::ObjectNotSet, "The point source has no record");
    item = SampleSourceItem::FromPoints(*source_->Points);
  } else {
    if (!source_->Region) RaiseError(host::err::ObjectNotSet, "The raster source has no record");
    const auto table = ReturnBandAttributeTable(source_->Region->Band);
    if (!table) RaiseError(host::err::ObjectNotSet, "The category band has no attribute table");
    fieldName = table->Fields()->Field(source_->Region->FieldIndex)->Name();
    item = SampleSourceItem::FromRegion(source_->Region);
  }
  return SourceSection(*source_, fieldName);
}

// Samples and computes by the source kind; false when the run ends here
// (report_ then holds what it ends with).
bool StatisticsRun::Sample(const UnifiedSources& sources) {
  if (Wanted(StatisticsTable::Spearman)) statistics_.Spearman = std::make_shared<Matrix_kel>();
  if (source_->SourceKind == kSourcePoints) {
    ExtractStatMatricesFromPointCollection(sources.Points, variables_->Variables, extension_.UseInterpCellValue(),
                                           statistics_, extension_, application_, progress_);
    if (progress_.Stopped) {
      report_ += kCrLf + progress_.CancelNote;
      return false;
    }
    const int32_t count = sources.Points ? sources.Points->PointCount() : 0;
    if (statistics_.PointsUsed != count) body_ = IncompletePointsNote(statistics_.PointsUsed, count);
    if (statistics_.MeanVector->IsNull() || statistics_.Covariance->IsNull()) {
      report_ = SampleFailure(statistics_, true, "", "Variable");
      return false;
    }
    return true;
  }
  ExtractStatMatricesFromRaster(sources.Region, variables_->Variables, statistics_, extension_, application_,
                                progress_);
  if (progress_.Stopped) {
    report_ += kCrLf + progress_.CancelNote;
    return false;
  }
  if (statistics_.MeanVector->IsNull() || statistics_.Covariance->IsNull()) {
    report_ = SampleFailure(statistics_, false, source_->Region->BandName, "");
    return false;
  }
  return true;
}

std::string StatisticsRun::MatrixText(const MatrixPtr& matrix, bool columnHeaders, int32_t decimals,
                                      const char* title) const {
  bool failed = false;
  return matrix->MakeTextWithHeaders(names_, columnHeaders, true, failed, host::Variant(decimals), title) + kCrLf +
         kCrLf;
}

void StatisticsRun::SaveTables(const MatrixPtr& means, const MatrixPtr& inverse) {
  const MatrixPtr matrices[] = {means, statistics_.Covariance, inverse, statistics_.Correlation, statistics_.Spearman};
  std::string entries;
  bool attempted = false;
  for (StatisticsTable table : kStatisticsTables) {
    const size_t k = static_cast<size_t>(table);
    if (!wanted_[k]) continue;
    const auto options = options_[k];
    if (!options) continue;
    attempted = true;
    std::string layout;
    const auto written =
        CreateTables(*matrices[k], table == StatisticsTable::Means, options->WorkspacePath, options->TableName,
                     options->TableKind, TextsOf(table).title, document_, application_, layout, names_->Elements());
    entries += SavedTableEntry(table, written ? written->FullPath() : "", options->FullPath, layout);
    AppendProgressLine(progress_, meter_.get(), TextsOf(table).progressLine);
  }
  if (attempted) body_ += SavedTablesBlock(entries);
}

std::string StatisticsRun::Run() {
  application_->StartCommand();
  ReadSettings();
  const int32_t kind = source_->SourceKind;
  const int32_t steps =
      4 + (Wanted(StatisticsTable::InverseCovariance) ? 1 : 0) + (kind == kSourceRasterCategory ? 1 : 0);
  StartJob(progress_, meter_.get(), application_, steps);
  if (!extension_.ShouldContinue()) return "Operation Canceled...";

  SampleSourceItem item;
  header_ = HeaderSourceSection(item);
  header_ += SaveOptionsSection(options_);
  for (const auto& variable : variables_->Variables) names_->Add(variable->DisplayName);
  header_ += VariablesSection(variables_->Variables);
  ReplaceBandsByRasters(variables_->Variables);

  const auto sources = UnifyProjections(&item, variables_->Variables, application_, extension_, progress_);
  if (!sources) return report_ + kCrLf + progress_.CancelNote;
  if (!Sample(*sources)) return report_;
  bool transposed = false;
  const MatrixPtr means = statistics_.MeanVector->Transpose(transposed);

  const std::string meanText = Wanted(StatisticsTable::Means) ? MatrixText(means, false, 6, "Mean Vector") : "";
  const std::string covText =
      Wanted(StatisticsTable::Covariance) ? MatrixText(statistics_.Covariance, true, 6, "Covariance Matrix") : "";

  if (Wanted(StatisticsTable::InverseCovariance) && meter_ &&
      StageStep(progress_, meter_.get(), application_, "Inverting Covariance Matrix...")) {
    return header_ + progress_.CancelNote;
  }
  uint8_t status = kInverseNotWanted;
  MatrixPtr inverse;
  if (Wanted(StatisticsTable::InverseCovariance)) inverse = statistics_.Covariance->Invert(status);
  std::string correlationFailure;
  if (Wanted(StatisticsTable::Correlation) && statistics_.Correlation->IsNull())
    correlationFailure += "  --> " + statistics_.Outcome + kCrLf;
  if (Wanted(StatisticsTable::Spearman) && statistics_.Spearman->IsNull())
    correlationFailure += "  --> " + statistics_.SpearmanOutcome + kCrLf;
  if (status == 1 || status == 2 || status == 3)
    return InversionFailure(status, meanText, covText) + correlationFailure;
  if (!correlationFailure.empty()) return FailureHead() + correlationFailure + kCrLf + meanText + covText;

  std::string inverseText, checkText;
  if (status == 0) {
    inverseText = MatrixText(inverse, true, 6, "Inverse Covariance Matrix");
    bool multiplied = false;
    checkText = MatrixText(statistics_.Covariance->Multiply(inverse, multiplied), true, 3, "Check Multiplication");
  }
  const std::string correlationText =
      Wanted(StatisticsTable::Correlation) ? MatrixText(statistics_.Correlation, true, 3, "Correlation Matrix") : "";
  const std::string spearmanText =
      Wanted(StatisticsTable::Spearman)
          ? MatrixText(statistics_.Spearman, true, 3, "Spearman's Rank Correlation (Rho) Matrix")
          : "";
  body_ += meanText + covText + inverseText + checkText + correlationText + spearmanText;
  SaveTables(means, inverse);
  if (meter_) meter_->ZOrder(0);
  FinishJob(progress_, meter_, extension_);
  report_ = header_ + body_;
  document_->ActiveView()->Refresh();
  document_->UpdateContents();
  return report_;
}

}  // namespace

std::string StatMatricesFromGeoDatasets(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                        const std::shared_ptr<host::MapDocument>& document) {
  StatisticsRun run(extension, application, document);
  return RunToReport(
      extension, [&] { return run.Run(); }, [&] { return run.ReportSoFar(); }, "StatMatricesFromGeoDatasets",
      kMahalFunctionsPath);
}

}  // namespace quarnel
