#pragma once
// What the parameter dialogs of the terrain tools share: the DEM layer or
// band, the TPI type, the neighbourhood, the NoData option, the output
// format and path, the browse, manual and cancel buttons, the enabling of
// OK, and the OK steps up to the neighbourhood and from the existing-output
// check on. A dialog supplies its caption, default output name, browse
// title, anchors and record, and hooks in what it adds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "tools/tpi/TPIRequest.h"
#include "ui/DialogSupport.h"
#include "ui/raster_output/RasterOutputDialog.h"

namespace host {
class RasterBand;
}

namespace quarnel {

class TerrainParameterDialog : public RasterOutputDialog {
 public:
  void CheckEnable() override;

  forms::TextBox txtMessage;
  forms::Label lblLayer;
  forms::ComboBox cbxLayers;
  forms::Label lblSelTPIType;
  forms::ComboBox cbxTPIOption;
  forms::Label lblNbrOptions;
  forms::Label lblNbrhoodShape;
  forms::ComboBox cbxNbrHoodType;
  forms::Label lblNbrhoodSizeUnits;
  forms::ComboBox cbxSizeUnits;
  forms::Label lblParam1;
  forms::Label lblParam2;
  forms::Label lblParam3;
  forms::TextBox txtNbr1;
  forms::TextBox txtNbr2;
  forms::TextBox txtNbr3;
  forms::CheckBox chkNull;
  forms::Label lblFormat;
  forms::ComboBox cbxFormat;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBackTop;
  forms::Image imgNbrhoodParams;
  forms::Image imgParamsBack;
  forms::Image imgCornerBars;

 protected:
  struct Traits {
    const char* formName = "";
    const char* caption = "";
    const char* source = "";           // names the dialog in error reports
    const char* defaultBaseName = "";  // of the proposed output raster
    const char* browseTitle = "";
    // The TPI dialog shows lblParam1 and repaints in CheckEnable; the
    // slope dialogs leave both out.
    bool checkEnableShowsAndRepaints = false;
    // What the refusal of a geodatabase folder calls the raster ("inverted"
    // in "You have selected to save your inverted raster as a "); null for
    // the terrain dialogs' general wording.
    const char* rasterWords = nullptr;
    // A blank between the first map-unit size of a rectangle or annulus
    // and its units in the neighbourhood's description.
    bool blankBeforeFirstMapUnits = false;
    // What the tool writes, for OK to refuse a format that cannot keep it.
    OutputCells cells = OutputCells::Float32Surface;
    // OK asks the host version for every output folder that exists (the 4-
    // and 6-class dialogs), not only for a geodatabase (the TPI dialogs).
    bool versionForEveryFolder = false;
  };
  using Anchor = ControlAnchor;

  explicit TerrainParameterDialog(const Traits& traits);

  // The filling both dialogs do (context, layers and bands, formats, output
  // folder and default output, the three lists, the parameter boxes and the
  // NoData box). Throws; the caller reports as "ArcApplication".
  void FillCommon(const ToolContext& context);
  // Between the layer list and the format list; the TPI dialog puts its
  // instructions there.
  virtual void FillInstructions() {}

  // Further inputs OK needs besides the common ones.
  virtual bool ExtraInputsFilled() { return true; }
  // A fresh record of the dialog's kind, opened with the TPI members.
  virtual std::shared_ptr<TPIRequest> NewRecord() = 0;
  // After the NoData option, before the existing-output check: the dialog's
  // own checks and members; false after a refusal.
  virtual bool CompleteRecord(TPIRequest& record) {
    (void)record;
    return true;
  }
  // Stores a copy of the accepted record in the extension.
  virtual void StoreRequest(const TPIRequest& record) = 0;
  // "txtNbr2 is empty": the first input OK waits for, which a driver names
  // when a script presses the disabled OK.
  std::string FirstEmptyInput();
  const ToolContext& Context() const { return context_; }
  const std::shared_ptr<TPIRequest>& Record() const { return returnArray_; }

 private:
  void ReleaseOwnState() override;
  void cmdOK_Click();

  Traits traits_;
  std::vector<std::shared_ptr<host::RasterBand>> BandList;
  std::shared_ptr<TPIRequest> returnArray_;
};

}  // namespace quarnel
