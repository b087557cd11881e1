// The variables step's Next with its spatial-reference boxes, and the
// variable order of the points wizard's covariance table.

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "common/Utf8.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/VariableReferenceCheck.h"
#include "tools/mahalanobis/shared/frmGridLayersBasic.h"
#include "ui/messages/MessageBoxRecords.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {

namespace {

// Finds the spatial reference of a chosen variable. A single-band raster was stored as the raster,
// a band collection whose first band is used, and a band of a larger raster was stored as the band
// itself; trying the collection first tells them apart. A polygon layer without a feature class
// gives null.
std::shared_ptr<host::SpatialReference> VariableReference(const MahalVariableRecord& record) {
  if (record.IsRaster()) {
    std::shared_ptr<host::RasterBand> band;
    if (auto bands = host::TryQuery<host::RasterBandCollection>(record.Dataset)) {
      band = bands->Item(0);
    } else {
      band = host::Query<host::RasterBand>(record.Dataset);
    }
    return band->RasterDataset()->SpatialReference();
  }
  const auto features = host::Query<host::FeatureLayer>(record.Dataset)->FeatureClass();
  return features ? features->SpatialReference() : nullptr;
}

// The sample source of the statistics wizard's first step, when it has one.
std::optional<ReferencedDataset> SourceDataset(const SampleSourceResult* source) {
  if (!source) return std::nullopt;
  // The source, its record and its layer are tested in turn, so a half-filled step 1 result counts
  // as no source. The reference itself may still be null and is passed on that way.
  if (source->SourceKind == kSourcePoints && source->Points && source->Points->Layer) {
    const auto features = source->Points->Layer->FeatureClass();
    return ReferencedDataset{source->Points->Layer->Name(), "", features ? features->SpatialReference() : nullptr};
  }
  if (source->SourceKind == kSourceRasterCategory && source->Region && source->Region->Band)
    return ReferencedDataset{source->Region->BandName, "", source->Region->Band->SpatialReference()};
  // An empty value means there is nothing to compare with, and ConfirmReferences then passes a
  // null source to the check.
  return std::nullopt;
}

// The text of a field of the standalone table's first non-identifier field,
// every row in cursor order.
std::vector<double> ColumnOfMeans(const host::Table& table) {
  const auto fields = table.Fields();
  // Stays 0 when the table has no field other than identifiers.
  int32_t index = 0;
  for (int32_t i = 0; i < fields->FieldCount(); ++i) {
    if (fields->Field(i)->Type() != host::field_type::OID) {
      index = i;
      break;
    }
  }
  std::vector<double> means;
  // Search is called on a table that arrives as const, hence the cast. The value is converted to a
  // number at once, so no row is held after the cursor moves on.
  auto cursor = const_cast<host::Table&>(table).Search(nullptr, true);
  while (auto row = cursor->NextRow()) means.push_back(row->Value(index).ToDouble());
  return means;
}

}  // namespace

// Builds the text of the order tab by pairing the k-th non-identifier field of the covariance
// table with the k-th row of the means table. It also sets covarianceVariableCount_, which
// CheckEnable compares with the number of chosen variables, so callers need to run CheckEnable
// afterwards.
void frmGridLayersBasic::FillVariableOrder(const MatrixTablesRecord& tables) {
  Inner("FillVariableOrder", [&] {
    if (!tables.MeanVector || !tables.Covariance || !tables.MeanVector->Table() || !tables.Covariance->Table())
      RaiseError(host::err::ObjectNotSet, "The statistics tables are not both there");
    std::vector<std::string> names;
    size_t longest = 0;
    const auto fields = tables.Covariance->Table()->Fields();
    for (int32_t i = 0; i < fields->FieldCount(); ++i) {
      if (fields->Field(i)->Type() == host::field_type::OID) continue;
      names.push_back(fields->Field(i)->Name());
      longest = std::max(longest, utf8::Length(names.back()));
    }
    const std::vector<double> means = ColumnOfMeans(*tables.MeanVector->Table());
    std::string text = "Mahalanobis Variable Order:" + std::string(kCrLf);
    covarianceVariableCount_ = static_cast<int32_t>(names.size());
    // The loop below reads means[k] without a range check, so too few rows must stop here. Four
    // variables with three means raise the error; five means pass and the last is not used.
    if (means.size() < names.size())
      RaiseError(host::err::SubscriptOutOfRange,
                 "The means table has fewer rows than the covariance table has variables");
    for (size_t k = 0; k < names.size(); ++k) {
      // Names are filled with dots to the longest length plus 4. With Elevation (9) and Slope (5),
      // they get 4 and 8 dots, so both means start after 13 characters. The mean shows at least
      // two and at most six decimals.
      text += "  " + std::to_string(k + 1) + "] " + names[k] + std::string(longest - utf8::Length(names[k]) + 4, '.') +
              "Mean = " + os::FormatNumber(means[k], "#,##0.00####") + kCrLf;
    }
    text += std::string(27, '-') + kCrLf + "Source:" + kCrLf + "  --> Covariance Table = " + tables.Covariance->Name() +
            kCrLf + "  --> Means Table = " + tables.MeanVector->Name();
    txtFields.SetText(text);
    txtFields.SetSelStart(1);
    txtFields.SetSelLength(0);
  });
}

