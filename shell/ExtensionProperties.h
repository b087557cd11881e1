/*
 * Holds a table as a macro: the user passes a macro of four arguments as X and gets one expansion
 * per property, in row order, so everything generated from the rows stays in step. The helper
 * macros write the rows that families share, pasting the family's name in front:
 * QUARNEL_SLOPE_SETTINGS(X, Slope3) yields six neighbourhood rows and two thresholds, from
 * Slope3TPIType to Slope3SplitB. With an empty family the pasted names stay bare. A new row
 * reaches each expansion of the table, and a Custom or Computed one also needs its accessors
 * written by hand.
 */
#pragma once
// The extension object's properties in interface order, one row each:
//   X(kind, C++ type, name, access)
// kind: Long, Double, Boolean, String, Record or Object (as declared);
// access: Plain (a generated store: Name() and SetName(value)),
//         Custom (stored, accessors written by hand in clsExtension),
//         Computed (no storage of its own, accessors written by hand).
// clsExtension generates its members and plain accessors from this list; the
// order of the persisted stream is a separate, fixed list (clsExtension.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "common/Records.h"
#include "platform/host/Arrays.h"

// Record and object properties are shared pointers: a default one is null, so a reader must allow
// for a property not yet set, and copying one shares the record, so a change made through one
// holder is seen by the others. A type that is only declared is enough to hold such a pointer. T
// must not contain a comma outside parentheses, since the preprocessor would take it as a second
// argument.
#define QUARNEL_RECORD(T) std::shared_ptr<T>

