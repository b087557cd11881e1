/*
 * Carries one run from the wizard's records to a finished output. MahalanobisAtPoints builds an
 * AtPointsRun, whose Run reads the tables, prepares the output, reads the variables at the points,
 * inverts the covariance and passes each squared distance to PointDistanceOutput. The steps share
 * progress_, output_ and two texts: summary_ for a stopped run, and report_ for the working text
 * and at last the finished report. The output has to be prepared before a distance is written, and
 * Finish has to come before the closing Abandon, which undoes whatever is not finished.
 */
#include "tools/mahalanobis/at_points/MahalanobisAtPoints.h"

#include <optional>
#include <vector>

#include "common/ElapsedTime.h"
#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "stats/Matrix_kel.h"
#include "tools/mahalanobis/at_points/AtPointsReport.h"
#include "tools/mahalanobis/at_points/PointDistanceOutput.h"
#include "tools/mahalanobis/at_points/PointDistances.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "tools/mahalanobis/shared/MahalRasterReport.h"
#include "tools/mahalanobis/shared/PointValues.h"
#include "tools/mahalanobis/shared/StatisticsReport.h"
#include "tools/mahalanobis/shared/StatisticsTablesReader.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {
namespace {

const std::string kRule41(41, '-');

class AtPointsRun {
 public:
  AtPointsRun(clsExtension& extension, std::shared_ptr<host::Application> application,
              std::shared_ptr<host::MapDocument> document)
      : extension_(extension), application_(std::move(application)), document_(std::move(document)) {}

  std::string Run();
  // The text an error leaves: the working text once the inversion is done.
  const std::string& ReportSoFar() const { return report_; }
  // Takes away a prepared output that was not finished.
  void Abandon() {
    if (output_) output_->Abandon();
  }

 private:
  // The labels come from names_, so this must not be called before Run has filled it with the
  // variables' display names.
  std::string MatrixText(const Matrix_kel& matrix, bool columnHeaders, int32_t decimals,
                         const std::string& title) const;
  // While summary_ is still empty, as at the table-reading stage, the result is the cancel note
  // alone.
  std::string Stopped() const { return summary_ + progress_.CancelNote; }
  void FinishMeter(int32_t steps);

