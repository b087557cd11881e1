/*
 * Gathers what the import wizard and the extension hold into one LandFacetInputs, mirrors the
 * values into the run's LandFacetState, and refuses settings the classification cannot work with.
 * Missing records or parts of them raise errors first; then the values are copied, the extension's
 * records are cleared, and the counts, the fuzziness and the deviations are checked. The bins are
 * built only after those checks, because they index the evaluation points by the number of bin
 * widths. The existing-table test comes last. A refusal travels as a thrown LandFacetRefusal,
 * apart from the errors raised through RaiseError.
 */
#include "tools/dova_zezars/LandFacetInputs.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/host/data/Workspace.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/dova_zezars/LandFacetState.h"

namespace quarnel {
namespace {

// A one-dimensional array becomes a single column: seven values give a 7 x 1 matrix, whatever its
// Columns says.
DoubleMatrix ToMatrix(const NumericArray& a) {
  return DoubleMatrix{a.Rows, a.Dimensions == 1 ? 1 : a.Columns, a.Values};
}

// The reference points into the step 2 record, so it stays valid only while that record is held.
const StatsFileRecord& FileOf(const ImportStep2Result& step2, RFileKind kind, const char* what) {
  const auto& file = step2.File(kind);
  if (!file)
    RaiseError(host::err::ObjectNotSet, std::string("The ") + what + " file of the R results is missing",
               kLandFacetFunctionsSource);
  return *file;
}

// Accepts either slash, and an empty path counts as having none.
bool EndsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '/' || path.back() == '\\'); }

[[noreturn]] void Refuse(std::string description) { throw LandFacetRefusal{std::move(description)}; }

// The number of bin widths is the yardstick. Centroids and evaluation points keep a variable in
// each column, but the parameters keep one in each row, hence Rows there. An evaluation table
// without rows passes whatever its column count, since no bin is made from it.
void CheckCounts(const LandFacetInputs& in) {
  const int64_t n = static_cast<int64_t>(in.binWidths.size());
  // Refuse throws, so the first disagreement ends the checks and is the one named.
  const auto disagree = [n](const char* what, int64_t count) {
    Refuse(std::string("The R results disagree in their number of variables: the Bin Widths file holds ") +
           std::to_string(n) + ", the " + what + " " + std::to_string(count));
  };
  if (in.centroids.Columns != n) disagree("Centroids file", in.centroids.Columns);
  if (in.params.Rows != n) disagree("Params file", in.params.Rows);
  if (in.evalPoints.Columns != n && in.evalPoints.Rows > 0) disagree("Eval Points file", in.evalPoints.Columns);
  const int64_t layers = static_cast<int64_t>(in.step3->Variables.size());
  if (layers != n) disagree("variable layers", layers);
}

void CheckClassification(const LandFacetInputs& in, const StatsFileRecord& params) {
  // Written as a negation so that a NaN is refused too. FuzzyMembership uses 1 / (phi - 1) as its
  // exponent: a phi of 2 gives 1, while a phi of 1 would divide by zero.
  if (!(in.phi > 1))
    Refuse("The fuzziness parameter is " + os::FormatGeneral(in.phi) +
           "; the fuzzy c-means memberships need a fuzziness above 1");
  // Memberships always picks a best and a second-best cluster, so a single one would leave it
  // reading past the end.
  if (in.centroids.Rows < 2)
    Refuse("The Centroids file holds " + std::to_string(in.centroids.Rows) +
           " cluster(s); the classification needs at least 2");
  for (int64_t j = 0; j < in.params.Rows; ++j) {
    const double sd = in.params.At(j, 1);
    // Distances divides by this value. The negated test catches NaN, and the second one catches
    // infinity, which would flatten the variable to 0 for every finite cell value.
    if (!(sd > 0) || !std::isfinite(sd)) {
      // There may be fewer names than rows; the third row without a name is reported as '#3'.
      const std::string name =
          j < static_cast<int64_t>(params.Names.size()) ? params.Names[j] : "#" + std::to_string(j + 1);
      Refuse("The standard deviation of variable '" + name + "' in the Params file is " + os::FormatGeneral(sd) +
             "; every standard deviation must be above 0");
    }
  }
}

}  // namespace

