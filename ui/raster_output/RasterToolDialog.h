#pragma once
// What the raster dialogs with one input band share (density, diversity,
// invert, chi-square): the instructions box, the output section (format
// list, output path, browse button), the Manual, Cancel and OK buttons and
// the frame images and their placement (the handlers, anchoring and
// unloading are every output dialog's). Each dialog adds its inputs, its
// enabling rule, its OK and its request.

#include <cstdint>
#include <string>
#include <vector>

#include "common/OutputTarget.h"
#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "ui/DialogSupport.h"
#include "ui/raster_output/RasterOutputDialog.h"

namespace quarnel {

// A control's top-left corner in twips.
struct TwipPoint {
  int32_t left = 0;
  int32_t top = 0;
};

// Where RasterToolDialog::DesignOutputSection puts the output section.
struct OutputSectionLayout {
  TwipPoint formatLabel;  // "Output Raster Format:", right-aligned, sized to its caption
  TwipPoint format;       // the format list
  int32_t formatWidth = 0;
  TwipPoint nameLabel;  // "Output Raster Dataset Name:"
  TwipPoint output;     // the output path box
  TwipPoint browse;     // the browse button
  TwipPoint buttons;    // Cancel, then Manual and OK to its right in one row
  TwipPoint grip;       // the corner grip
};

// The output section of the 6375 x 3600 dialogs that take a layer and one
// number above it (invert, chi-square).
inline constexpr OutputSectionLayout kLayerAndNumberOutputLayout{.formatLabel = {4005, 1155},
                                                                 .format = {3562, 1395},
                                                                 .formatWidth = 2460,
                                                                 .nameLabel = {150, 2520},
                                                                 .output = {165, 2730},
                                                                 .browse = {5820, 2715},
                                                                 .buttons = {1582, 3240},
                                                                 .grip = {6135, 3360}};

class RasterToolDialog : public RasterOutputDialog {
 public:
  forms::TextBox txtMessage;
  forms::Label lblFormat;
  forms::ComboBox cbxFormat;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBackTop;
  forms::Image imgParamsBack;
  forms::Image imgCornerBars;

 protected:
  struct Traits {
    const char* formName;
    const char* caption;
    const char* source;       // names the dialog in error reports
    const char* baseName;     // of the proposed output raster
    const char* browseTitle;  // of the browse dialog
    const char* rasterWords;  // "You have selected to save your <words> raster as a ..."
    // OK asks the host version for every output folder, not only for a
    // geodatabase (ResolveOutputTarget).
    bool versionForEveryFolder = false;
  };
  using Anchor = ControlAnchor;

  explicit RasterToolDialog(const Traits& traits);

  // The dialog's form and size as designed (client size in twips).
  void DesignForm(int32_t clientWidth, int32_t clientHeight);
  // The output section's controls, the buttons and the grip at their
  // design places.
  void DesignOutputSection(const OutputSectionLayout& at);

  void TakeContext(const ToolContext& context) { context_ = context; }
  const ToolContext& Context() const { return context_; }
  // The output section's filling with the dialog's base name.
  void FillOutputSection();
  // OK's checks of the output path, in the dialog's wording.
  bool ResolveOutput(OutputTarget& target);

 private:
  Traits traits_;
};

// A right-aligned (1) or centred (2) label that sizes itself to its caption.
void DesignLabel(forms::Label& label, const char* caption, int32_t left, int32_t top, int alignment = 0);

}  // namespace quarnel
