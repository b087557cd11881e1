/*
 * Runs one complete distance-surface job in a fixed order and returns the report text. The mean
 * vector and covariance come from two tables or from a sample, and the covariance is then
 * inverted, any wanted tables are saved, the deviation rasters are combined into the surface, and
 * the surface is saved and added to the map. RasterRun holds what the steps share: means_,
 * covariance_ and names_ feed the later steps, progress_ carries the stop state, and report_
 * gathers the text for runs that end early. After each long step Run looks at the stop state
 * before it touches that step's result.
 */
#include "tools/mahalanobis/surface/MahalanobisRaster.h"

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Paths.h"
#include "common/StretchedLayers.h"
#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/shared/ExtractStatMatrices.h"
#include "tools/mahalanobis/shared/MahalFunctionsModule.h"
#include "tools/mahalanobis/shared/MahalRasterReport.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"
#include "tools/mahalanobis/shared/StatisticsTables.h"
#include "tools/mahalanobis/shared/StatisticsTablesReader.h"
#include "tools/mahalanobis/shared/UnifyProjections.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"
#include "tools/mahalanobis/surface/MahalDistanceSurface.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

namespace {

// One run: the extension's records and flags, the progress job, the texts.
class RasterRun {
 public:
  RasterRun(clsExtension& extension, std::shared_ptr<host::Application> application,
            std::shared_ptr<host::MapDocument> document)
      : extension_(extension), application_(std::move(application)), document_(std::move(document)) {}

  // The report; ReportSoFar() holds the plain text built so far when an
  // error escapes.
  std::string Run();
  // Valid only while the run object lives, which is why MahalanobisRaster creates the object
  // outside the guarded call.
  const std::string& ReportSoFar() const { return report_; }

 private:
  void ReadSettings();
  // The mean vector and covariance of existing tables; false when the run
  // ends here (report_ holds why).
  bool ReadTables();
  // False covers two endings, a stop and an unusable sample. The caller tells them apart by
  // progress_.Stopped, and only the second leaves its reason in report_.
  bool Sample(const UnifiedSources& sources);
  std::string MatrixText(const MatrixPtr& matrix, bool columnHeaders, int32_t decimals, const char* title) const;
  void SaveTables(const MatrixPtr& inverse);
  std::shared_ptr<host::RasterDataset> SaveSurface(const std::shared_ptr<host::Raster>& surface);
  std::string Stopped() const { return StoppedRasterReport(report_, progress_.CancelNote); }

