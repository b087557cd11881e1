/*
 * Specializes the shared terrain dialog for the plain TPI tool, adding texts, resize anchors and
 * the extension slot for its request, but no further inputs. The command calls ArcApplication
 * before showing the form; on OK the base class asks NewRecord for an empty record, fills it and
 * hands it to StoreRequest.
 */
#include "tools/tpi/frmBasicTPI.h"

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "shell/clsExtension.h"

namespace quarnel {
namespace {

constexpr const char* kSource = "frmBasicTPI";

}  // namespace

// Traits not named here keep their defaults, among them Float32Surface cells and a host version
// check for geodatabase output only.
frmBasicTPI::frmBasicTPI()
    : TerrainParameterDialog({.formName = "frmBasicTPI",
                              .caption = " Topographic Position Index Parameters:",
                              .source = kSource,
                              .defaultBaseName = "TPI",
                              .browseTitle = "Specify Output TPI Raster Dataset",
                              .checkEnableShowsAndRepaints = true}) {}

std::vector<TerrainParameterDialog::Anchor> frmBasicTPI::Anchors() {
  return {
      {&txtMessage, 3, 3},
      {&imgBackTop, 3, 3},
      {&lblLayer, 2, 5},
      {&cbxLayers, 3, 5},
      {&lblSelTPIType, 5, 5},
      {&cbxTPIOption, 5, 5},
      {&imgNbrhoodParams, 3, 5},
      {&lblNbrOptions, 5, 5},
      {&lblNbrhoodShape, 2, 5},
      {&cbxNbrHoodType, 3, 5},
      {&lblNbrhoodSizeUnits, 2, 5},
      {&cbxSizeUnits, 3, 5},
      {&lblParam1, 5, 5},
      {&lblParam2, 5, 5},
      {&lblParam3, 5, 5},
      {&txtNbr1, 5, 5},
      {&txtNbr2, 5, 5},
      {&txtNbr3, 5, 5},
      {&chkNull, 3, 5},
      {&imgParamsBack, 3, 5},
      {&lblFormat, 2, 5},
      {&cbxFormat, 3, 5},
      {&lblOutputName, 2, 5},
      {&txtOutput, 3, 5},
      {&cmdGetWorkspace, 5, 5},
      {&cmdCancel, 5, 5},
      {&cmdManual, 5, 5},
      {&cmdOK, 5, 5},
      {&imgCornerBars, 5, 5},
  };
}

void frmBasicTPI::Form_Activate() { CheckEnableHandler("Form_Activate"); }

// The controls are filled before CheckEnable judges them. Clearing the request and the flag means
// that a dialog closed without OK leaves nothing to compute.
void frmBasicTPI::ArcApplication(const ToolContext& context) {
  try {
    FillCommon(context);
    CheckEnable();
    Extension().SetfrmTPIReturn(nullptr);
    Extension().SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kSource);
  }
}

void frmBasicTPI::FillInstructions() {
  // The three numbered types explain the choices in cbxTPIOption, so this text has to change
  // together with kTPITypes.
  txtMessage.SetText(
      std::string("The topographic position index reflects the difference in elevation between a focal cell and "
                  "all cells in the neighborhood.  This tool offers three methods for calculating TPI, which "
                  "differ in units of the final TPI raster.") +
      kCrLf + "1) Type TPI: Units are in elevation units (usually meters or feet)" + kCrLf +
      "2) Type Standardized Elevation:  Units are in Elevation standard deviations, standardized by the "
      "neighborhood elevation values." +
      kCrLf +
      "3) Type Standardized TPI:  Units are in TPI standard deviations, standardized by the entire TPI raster." +
      kCrLf);
}

std::shared_ptr<TPIRequest> frmBasicTPI::NewRecord() { return std::make_shared<TPIRequest>(); }

// Stores a new copy, so the request outlives the dialog and later changes to the dialog's record
// do not reach it.
void frmBasicTPI::StoreRequest(const TPIRequest& record) {
  Extension().SetfrmTPIReturn(std::make_shared<TPIRequest>(record));
}

void frmBasicTPI::ClearRequest() { Extension().SetfrmTPIReturn(nullptr); }

}  // namespace quarnel
