/*
 * Implements the extension's settings store, largely by expanding two macro lists. The property
 * table gives the compile-time totals, and the persisted list gives both the writes of Save and
 * the reads of Load, so the two cannot differ in order. Load and the setters fill the same
 * members, so loading a document replaces persisted values set earlier. Startup supplies a default
 * directory, and Shutdown drops the records and then settles replaced outputs. Methods with a try
 * block hand exceptions to HandleProcedureError, while RasterTabIndex and the termini threshold
 * accessors have no handler.
 */
#include "shell/clsExtension.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/ReplacedOutputs.h"

namespace quarnel {

namespace {

// Totals of the property table, by kind.
enum class PropertyKind { Long, Double, Boolean, String, Record, Object };
// Keeps just the kind of each table entry, in table order; the type, name and access arguments are
// dropped by the macro.
constexpr PropertyKind kPropertyKinds[] = {
#define QUARNEL_KIND(kind, type, name, access) PropertyKind::kind,
    QUARNEL_EXTENSION_PROPERTIES(QUARNEL_KIND)
#undef QUARNEL_KIND
};
constexpr int CountKind(PropertyKind kind) {
  int count = 0;
  // The comparison binds tighter than the conditional, and the addition comes last, so each
  // matching entry adds 1 and the others add 0.
  for (PropertyKind k : kPropertyKinds) count += k == kind ? 1 : 0;
  return count;
}
// The total matches the six counts below: 28 + 34 + 21 + 31 + 30 + 1 = 145. Adding or removing a
// property stops the build until the numbers are updated.
static_assert(std::size(kPropertyKinds) == 145);
// Catches what the total cannot: a property changed from Long to Double leaves 145 intact but
// makes these two counts 27 and 35.
static_assert(CountKind(PropertyKind::Long) == 28 && CountKind(PropertyKind::Double) == 34 &&
              CountKind(PropertyKind::Boolean) == 21 && CountKind(PropertyKind::String) == 31 &&
              CountKind(PropertyKind::Record) == 30 && CountKind(PropertyKind::Object) == 1);

}  // namespace

// The persisted stream, position 1 to 100. Its order is that of the map
// documents already written and differs from the property order in places.
// clang-format off
#define QUARNEL_PERSISTED_SETTINGS(S)                                              \
  S(Long, ExtensionVersion) S(String, DirectoryType) S(String, DirectoryPath)      \
  S(String, RasterWorkspacePath) S(Long, OutputFormat) S(Long, NeighborhoodSize)   \
  S(Boolean, ExcludeIfAnyNull) S(Double, frmInvertAdd) S(Boolean, frmInvertShouldAdd) \
  S(Long, DensNbrhoodSize)                                                         \
  S(Long, TPIType) S(Long, TPIShape) S(Long, TPISizeUnits)                         \
  S(Double, TPINbrhoodParam1) S(Double, TPINbrhoodParam2) S(Double, TPINbrhoodParam3) \
  S(Long, Slope3TPIType) S(Long, Slope3TPIShape) S(Long, Slope3TPISizeUnits)       \
  S(Double, Slope3TPINbrhoodParam1) S(Double, Slope3TPINbrhoodParam2)              \
  S(Double, Slope3TPINbrhoodParam3)                                                \
  S(Double, Slope3SplitA) S(Double, Slope3SplitB) S(Boolean, Slope3AddIntermediate) \
  S(String, Slope3Name1) S(String, Slope3Name2) S(String, Slope3Name3)             \
  S(Long, Slope4TPIType) S(Long, Slope4TPIShape) S(Long, Slope4TPISizeUnits)       \
  S(Double, Slope4TPINbrhoodParam1) S(Double, Slope4TPINbrhoodParam2)              \
  S(Double, Slope4TPINbrhoodParam3)                                                \
  S(Double, Slope4SplitA) S(Double, Slope4SplitB) S(Double, Slope4SplitS)          \
  S(Boolean, Slope4AddIntermediate)                                                \
  S(String, Slope4Name1) S(String, Slope4Name2) S(String, Slope4Name3) S(String, Slope4Name4) \
  S(Long, Slope6TPIType) S(Long, Slope6TPIShape) S(Long, Slope6TPISizeUnits)       \
  S(Double, Slope6TPINbrhoodParam1) S(Double, Slope6TPINbrhoodParam2)              \
  S(Double, Slope6TPINbrhoodParam3)                                                \
  S(Double, Slope6SplitA) S(Double, Slope6SplitB) S(Double, Slope6SplitC)          \
  S(Double, Slope6SplitD) S(Double, Slope6SplitS) S(Boolean, Slope6AddIntermediate) \
  S(String, Slope6Name1) S(String, Slope6Name2) S(String, Slope6Name3)             \
  S(String, Slope6Name4) S(String, Slope6Name5) S(String, Slope6Name6)             \
  S(Long, Landform10TPIType) S(Long, Landform10TPIShape) S(Long, Landform10TPISizeUnits) \
  S(Double, Landform10TPINbrhoodParam1) S(Double, Landform10TPINbrhoodParam2)      \
  S(Double, Landform10TPINbrhoodParam3)                                            \
  S(Double, Landform10SplitA) S(Double, Landform10SplitB) S(Double, Landform10SplitC) \
  S(Double, Landform10SplitD) S(Double, Landform10SplitS)                          \
  S(Boolean, Landform10AddIntermediate)                                            \
  S(String, Landform10Name1) S(String, Landform10Name2) S(String, Landform10Name3) \
  S(String, Landform10Name4) S(String, Landform10Name5) S(String, Landform10Name6) \
  S(String, Landform10Name7) S(String, Landform10Name8) S(String, Landform10Name9) \
  S(String, Landform10Name10)                                                      \
  S(Boolean, ProgressDialogSetExpanded) S(Boolean, ProgressDialogAutoClose)        \
  S(Boolean, UseExactCellValue) S(Boolean, UseInterpCellValue)                     \
  S(Long, frmMahalOutputChoice) S(String, Folder_Export_Location)                  \
  S(Boolean, RasterExportClip) S(Long, RasterExportFormat)                         \
  S(Boolean, RasterExportAddCombined) S(String, frmImportStep2StatsFolder)         \
  S(Double, frmImportStep4FuzzinessThreshold) S(Double, frmImportStep4FuzzinessParam) \
  S(String, frmImportStep1TableFolderPath) S(Long, frmImportStep1TableExportFormat) \
  S(Boolean, frmImportStep1ShouldExportTable)                                      \
  S(Long, frmTerminiThreshold) S(String, frmTerminiFolderPath)                     \
  S(Double, frmTerminiDataThresholdDouble)
// clang-format on

namespace {

// Turns every list entry into +1, so the assertion sums the entries at compile time. It guards the
// number of entries but not their order: swapping two of them still compiles.
#define QUARNEL_ONE(kind, name) +1
static_assert(0 QUARNEL_PERSISTED_SETTINGS(QUARNEL_ONE) == kPersistedSettingCount);
#undef QUARNEL_ONE

// How a stored value of each kind goes into and comes out of the stream.
host::Variant ToStream(int32_t value) { return host::Variant(value); }
host::Variant ToStream(double value) { return host::Variant(value); }
// Without this overload a bool would be promoted to int32_t and written as an integer.
host::Variant ToStream(bool value) { return host::Variant(value); }
host::Variant ToStream(const std::string& value) { return host::Variant(value); }

// Overloads cannot be chosen by return type, so the readers carry the kind in their names.
// QUARNEL_READ pastes Long, Double, Boolean or String onto FromStream; a persisted entry of
// another kind would not compile until it had a reader here.
int32_t FromStreamLong(const host::Variant& value) { return value.ToInt32(); }
double FromStreamDouble(const host::Variant& value) { return value.ToDouble(); }
bool FromStreamBoolean(const host::Variant& value) { return value.ToBool(); }
std::string FromStreamString(const host::Variant& value) { return value.ToString(); }

}  // namespace

std::string clsExtension::Name() {
  try {
    return "Quarnel";
  } catch (...) {
    HandleProcedureError(true, "IExtension_Name", "clsExtension");
  }
  return {};
}

void clsExtension::Startup(host::Variant& /*initializationData*/) {
  try {
    // One empty value is enough to reset all four members, so a path without a type is discarded
    // too. When both are filled, nothing changes. The path is left empty here, so a later Startup
    // takes this branch again unless a path has been set in between.
    if (DirectoryType_.empty() || DirectoryPath_.empty()) {
      DirectoryType_ = "Shapefile";
      DirectoryPath_.clear();
      IsFeatureDataset_ = false;
      FeatDatasetName_.clear();
    }
  } catch (...) {
    HandleProcedureError(true, "IExtension_Startup", "clsExtension");
  }
}

// Each reset gives up just this object's share, so a record that someone else still holds stays
// alive. Resetting an empty pointer does nothing, so records that were never set need no test. One
// handler covers the whole sequence: an exception skips the steps after it.
void clsExtension::Shutdown() {
  try {
    frmLayerIDReturn_.reset();
    frmInvertReturn_.reset();
    frmDensityReturn_.reset();
    frmTPIReturn_.reset();
    frmSlope3Return_.reset();
    frmSlope4Return_.reset();
    frmSlope6Return_.reset();
    frmLandform10Return_.reset();
    frmCovSourceReturn_.reset();
    frmGridLayersReturn_.reset();
    StatsSaveMeansOptions_.reset();
    StatsSaveCovOptions_.reset();
    StatsSaveInvCovOptions_.reset();
    StatsSaveCorrelationOptions_.reset();
    StatsSavePearsonOptions_.reset();
    StatsSaveSpearmanOptions_.reset();
    frmCovReloadParams_.reset();
    ProgressMeterForm_.reset();
    frmCovBasicReloadParams_.reset();
    frmGridLayerReloadParams_.reset();
    frmMahalVectorSource_.reset();
    frmMahalVectorVariables_.reset();
    frmMahalOutputOptions_.reset();
    frmChiSquareRasterReturn_.reset();
    frmRasterExportLayerIDReturn_.reset();
    frmRadudoruzedaLayerIDReturn_.reset();
    frmImportStep1Return_.reset();
    frmImportStep2Return_.reset();
    frmImportStep3Return_.reset();
    frmDocsListBoxResponse_.reset();
    frmTerminiResponse_.reset();
    // A run that ended without its command's frame (a failed script, say)
    // still gets back the output it had set aside.
    SettleReplacedOutputs();
  } catch (...) {
    HandleProcedureError(true, "IExtension_Shutdown", "clsExtension");
  }
}

host::Variant clsExtension::ID() {
  try {
    // Nothing is the answer on the error path as well, so a caller gets no identifier from this
    // object in either case.
    return host::Variant::Nothing();
  } catch (...) {
    HandleProcedureError(true, "IPersistVariant_ID", "clsExtension");
  }
  return host::Variant::Nothing();
}

void clsExtension::Save(host::VariantStream& stream) {
  try {
    // Set before the writes because ExtensionVersion is the first entry of the list, so the stream
    // begins with 1. The member keeps this value even if a later write fails.
    ExtensionVersion_ = 1;
// Writes the members directly, without the accessors, and the member's type selects the ToStream
// overload. If a write throws, the values before it are already in the stream.
#define QUARNEL_WRITE(kind, name) stream.Write(ToStream(name##_));
    QUARNEL_PERSISTED_SETTINGS(QUARNEL_WRITE)
#undef QUARNEL_WRITE
  } catch (...) {
    HandleProcedureError(true, "IPersistVariant_Save", "clsExtension");
  }
}

void clsExtension::Load(host::VariantStream& stream) {
  // Each value is stored as soon as it is read and converted, so a failing
  // position leaves it and every later property as they were.
  try {
// Values are matched by position alone: the first read goes to ExtensionVersion_, the second to
// DirectoryType_. An entry inserted in the middle of the list would therefore shift every later
// value of documents already written.
#define QUARNEL_READ(kind, name) name##_ = FromStream##kind(stream.Read());
    QUARNEL_PERSISTED_SETTINGS(QUARNEL_READ)
#undef QUARNEL_READ
  } catch (...) {
    HandleProcedureError(true, "IPersistVariant_Load", "clsExtension");
  }
}

std::string clsExtension::DirectoryPath() {
  // Declared outside the try block so that an empty string is returned if copying the member fails
  // and the handler returns.
  std::string result;
  try {
    result = DirectoryPath_;
  } catch (...) {
    HandleProcedureError(true, "DirectoryPath", "clsExtension");
  }
  return result;
}

void clsExtension::SetDirectoryPath(std::string value) {
  try {
    DirectoryPath_ = std::move(value);
  } catch (...) {
    HandleProcedureError(true, "DirectoryPath", "clsExtension");
  }
}

bool clsExtension::ShouldContinue() {
  // Starts as False, so an error that the handler absorbs reads as a stop, and RunWizardLoop then
  // moves to its exit step.
  bool result = false;
  try {
    result = ShouldContinue_;
  } catch (...) {
    HandleProcedureError(true, "ShouldContinue", "clsExtension");
  }
  return result;
}

void clsExtension::SetShouldContinue(bool value) {
  try {
    ShouldContinue_ = value;
  } catch (...) {
    HandleProcedureError(true, "ShouldContinue", "clsExtension");
  }
}

std::string clsExtension::Folder_Export_Location() {
  std::string result;
  try {
    result = Folder_Export_Location_;
  } catch (...) {
    HandleProcedureError(true, "Folder_Export_Location", "clsExtension");
  }
  return result;
}

void clsExtension::SetFolder_Export_Location(std::string value) {
  try {
    Folder_Export_Location_ = std::move(value);
  } catch (...) {
    HandleProcedureError(true, "Folder_Export_Location", "clsExtension");
  }
}

int32_t clsExtension::RasterTabIndex() {
  // The member starts at 0, so a read before any SetRasterTabIndex gives 1. Other values, negative
  // ones included, come back unchanged. The write is the reason this getter is not const.
  if (RasterTabIndex_ == 0) RasterTabIndex_ = 1;
  return RasterTabIndex_;
}

int32_t clsExtension::frmTerminiDataThreshold() const {
  // The default rounding mode rounds halves to the even neighbour.
  double rounded = std::nearbyint(frmTerminiDataThresholdDouble_);
  // The range is tested on the rounded value and before the cast, because converting an
  // out-of-range double to int32_t is undefined. For example, 2147483647.4 rounds to 2147483647
  // and passes, while 2147483647.5 rounds to 2147483648 and raises. The negated form also rejects
  // NaN, for which both comparisons are false.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    RaiseError(os::err::Overflow, os::StandardDescription(os::err::Overflow));
  }
  return static_cast<int32_t>(rounded);
}

void clsExtension::SetfrmTerminiDataThreshold(int32_t value) {
  // A double holds every int32_t exactly, so the getter returns the same number. Any stored
  // fraction is lost, though: 2.5 reads as 2, and writing that 2 back replaces the 2.5.
  frmTerminiDataThresholdDouble_ = static_cast<double>(value);
}

}  // namespace quarnel