  // Held by reference, so the extension must outlive the run.
  clsExtension& extension_;
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::MapDocument> document_;
  // May be null; direct calls on it are guarded by a test, and the progress helpers receive the
  // raw pointer.
  std::shared_ptr<frmKelProgressMeter> meter_;
  MahalProgress progress_;
  std::shared_ptr<SampleSourceResult> source_;
  std::shared_ptr<VariablesResult> variables_;
  // wanted_, options_, written_ and the matrices in SaveTables share one index order: means,
  // covariance, inverse, correlation. Changing the order in one place pairs a matrix with
  // another's options.
  std::array<bool, 4> wanted_{};
  std::array<std::shared_ptr<TableSaveOptions>, 4> options_{};
  WrittenTables written_{};
  ReportSource reportSource_;
  std::shared_ptr<host::StringArray> names_ = std::make_shared<host::StringArray>();
  // correlation_ is set only by Sample, so it stays null when the statistics come from tables.
  MatrixPtr means_, covariance_, correlation_;
  std::string report_;  // the plain statistics text while the run works
};

void RasterRun::ReadSettings() {
  source_ = extension_.frmCovSourceReturn();
  variables_ = extension_.frmGridLayersReturn();
  meter_ = RunningMeter(extension_);
  // Later steps dereference both records without testing them again, so a missing one ends the run
  // here.
  if (!source_ || !variables_) RaiseError(host::err::ObjectNotSet, "The wizard left no sample source or variables");
  wanted_ = {extension_.StatsSaveMeans(), extension_.StatsSaveCov(), extension_.StatsSaveInvCov(),
             extension_.StatsSaveCorrelation()};
  options_ = {extension_.StatsSaveMeansOptions(), extension_.StatsSaveCovOptions(), extension_.StatsSaveInvCovOptions(),
              extension_.StatsSaveCorrelationOptions()};
}

bool RasterRun::ReadTables() {
  if (!source_->Tables) RaiseError(host::err::ObjectNotSet, "The tables source has no tables");
  // The number of variables goes along so that the tables can be checked against it; n variables
  // need n means and an n x n covariance.
  auto read = ReadStatisticsTables(*source_->Tables, static_cast<int32_t>(variables_->Variables.size()));
  reportSource_.meanTableName = source_->Tables->MeanVector->Name();
  reportSource_.covarianceTableName = source_->Tables->Covariance->Name();
  means_ = std::move(read.MeanVector);
  covariance_ = std::move(read.Covariance);
  // An empty Failure text is the sign of success, and it also resets report_ for the statistics
  // text that follows.
  report_ = std::move(read.Failure);
  return report_.empty();
}

bool RasterRun::Sample(const UnifiedSources& sources) {
  SampleStatistics statistics;
  if (source_->SourceKind == kSourcePoints) {
    ExtractStatMatricesFromPointCollection(sources.Points, variables_->Variables, extension_.UseInterpCellValue(),
                                           statistics, extension_, application_, progress_);
    // The stop test comes before the matrices are looked at, because a stopped extraction need not
    // have filled them.
    if (progress_.Stopped) return false;
    const int32_t count = sources.Points ? sources.Points->PointCount() : 0;
    // Points that were not used leave a note at the head of report_, for example when 48 of 50
    // were used. The failure text below replaces that note, while a good sample keeps it and the
    // statistics are appended to it.
    if (statistics.PointsUsed != count) report_ = UsedPointsNote(statistics.PointsUsed, count);
    if (statistics.MeanVector->IsNull() || statistics.Covariance->IsNull()) {
      report_ = SampleFailure(statistics, true, "", "Mahalanobis Variable");
      return false;
    }
  } else {
    ExtractStatMatricesFromRaster(sources.Region, variables_->Variables, statistics, extension_, application_,
                                  progress_);
    if (progress_.Stopped) return false;
    if (statistics.MeanVector->IsNull() || statistics.Covariance->IsNull()) {
      report_ = SampleFailure(statistics, false, source_->Region->BandName, "");
      return false;
    }
  }
  bool transposed = false;
  // The sample's mean vector is turned here, whereas ReadTables takes its vector as read; from
  // here on means_ is used the same way for both sources.
  means_ = statistics.MeanVector->Transpose(transposed);
  covariance_ = statistics.Covariance;
  correlation_ = statistics.Correlation;
  return true;
}

std::string RasterRun::MatrixText(const MatrixPtr& matrix, bool columnHeaders, int32_t decimals,
                                  const char* title) const {
  bool failed = false;
  return matrix->MakeTextWithHeaders(names_, columnHeaders, true, failed, host::Variant(decimals), title);
}

void RasterRun::SaveTables(const MatrixPtr& inverse) {
  // Must stay in the numeric order of RasterReportTable, since the enum value is the index.
  const MatrixPtr matrices[] = {means_, covariance_, inverse, correlation_};
  std::string entries;
  for (RasterReportTable table : kRasterReportTables) {
    const size_t k = static_cast<size_t>(table);
    const auto& options = options_[k];
    // Skips a table that was not asked for, has no save options or has no matrix. The last case
    // covers the correlation when the statistics came from existing tables.
    if (!wanted_[k] || !options || !matrices[k] || matrices[k]->IsNull()) continue;
    std::string log;
    const auto created =
        CreateTables(*matrices[k], table == RasterReportTable::Means, options->WorkspacePath, options->TableName,
                     options->TableKind, TextsOf(table).title, document_, application_, log, names_->Elements());
    // Written before the result is tested, so the progress text shows the attempt even when no
    // table was created.
    AppendProgressLine(progress_, meter_.get(), TextsOf(table).progressLine);
    // Only a table that exists is reported as saved, and where it went.
    if (!created) continue;
    const std::string path = created->FullPath();
    std::string folder = ReturnDir(path);
    // Drops the last character of the directory text; the test matters because pop_back on an
    // empty string is undefined.
    if (!folder.empty()) folder.pop_back();
    written_[k] = std::make_shared<WrittenTable>(WrittenTable{ReturnFilename(path), folder, path});
    entries += SavedTableEntry(table, path, log);
  }
  if (!entries.empty()) report_ += SavedTablesList(entries);
}

std::shared_ptr<host::RasterDataset> RasterRun::SaveSurface(const std::shared_ptr<host::Raster>& surface) {
  // Only an OutputKind of 32 is saved as GRID; any other value is saved as GDB.
  const std::string format = variables_->OutputKind == 32 ? "GRID" : "GDB";
  AppendProgressLine(progress_, meter_.get(), " --> Saving Mahalanobis Grid...");
  // The save evaluates the chain once and stores the statistics of the very
  // cells it writes; asking for them first would evaluate it again.
  return surface->SaveAs(variables_->OutputName, variables_->OutputWorkspace, format);
}

std::string RasterRun::Run() {
  application_->StartCommand();
  const os::DateTime analysisStart = os::Now();
  ReadSettings();
  MahalVariableList& variables = variables_->Variables;
  const int32_t n = static_cast<int32_t>(variables.size());
  const int32_t kind = source_->SourceKind;
  progress_.RichTextReport = true;
  // The total grows with n because MahalStep1 takes one main step per variable. Five variables
  // give 13 steps for a raster category and 12 for the other sources.
  StartJob(progress_, meter_.get(), application_, n + (kind == kSourceRasterCategory ? 8 : 7));
  if (!extension_.ShouldContinue()) return "Operation Canceled...";

  reportSource_.source = source_.get();
  reportSource_.exactCellValue = variables_->UseExactCellValue;
  SampleSourceItem item;
  // Any kind that is neither points nor a raster category is treated as tables, so a new source
  // kind needs its own branch here.
  const bool fromTables = kind != kSourcePoints && kind != kSourceRasterCategory;
  if (kind == kSourcePoints) {
    if (!source_->Points) RaiseError(host::err::ObjectNotSet, "The point source has no record");
    item = SampleSourceItem::FromPoints(*source_->Points);
  } else if (kind == kSourceRasterCategory) {
    if (!source_->Region) RaiseError(host::err::ObjectNotSet, "The raster source has no record");
    const auto table = ReturnBandAttributeTable(source_->Region->Band);
    if (!table) RaiseError(host::err::ObjectNotSet, "The category band has no attribute table");
    reportSource_.fieldName = table->Fields()->Field(source_->Region->FieldIndex)->Name();
    item = SampleSourceItem::FromRegion(source_->Region);
  } else {
    if (!ReadTables()) return report_;
    progress_.StepCounter = 1;
    StageOptions reading;
    reading.meterText = "Reading Statistical Tables...";
    if (StageStep(progress_, meter_.get(), application_, "Extracting data from tables...", reading)) return Stopped();
  }

  for (const auto& variable : variables) names_->Add(variable->DisplayName);
  // Has to come before the next call: both work on the same variable list, and the layer section
  // describes it as the wizard left it.
  const std::string layerSection = LayerSection(*variables_);
  ReplaceBandsByRasters(variables);

  // With tables there is no sample to project, so a null item is passed and only the variables are
  // brought together.
  const auto sources = UnifyProjections(fromTables ? nullptr : &item, variables, application_, extension_, progress_);
  if (!sources) return Stopped();
  if (!fromTables && !Sample(*sources)) return progress_.Stopped ? Stopped() : report_;

  // Both texts are made before the inversion because its failure report shows them too.
  const std::string meanText = MatrixText(means_, false, 6, "Mahanalobis Mean Vector");
  const std::string covarianceText = MatrixText(covariance_, true, 6, "Mahanalobis Covariance Matrix");
  if (meter_ && StageStep(progress_, meter_.get(), application_, "Inverting Covariance Matrix...")) {
    // Empties the text gathered so far, so that Stopped() reports without, for instance, the note
    // on unused points.
    report_.clear();
    return Stopped();
  }
  uint8_t status = 0;
  const MatrixPtr inverse = covariance_->Invert(status);
  // Statuses 1, 2 and 3 end the run; the inverse is used only with other values.
  if (status == 1 || status == 2 || status == 3) return InversionFailure(status, meanText, covarianceText);

  bool multiplied = false;
  // From here report_ serves only the stopped and error endings, as a complete run builds its
  // report separately. The check multiplies the covariance by its inverse, which should come out
  // close to the identity matrix.
  report_ += meanText + covarianceText + MatrixText(inverse, true, 6, "Mahanalobis Inverse Covariance Matrix") + kCrLf +
             kCrLf + MatrixText(covariance_->Multiply(inverse, multiplied), true, 3, "Check Multiplication") + kCrLf +
             kCrLf;
  if (wanted_[3] && correlation_ && !correlation_->IsNull())
    report_ += MatrixText(correlation_, true, 3, "Correlation Matrix") + kCrLf + kCrLf;
  SaveTables(inverse);
  if (meter_) meter_->ZOrder(0);

  bool failed = false;
  std::string failureReason;
  const auto deviations = ReturnXMinusMeans(MakeRasterMatrix(variables), *means_, failed, failureReason, extension_,
                                            application_, progress_);
  // A missing result has three causes, so the order matters: first a stop, then an unreadable
  // mean, and last an error already shown to the user.
  if (progress_.Stopped) return Stopped();
  if (failed) {
    return FailureHead() + "  --> Failed to subtract raster band mean values from raster bands..." + kCrLf + meanText +
           kCrLf + covarianceText;
  }
  // The subtraction has reported its error itself.
  if (!deviations) return ErrorEnding(report_);
  // Worked through for two variables: deviations 2 and 1 with an inverse of 0.5 and 1 on the
  // diagonal and 0 elsewhere give a step-one row of 2 * 0.5 = 1 and 1 * 1 = 1. Step two then gives
  // 1 * 2 + 1 * 1 = 3, the squared distance of that cell.
  const auto step1 = MahalStep1(TransposeRasterMatrix(*deviations), *inverse, extension_, application_, progress_);
  if (progress_.Stopped) return Stopped();
  // step1 is empty after a stop, so it may be dereferenced only below the test above.
  const auto surface = MahalStep2(*step1, *deviations, extension_, application_, progress_);
  if (progress_.Stopped) return Stopped();

  const auto saved = SaveSurface(surface);
  AppendProgressLine(progress_, meter_.get(), " --> Adding Mahalanobis Layer to Map...");
  AddStretchedLayer(document_, saved, variables_->OutputName, 0, GreenYellowRedRamp());
  FinishJob(progress_, meter_, extension_);

  // The elapsed time is taken here, after the save, so it includes the evaluation of the raster
  // chain.
  const std::string result = CompleteRasterReport(layerSection, StatisticsLines(meanText, covarianceText),
                                                  SourceAndTablesSection(reportSource_, written_),
                                                  ReturnTimeElapsedRTF(analysisStart, os::Now(), 7));
  document_->ActiveView()->Refresh();
  document_->UpdateContents();
  return result;
}

}  // namespace

// Keeps the run object outside both lambdas, so that when Run throws, the second one can still
// read the text gathered up to that point.
std::string MahalanobisRaster(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                              const std::shared_ptr<host::MapDocument>& document) {
  RasterRun run(extension, application, document);
  return RunToReport(
      extension, [&] { return run.Run(); }, [&] { return run.ReportSoFar(); }, "MahalanobisRaster",
      kMahalFunctionsModule);
}

}  // namespace quarnel