  clsExtension& extension_;
  std::shared_ptr<host::Application> application_;
  std::shared_ptr<host::MapDocument> document_;
  std::shared_ptr<frmKelProgressMeter> meter_;
  MahalProgress progress_;
  std::unique_ptr<PointDistanceOutput> output_;
  std::shared_ptr<host::StringArray> names_ = std::make_shared<host::StringArray>();
  std::string report_;   // the result; the working text from the inversion on
  std::string summary_;  // the plain summary a stopped run's note follows
};

std::string AtPointsRun::MatrixText(const Matrix_kel& matrix, bool columnHeaders, int32_t decimals,
                                    const std::string& title) const {
  bool failed = false;
  return matrix.MakeTextWithHeaders(names_, columnHeaders, true, failed, host::Variant(decimals), title);
}

// The host's bars are cleared first, as they are used even when there is no meter. A ticked
// chkClose hides the form and drops the references held here and in the extension; otherwise the
// form stays open with the elapsed time, and cmdStop is captioned Close.
void AtPointsRun::FinishMeter(int32_t steps) {
  if (progress_.ProgressBar) progress_.ProgressBar->SetPosition(0);
  if (progress_.StatusBar) progress_.StatusBar->HideProgressBar();
  if (!meter_) return;
  if (meter_->chkClose.Value() == 1) {
    meter_->Frame()->SetVisible(false);
    meter_.reset();
    extension_.SetProgressMeterForm(nullptr);
    return;
  }
  bool estimate = false;
  meter_->Est_Time_Left(steps, "Calculations Complete...", "Calculating Data...", estimate, -999, -999);
  AppendProgressLine(progress_, meter_.get(), "Calculations Complete...");
  progress_.DetailsText += ReturnTimeElapsed(progress_.JobStart, os::Now());
  meter_->txtDetails.SetText(progress_.DetailsText);
  meter_->txtDetails.SetSelStart(static_cast<int32_t>(meter_->txtDetails.Text().size()));
  meter_->cmdStop.SetCaption("Close");
  meter_->Refresh();
}

// A stop or an expected failure returns its text early, and an unexpected one throws. Either way a
// prepared output_ is left as it stands, for MahalanobisAtPoints to undo.
std::string AtPointsRun::Run() {
  application_->StartCommand();
  const os::DateTime analysisStart = os::Now();
  const auto variablesResult = extension_.frmGridLayersReturn();
  const auto source = extension_.frmMahalVectorSource();
  if (!variablesResult || !source || !source->Points || !source->Points->Layer || !source->Tables ||
      !source->Tables->MeanVector || !source->Tables->Covariance)
    RaiseError(host::err::ObjectNotSet, "The wizard left no points, tables or variables");
  MahalVariableList& variables = variablesResult->Variables;
  const bool exact = variablesResult->UseExactCellValue;
  const auto layer = source->Points->Layer;
  const bool useAll = source->Points->UseAllPoints;
  const auto& tables = *source->Tables;

  const std::vector<int32_t> savedSelection = SaveSelection(*layer);
  meter_ = RunningMeter(extension_);
  const int32_t n = static_cast<int32_t>(variables.size());
  progress_.RichTextReport = true;
  // The job counts n + 4 steps, 7 for three variables, and FinishMeter has to be given the same
  // total.
  StartJob(progress_, meter_.get(), application_, n + 4);
  if (!extension_.ShouldContinue()) return "Operation Canceled...";

  const auto read = ReadStatisticsTables(tables, n);
  if (!read.Failure.empty()) return read.Failure;
  const std::shared_ptr<Matrix_kel> means = read.MeanVector, covariance = read.Covariance;
  const std::string meanName = tables.MeanVector->Name(), covarianceName = tables.Covariance->Name();
  const std::string tableSummary = std::string("--> Statistical Tables:") + kCrLf + "  Mean Vector = " + meanName +
                                   kCrLf + "  Covariance Matrix = " + covarianceName;

  progress_.StepCounter = 1;
  StageOptions reading;
  reading.meterText = "Reading Statistical Tables...";
  if (StageStep(progress_, meter_.get(), application_, "Extracting data from tables...", reading)) return Stopped();

  PointValuesRequest request;
  request.Points = source->Points;
  summary_ = "Mean and Covariance Source Options:" + std::string(kCrLf) + tableSummary + kCrLf + kRule41 + kCrLf;

  const auto choice = extension_.frmMahalOutputOptions();
  if (!choice) RaiseError(host::err::ObjectNotSet, "The wizard left no output options");
  // Prepared before any values are read, so that a missing field or a table that cannot be made
  // ends the run before that work. From here on an early exit depends on Abandon.
  output_ = std::make_unique<PointDistanceOutput>(application_, layer);
  output_->Prepare(*choice);
  // A copy, because the layer lines added below belong in the summary and not in the output's own
  // text.
  std::string optionLines = output_->OptionLines();

  std::string layerList;
  for (int32_t j = 0; j < n; ++j) {
    const auto& variable = variables[static_cast<size_t>(j)];
    if (!variable) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    // Names go in by variable order, for labelling the matrices later. The printed number starts
    // at 1, so j = 0 gives "1]". The layer list escapes names for RTF, while the plain option
    // lines take them unchanged.
    names_->Add(variable->DisplayName);
    const std::string number = std::to_string(j + 1);
    if (variable->IsRaster()) {
      layerList += "\\par    " + number + "] RASTER:\\b  " + forms::RtfEscape(variable->DisplayName) + "\\b0" + kCrLf;
      optionLines += "   " + number + "] RASTER: " + variable->DisplayName + kCrLf;
    } else {
      const std::string field = variable->Field ? variable->Field->Name() : std::string();
      layerList += "\\par    " + number + "] POLYGON FEATURE LAYER:\\b  " + forms::RtfEscape(variable->DisplayName) +
                   "\\b0" + kCrLf + "\\par        Attribute Field:  Name = " + forms::RtfEscape(field) + kCrLf;
      optionLines += "   " + number + "] POLYGON FEATURE LAYER: " + variable->DisplayName + kCrLf +
                     "       Attribute Field:  Name = " + field + kCrLf;
    }
  }
  ReplaceBandsByRasters(variables);
  summary_ += "Mahalanobis Input Variable Options:" + std::string(kCrLf) + optionLines + kCrLf + kRule41 + kCrLf;
  // Assigned after the call above, so that the request takes the list as that call leaves it.
  request.Variables = variables;

  const auto values = UnifyProjectionsPointsToLayers(request, application_, extension_, progress_, exact);
  progress_.StepCounter += n;
  // A stop is tested before a missing result, so a cancelled reading gives the cancel note and not
  // the conversion failure.
  if (progress_.Stopped) return report_ + kCrLf + progress_.CancelNote;
  if (!values) {
    return report_ + kCrLf + FailureHead() + "Failed to Convert all data sources into a common projection..." + kCrLf;
  }

  // Both texts are made before the inversion because its failure message needs them; they serve
  // again in the working text and in the final report.
  const std::string meanText = MatrixText(*means, false, 6, "Mahanalobis Mean Vector [Source = " + meanName + "]");
  const std::string covarianceText =
      MatrixText(*covariance, true, 6, "Mahanalobis Covariance Matrix [Source = " + covarianceName + "]");
  if (StageStep(progress_, meter_.get(), application_, "Inverting Covariance Matrix...")) return Stopped();
  uint8_t status = 0;
  const auto inverse = covariance->Invert(status);
  if (status == 1 || status == 2 || status == 3) return InversionFailure(status, meanText, covarianceText);

  bool ok = false;
  // A matrix times its inverse gives the identity, so values near 1 on the diagonal and near 0
  // elsewhere show a good inversion. The product is only printed in the working text; the
  // distances do not use it.
  const auto check = covariance->Multiply(inverse, ok);
  report_ = meanText + covarianceText + MatrixText(*inverse, true, 6, "Mahanalobis Inverse Covariance Matrix") + kCrLf +
            kCrLf + MatrixText(*check, true, 3, "Check Multiplication") + kCrLf + kCrLf + kCrLf + "Means:" + kCrLf +
            means->MakeText() + kCrLf + kCrLf + "Covariance:" + kCrLf + covariance->MakeText() + kCrLf + kCrLf +
            "Inverse Covariance:" + kCrLf + inverse->MakeText() + kCrLf + kCrLf + "Multiply:" + kCrLf +
            check->MakeText() + kCrLf + kCrLf;
  const auto meanRow = means->Transpose(ok);
  report_ += "Means Transposed: " + std::string(kCrLf) + meanRow->MakeText() + kCrLf;

  const int32_t count = values->PointSet.Points ? values->PointSet.Points->PointCount() : 0;
  StageOptions distances;
  distances.statusText = distances.meterText = "Calculating Mahalanobis Distance Values...";
  distances.progressBarMax = count;  // the bar steps once per point
  if (StageStep(progress_, meter_.get(), application_, "Calculating Mahalanobis Values...", distances))
    return Stopped();
  // The squared distance goes to the output as it comes, with no root taken. With one variable of
  // mean 10 and variance 4, a value of 16 gives 6 * 6 / 4 = 9, and 9 is stored, not 3.
  const auto outcome = DistancesAtPoints(
      *values, *meanRow, *inverse, report_,
      [&] {
        if (progress_.ProgressBar) progress_.ProgressBar->Step();
      },
      [&](int32_t oid, double squared) { output_->Write(oid, squared); });
  for (const int32_t oid : outcome.WithoutDistance) output_->WriteNoDistance(oid);

  // Finish saves the edits or shows the new table before the selection is put back. The lines
  // RestoreSelection adds to report_ last only until the finished report replaces the working text
  // below, so they are seen only if an error comes between.
  output_->Finish(document_);
  RestoreSelection(layer, savedSelection, application_, document_, report_);
  FinishMeter(n + 4);

  AtPointsReportFields fields;
  fields.pointsLayer = layer->Name();
  fields.onlySelected = !useAll;
  fields.pointCount = count;
  fields.statisticsLines = StatisticsLines(meanText, covarianceText);
  fields.inputLayers = layerList;
  fields.exactCellValues = exact;
  fields.outputOption = output_->RichOption();
  // The missing-data list is assigned and the line on points without a distance is appended, so
  // this order keeps both. Two such points and a new table give "2 (no row in the table)".
  if (outcome.DataMissing) fields.problemReport = outcome.MissingList;
  if (!outcome.WithoutDistance.empty())
    fields.problemReport += "\\par\\b Points Without a Distance:\\b0  " +
                            std::to_string(outcome.WithoutDistance.size()) + " (" + output_->NoDistanceNote() + ")" +
                            kCrLf;
  fields.timeBlock = ReturnTimeElapsedRTF(analysisStart, os::Now(), 7);
  report_ = ComposeAtPointsReport(fields);
  document_->ActiveView()->PartialRefresh(4, nullptr, nullptr);
  document_->UpdateContents();
  return report_;
}

}  // namespace

// Errors in the run are caught and reported here, and the caller gets the working text instead.
// After a complete run the call of Abandon does nothing, because Finish has already marked the
// output finished.
std::string MahalanobisAtPoints(clsExtension& extension, const std::shared_ptr<host::Application>& application,
                                const std::shared_ptr<host::MapDocument>& document) {
  AtPointsRun run(extension, application, document);
  std::string report;
  try {
    report = run.Run();
  } catch (...) {
    HandleProcedureError(true, "MahalanobisAtPoints", "Mahal_Functions");
    report = run.ReportSoFar();
  }
  // Every other ending leaves nothing half-written.
  run.Abandon();
  return report;
}

}  // namespace quarnel