// The parameters go in before Show. Because the box is modal, Show returns after the user has
// closed it, and the answer is then read from the extension.
int32_t frmGridLayersBasic::AskBox(int32_t layout, const std::string& caption, const std::string& message) {
  auto box = forms::MakeForm<frmMsgBox>();
  box->theParameters({HostApplication, layout, caption, message});
  box->Show(forms::vbModal);
  return Extension().MessageBoxResponse();
}

// Checks in order of severity. A missing reference ends the step with no choice. Differing
// variables and a differing source can both be accepted with OK, and accepting the first moves on
// to the second, so the user may see two boxes in a row. Cancel in either one stops.
bool frmGridLayersBasic::ConfirmReferences(bool compareSource, bool compareVariables, bool forSurface) {
  clsExtension& extension = Extension();
  std::optional<ReferencedDataset> source;
  if (compareSource) source = SourceDataset(extension.frmCovSourceReturn().get());
  std::vector<ReferencedDataset> datasets;
  for (const auto& record : selectedVariables_)
    datasets.push_back({record->DisplayName, record->Kind, VariableReference(*record)});
  ReferenceCheck check = CheckVariableReferences(datasets, source ? &*source : nullptr);
  // Clearing the flag skips the question about differing variables; a missing reference is still
  // reported.
  if (!compareVariables) check.variablesDiffer = false;
  const std::string first = datasets.empty() ? "" : datasets.front().name;
  const ReferenceWording wording = forSurface ? ReferenceWording::Surface : ReferenceWording::Variables;
  bool go = true;
  if (check.missing) {
    AskBox(kLayoutOK, "ERROR - Unknown or Missing Spatial References:", MissingReferencesMessage(check));
    go = false;
  } else if (check.variablesDiffer && AskBox(kLayoutOKCancel, "PROBLEM - Multiple Spatial References:",
                                             MultipleReferencesMessage(check, first, wording)) == kAnswerCancel) {
    go = false;
  } else if (check.sourceDiffers && AskBox(kLayoutOKCancel, "PROBLEM - Multiple Spatial References:",
                                           SourceReferenceMessage(check, *source, first, wording)) == kAnswerCancel) {
    go = false;
  }
  // A result from an earlier Next must not survive a refusal.
  if (!go) extension.SetfrmGridLayersReturn(nullptr);
  return go;
}

void frmGridLayersBasic::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    // Variables in different references are questioned in both wizards, as
    // in the Mahalanobis raster's: the distances at points sample each one
    // in its own reference, which the user is to know of as well. Only the
    // statistics wizard has a sample source of its own to compare.
    const bool statistics = WizardMode == kStatisticsWizard;
    // On a refusal the form stays open with its selection intact, so the user can change the
    // variables and press Next again.
    if (!ConfirmReferences(statistics, true, false)) return;

    auto result = std::make_shared<VariablesResult>();
    result->Variables = selectedVariables_;
    result->UseExactCellValue = optExact.Value();
    // Remembered for the next run, where ArcApplication uses it to preselect one of the two
    // options.
    extension.SetUseInterpCellValue(!optExact.Value());
    // This step has no output: the places the Mahalanobis raster tool's
    // own step fills hold the session folder, 0 and "temp".
    std::string temporary = os::SessionTempFolder();
    while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
    // Trailing slashes have been removed, so "/work/s1//" becomes "/work/s1", while a lone "/" is
    // kept.
    result->OutputLocation = temporary;
    result->OutputKind = 0;
    result->OutputName = "temp";
    // Result, step number and continue flag are all stored before Hide, so they are complete by
    // the time the form leaves the screen. Hiding keeps the choices in case the user comes back
    // from step 3.
    extension.SetfrmGridLayersReturn(result);
    extension.SetInputStep(3);
    extension.SetShouldContinue(true);
    Hide();
  });
}

}  // namespace quarnel