// Fills `s` as it goes, so after an error or a refusal the state still shows the values reached
// until then. The records are cleared from the extension only once everything has been copied from
// them.
LandFacetInputs ReadLandFacetInputs(clsExtension& extension, LandFacetState& s) {
  LandFacetInputs in;
  in.step1 = extension.frmImportStep1Return();
  in.step2 = extension.frmImportStep2Return();
  in.step3 = extension.frmImportStep3Return();
  if (!in.step1 || !in.step2 || !in.step3)
    RaiseError(host::err::ObjectNotSet, "The import wizard left no complete set of records", kLandFacetFunctionsSource);
  s.Hold("pForm1Params");
  s.Hold("pForm2Params");
  s.Hold("pLayerVarsArray");
  const ImportStep1Result& r1 = *in.step1;
  if (!r1.CategoricalBand)
    RaiseError(host::err::ObjectNotSet, "The import wizard left no categorical raster", kLandFacetFunctionsSource);
  if (!r1.OutputWorkspace)
    RaiseError(host::err::ObjectNotSet, "The import wizard left no output workspace", kLandFacetFunctionsSource);
  s.Hold("pSlopeClassBand");
  s.Hold("pTemplateBand");
  s.Hold("pWS");
  s.strSlopeClassName = s.strTemplateName = r1.BandListName;
  s.strSlopeClassFieldName = r1.CategoryFieldName;
  s.strSlopeClassAttValue = r1.CategoryText;
  s.strOutputSaveFormat = r1.FormatKey;
  s.strOutputSaveFormatForReport = r1.FormatName;
  s.strOutputRasterName = r1.OutputName;
  s.strExtension = r1.FormatExtension;
  in.outputFolder = r1.OutputWorkspace->PathName();
  // Only the folder for the run loses its final separator, 'D:/out/' becoming 'D:/out'; strWsName
  // below keeps the workspace's path as given.
  if (EndsWithSeparator(in.outputFolder)) in.outputFolder.pop_back();
  s.strWsName = r1.OutputWorkspace->PathName();
  in.categoryValues = r1.CategoryRasterValues;
  // The ubound_ values are last indexes, not counts, so an empty list gives -1.
  s.ubound_dblSlopeVals = static_cast<int64_t>(in.categoryValues.size()) - 1;

  const ImportStep2Result& r2 = *in.step2;
  const StatsFileRecord& centroids = FileOf(r2, RFileKind::Centroids, "Centroids");
  const StatsFileRecord& widths = FileOf(r2, RFileKind::BinWidths, "Bin Widths");
  const StatsFileRecord& params = FileOf(r2, RFileKind::Params, "Params");
  const StatsFileRecord& eval = FileOf(r2, RFileKind::EvalPoints, "Eval Points");
  s.strCentroidsInput = centroids.Summary;
  s.strBinWidthInput = widths.Summary;
  s.strParamsInput = params.Summary;
  s.strEvalInput = eval.Summary;
  in.centroids = ToMatrix(centroids.Numbers);
  in.binWidths = widths.Numbers.Values;
  in.params = ToMatrix(params.Numbers);
  in.evalPoints = ToMatrix(eval.Numbers);
  s.ubound_dblCentroidVals = in.centroids.Rows - 1;
  s.ubound_dblBinWidthVals = static_cast<int64_t>(in.binWidths.size()) - 1;
  s.ubound_dblHalfBinWidths = s.ubound_dblBinWidthVals;  // sized like the bin widths, never filled
  s.ubound_dblParamsVals = in.params.Rows - 1;
  s.ubound_dblEvalVals = in.evalPoints.Rows - 1;
  s.lngVariableCount = static_cast<int64_t>(in.binWidths.size());
  s.lngClusterCount = in.centroids.Rows - 1;
  s.Hold("pCentroidData");
  s.Hold("pBinWidthData");
  s.Hold("pParamsData");
  s.Hold("pEvalData");

  in.phi = s.dblPhi = extension.frmImportStep4FuzzinessParam();
  in.threshold = s.dblThreshold = extension.frmImportStep4FuzzinessThreshold();

  in.writeTable = r1.WriteCellTable;
  if (in.writeTable) {
    in.tableFormat = r1.TableFormatRow;
    s.lngFormatStyle = in.tableFormat;
    s.strFullFilename = r1.TableFileName;
    s.strPathName = r1.TableFolder;
    // Adds a slash only where the folder lacks a separator, so 'D:/out' and 'D:/out/' both lead to
    // 'D:/out/cells'.
    in.tablePath = r1.TableFolder + (EndsWithSeparator(r1.TableFolder) ? "" : "/") + r1.TableFileName;
    s.strFullFilePath = in.tablePath;
  }

  // The run works from its own copies from here on.
  extension.SetfrmImportStep1Return(nullptr);
  extension.SetfrmImportStep2Return(nullptr);
  extension.SetfrmImportStep3Return(nullptr);

  // in.step2 still owns the step 2 record, so `params` remains valid here although the extension
  // has let go of it. A run refused from this point on has already cleared the extension's
  // records.
  CheckCounts(in);
  CheckClassification(in, params);
  if (in.evalPoints.Rows > 0) {
    // MakeBins reads one evaluation column for each bin width; CheckCounts has just made sure that
    // they match.
    in.bins = MakeBins(in.evalPoints, in.binWidths);
    // The evaluation point and the variable of the last bin built.
    s.lngIndex2 = in.evalPoints.Rows - 1;
    s.lngIndex3 = static_cast<int64_t>(in.binWidths.size()) - 1;
    s.dblTempVal = in.evalPoints.At(in.evalPoints.Rows - 1, in.evalPoints.Columns - 1);
    s.dblBinHalfWidth = in.binWidths.empty() ? 0 : in.binWidths.back();
  } else {
    // With no rows, CheckInBins and BinIndex both find every cell outside the bins.
    in.bins = DoubleMatrix{0, 2 * static_cast<int64_t>(in.binWidths.size()), {}};
  }
  s.ubound_dblBins = in.bins.Rows - 1;
  // Neither form of the table is written over an existing file.
  if (in.writeTable && (in.tableFormat == 0 || in.tableFormat == 1)) {
    // The extension is added to a local copy only, and in.tablePath stays as typed. For format 0,
    // 'cells' is looked for as 'cells.dbf', while 'cells.DBF' is taken unchanged.
    std::string path = in.tablePath;
    const char* extension = in.tableFormat == 0 ? ".dbf" : ".csv";
    if (!EndsWithIgnoringCase(path, extension)) path += extension;
    if (ExistFileDir(path)) Refuse("The cell statistics table " + path + " already exists; choose a new file name");
  }
  return in;
}

}  // namespace quarnel