// The neighbourhood settings each terrain family remembers, named after the
// family (`family` is empty for the TPI tool's own: TPIType, ...).
#define QUARNEL_NEIGHBORHOOD_SETTINGS(X, family)     \
  X(Long, int32_t, family##TPIType, Plain)           \
  X(Long, int32_t, family##TPIShape, Plain)          \
  X(Long, int32_t, family##TPISizeUnits, Plain)      \
  X(Double, double, family##TPINbrhoodParam1, Plain) \
  X(Double, double, family##TPINbrhoodParam2, Plain) \
  X(Double, double, family##TPINbrhoodParam3, Plain)

// A slope-position family's: the neighbourhood and the two thresholds every
// classification has; the family's other thresholds, its intermediate flag
// and its class names follow it in the table.
#define QUARNEL_SLOPE_SETTINGS(X, family)  \
  QUARNEL_NEIGHBORHOOD_SETTINGS(X, family) \
  X(Double, double, family##SplitA, Plain) \
  X(Double, double, family##SplitB, Plain)

// clang-format off
#define QUARNEL_EXTENSION_PROPERTIES(X)                                                   \
  X(String,  std::string,                                FeatDatasetName,        Plain)    \
  X(Boolean, bool,                                       IsFeatureDataset,       Plain)    \
  X(String,  std::string,                                DirectoryType,          Plain)    \
  X(Record,  QUARNEL_RECORD(DiversityRequest),           frmLayerIDReturn,       Plain)    \
  X(String,  std::string,                                DirectoryPath,          Custom)   \
  X(Boolean, bool,                                       ShouldContinue,         Custom)   \
  X(Long,    int32_t,                                    ExtensionVersion,       Custom)   \
  X(Long,    int32_t,                                    OutputFormat,           Plain)    \
  X(String,  std::string,                                RasterWorkspacePath,    Plain)    \
  X(Long,    int32_t,                                    NeighborhoodSize,       Plain)    \
  X(Boolean, bool,                                       ExcludeIfAnyNull,       Plain)    \
  X(Record,  QUARNEL_RECORD(InvertRequest),              frmInvertReturn,        Plain)    \
  X(Double,  double,                                     frmInvertAdd,           Plain)    \
  X(Boolean, bool,                                       frmInvertShouldAdd,     Plain)    \
  X(Long,    int32_t,                                    DensNbrhoodSize,        Plain)    \
  QUARNEL_NEIGHBORHOOD_SETTINGS(X, )                                                       \
  QUARNEL_SLOPE_SETTINGS(X, Slope3)                                                        \
  X(Boolean, bool,                                       Slope3AddIntermediate,  Plain)    \
  X(String,  std::string,                                Slope3Name1,            Plain)    \
  X(String,  std::string,                                Slope3Name2,            Plain)    \
  X(String,  std::string,                                Slope3Name3,            Plain)    \
  QUARNEL_SLOPE_SETTINGS(X, Slope4)                                                        \
  X(Double,  double,                                     Slope4SplitS,           Plain)    \
  X(Boolean, bool,                                       Slope4AddIntermediate,  Plain)    \
  X(String,  std::string,                                Slope4Name1,            Plain)    \
  X(String,  std::string,                                Slope4Name2,            Plain)    \
  X(String,  std::string,                                Slope4Name3,            Plain)    \
  X(String,  std::string,                                Slope4Name4,            Plain)    \
  QUARNEL_SLOPE_SETTINGS(X, Slope6)                                                        \
  X(Double,  double,                                     Slope6SplitC,           Plain)    \
  X(Double,  double,                                     Slope6SplitD,           Plain)    \
  X(Double,  double,                                     Slope6SplitS,           Plain)    \
  X(Boolean, bool,                                       Slope6AddIntermediate,  Plain)    \
  X(String,  std::string,                                Slope6Name1,            Plain)    \
  X(String,  std::string,                                Slope6Name2,            Plain)    \
  X(String,  std::string,                                Slope6Name3,            Plain)    \
  X(String,  std::string,                                Slope6Name4,            Plain)    \
  X(String,  std::string,                                Slope6Name5,            Plain)    \
  X(String,  std::string,                                Slope6Name6,            Plain)    \
  QUARNEL_SLOPE_SETTINGS(X, Landform10)                                                    \
  X(Double,  double,                                     Landform10SplitC,       Plain)    \
  X(Double,  double,                                     Landform10SplitD,       Plain)    \
  X(Double,  double,                                     Landform10SplitS,       Plain)    \
  X(Boolean, bool,                                       Landform10AddIntermediate, Plain) \
  X(String,  std::string,                                Landform10Name1,        Plain)    \
  X(String,  std::string,                                Landform10Name2,        Plain)    \
  X(String,  std::string,                                Landform10Name3,        Plain)    \
  X(String,  std::string,                                Landform10Name4,        Plain)    \
  X(String,  std::string,                                Landform10Name5,        Plain)    \
  X(String,  std::string,                                Landform10Name6,        Plain)    \
  X(String,  std::string,                                Landform10Name7,        Plain)    \
  X(String,  std::string,                                Landform10Name8,        Plain)    \
  X(String,  std::string,                                Landform10Name9,        Plain)    \
  X(String,  std::string,                                Landform10Name10,       Plain)    \
  X(Record,  QUARNEL_RECORD(DensityRequest),             frmDensityReturn,       Plain)    \
  X(Record,  QUARNEL_RECORD(TPIRequest),                 frmTPIReturn,           Plain)    \
  X(Record,  QUARNEL_RECORD(Slope3Request),              frmSlope3Return,        Plain)    \
  X(Record,  QUARNEL_RECORD(Slope4Request),              frmSlope4Return,        Plain)    \
  X(Record,  QUARNEL_RECORD(Slope6Request),              frmSlope6Return,        Plain)    \
  X(Record,  QUARNEL_RECORD(host::VariantArray),         frmLandform10Return,    Plain)    \
  X(Long,    int32_t,                                    frmMahalOutputChoice,   Plain)    \
  X(Record,  QUARNEL_RECORD(PointOutputResult),          frmMahalOutputOptions,  Plain)    \
  X(Record,  QUARNEL_RECORD(host::VariantArray),         frmMahalVectorVariables, Plain)   \
  X(Record,  QUARNEL_RECORD(PointsSourceResult),         frmMahalVectorSource,   Plain)    \
  X(Record,  QUARNEL_RECORD(host::VariantArray),         frmGridLayerReloadParams, Plain)  \
  X(Record,  QUARNEL_RECORD(host::VariantArray),         frmCovBasicReloadParams, Plain)   \
  X(Object,  QUARNEL_RECORD(frmKelProgressMeter),        ProgressMeterForm,      Plain)    \
  X(Boolean, bool,                                       UseInterpCellValue,     Plain)    \
  X(Record,  QUARNEL_RECORD(host::VariantArray),         frmCovReloadParams,     Plain)    \
  X(Long,    int32_t,                                    MessageBoxResponse,     Plain)    \
  X(Long,    int32_t,                                    InputStep,              Plain)    \
  X(Record,  QUARNEL_RECORD(VariablesResult),            frmGridLayersReturn,    Plain)    \
  X(Boolean, bool,                                       UseExactCellValue,      Plain)    \
  X(Long,    int32_t,                                    RasterTabIndex,         Custom)   \
  X(Long,    int32_t,                                    InitialSourceOption,    Plain)    \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSaveMeansOptions,  Plain)    \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSaveCovOptions,    Plain)    \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSaveInvCovOptions, Plain)    \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSaveCorrelationOptions, Plain) \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSavePearsonOptions, Plain)   \
  X(Record,  QUARNEL_RECORD(TableSaveOptions),           StatsSaveSpearmanOptions, Plain)  \
  X(Boolean, bool,                                       StatsSaveMeans,         Plain)    \
  X(Boolean, bool,                                       StatsSaveCov,           Plain)    \
  X(Boolean, bool,                                       StatsSaveInvCov,        Plain)    \
  X(Boolean, bool,                                       StatsSaveCorrelation,   Plain)    \
  X(Boolean, bool,                                       StatsSavePearson,       Plain)    \
  X(Boolean, bool,                                       StatsSaveSpearman,      Plain)    \
  X(Record,  QUARNEL_RECORD(SampleSourceResult),         frmCovSourceReturn,     Plain)    \
  X(Boolean, bool,                                       ProgressDialogAutoClose, Plain)   \
  X(Boolean, bool,                                       ProgressDialogSetExpanded, Plain) \
  X(Record,  QUARNEL_RECORD(ChiSquareRequest),           frmChiSquareRasterReturn, Plain)  \
  X(Record,  QUARNEL_RECORD(ExportRequest),              frmRasterExportLayerIDReturn, Plain) \
  X(Record,  QUARNEL_RECORD(FeatureFieldsResult),        frmRadudoruzedaLayerIDReturn, Plain) \
  X(String,  std::string,                                Folder_Export_Location, Custom)   \
  X(Long,    int32_t,                                    RasterExportFormat,     Plain)    \
  X(Boolean, bool,                                       RasterExportClip,       Plain)    \
  X(Boolean, bool,                                       RasterExportAddCombined, Plain)   \
  X(Record,  QUARNEL_RECORD(ImportStep1Result),          frmImportStep1Return,   Plain)    \
  X(Record,  QUARNEL_RECORD(ImportStep2Result),          frmImportStep2Return,   Plain)    \
  X(Record,  QUARNEL_RECORD(ImportStep3Result),          frmImportStep3Return,   Plain)    \
  X(String,  std::string,                                frmImportStep2StatsFolder, Plain) \
  X(Double,  double,                                     frmImportStep4FuzzinessParam, Plain) \
  X(Double,  double,                                     frmImportStep4FuzzinessThreshold, Plain) \
  X(String,  std::string,                                frmImportStep1TableFolderPath, Plain) \
  X(Long,    int32_t,                                    frmImportStep1TableExportFormat, Plain) \
  X(Boolean, bool,                                       frmImportStep1ShouldExportTable, Plain) \
  X(Record,  QUARNEL_RECORD(CheckListResult),            frmDocsListBoxResponse, Plain)    \
  X(Record,  QUARNEL_RECORD(TerminiRequest),             frmTerminiResponse,     Plain)    \
  X(String,  std::string,                                frmTerminiFolderPath,   Plain)    \
  X(Long,    int32_t,                                    frmTerminiThreshold,    Plain)    \
  X(Long,    int32_t,                                    frmTerminiDataThreshold, Computed) \
  X(Double,  double,                                     frmTerminiDataThresholdDouble, Plain)
// clang-format on
