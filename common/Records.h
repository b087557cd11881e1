#pragma once
// The records the extension object carries between a dialog, its command and
// the computation. Each record is a struct owned by the tool folder whose
// dialog writes it; the extension only holds shared pointers to them, so a
// declaration is all it needs. Records live in namespace quarnel.

namespace quarnel {

// Subsystems 4 and 5: TPI and slope positions.
struct TPIRequest;
struct Slope3Request;
struct Slope4Request;
struct Slope6Request;

// Subsystem 6: export for R.
struct ExportRequest;
struct FeatureFieldsResult;

// Subsystems 7 and 8: import from R, land facets, termini.
struct ImportStep1Result;
struct ImportStep2Result;
struct ImportStep3Result;
struct TerminiRequest;

// Subsystems 10 to 12: statistics matrices and Mahalanobis distances.
struct SampleSourceResult;
struct VariablesResult;
struct TableSaveOptions;
struct PointsSourceResult;
struct PointOutputResult;
struct ChiSquareRequest;

// Subsystem 14: density, diversity and invert.
struct DensityRequest;
struct DiversityRequest;
struct InvertRequest;

// Shared dialogs: the check-list message box's answer and the running
// two-bar progress meter.
struct CheckListResult;
class frmKelProgressMeter;

}  // namespace quarnel
