/*
 * Builds the common face of the one-band raster dialogs and binds it to the shared output
 * handling. The constructor sets up the controls and connects their events, while the design
 * methods take sizes and positions from the derived dialog. The context has to be in place before
 * FillOutputSection, which proposes the output that ResolveOutput later checks.
 */
#include "ui/raster_output/RasterToolDialog.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"

namespace quarnel {

void DesignLabel(forms::Label& label, const char* caption, int32_t left, int32_t top, int alignment) {
  auto& d = label.Design();
  d.Left = left;
  d.Top = top;
  d.Caption = caption;
  d.AutoSize = true;
  d.Alignment = alignment;
}

// Traits is copied as bare pointers, here and in the base class, so its strings must outlive the
// dialog, as literals do.
RasterToolDialog::RasterToolDialog(const Traits& traits)
    : RasterOutputDialog(traits.formName, traits.source, traits.browseTitle),
      txtMessage(this, "txtMessage"),
      lblFormat(this, "lblFormat"),
      cbxFormat(this, "cbxFormat"),
      lblOutputName(this, "lblOutputName"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBackTop(this, "imgBackTop"),
      imgParamsBack(this, "imgParamsBack"),
      imgCornerBars(this, "imgCornerBars"),
      traits_(traits) {
  Design().Caption = traits.caption;
  auto& message = txtMessage.Design();
  message.Text = "Instructions\r\n";
  message.MultiLine = true;
  message.ScrollBars = 2;
  message.Locked = true;
  message.TabStop = false;
  cbxFormat.Design().Style = 2;
  txtOutput.Design().Text = "txtOutput";
  lblOutputName.Design().BackStyle = 0;
  DesignPictureButton(cmdGetWorkspace);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Feature Class...";
  cmdOK.Design().Default = true;
  for (auto* image : {&imgBackTop, &imgParamsBack}) image->Design().BorderStyle = 1;

  // The controls are members, constructed after the base class, so the base constructor could not
  // connect them itself.
  UseControls({cbxFormat, txtOutput, cmdGetWorkspace, cmdManual, cmdCancel, cmdOK});
  // A change of the path runs the derived dialog's enabling rule, with errors reported under this
  // event's name.
  txtOutput.Change = [this] { CheckEnableHandler("txtOutput_Change"); };
}

void RasterToolDialog::DesignForm(int32_t clientWidth, int32_t clientHeight) {
  auto& f = Design();
  f.BorderStyle = 2;
  // The form is made larger than its client area: 6375 x 3600 twips gives 6495 x 4050.
  f.Width = clientWidth + 120;
  f.Height = clientHeight + 450;
}

void RasterToolDialog::DesignOutputSection(const OutputSectionLayout& at) {
  DesignLabel(lblFormat, "Output Raster Format:", at.formatLabel.left, at.formatLabel.top, 1);
  Place(cbxFormat, at.format.left, at.format.top, at.formatWidth, 315, 20);
  DesignLabel(lblOutputName, "Output Raster Dataset Name:", at.nameLabel.left, at.nameLabel.top);
  Place(txtOutput, at.output.left, at.output.top, 5595, 330, 21);
  Place(cmdGetWorkspace, at.browse.left, at.browse.top, 465, 360, 22);
  DesignButton(cmdCancel, at.buttons.left, at.buttons.top, 1065, 345, "Cancel", 23);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  // The offsets follow from the button width of 1065: with the row at 1582, Manual starts at 2662,
  // 15 twips after Cancel ends, and OK at 3727, right where Manual ends.
  DesignButton(cmdManual, at.buttons.left + 1080, at.buttons.top, 1065, 345, "Manual", 24);
  DesignButton(cmdOK, at.buttons.left + 2145, at.buttons.top, 1065, 345, "OK", 25);
  DesignCornerGrip(imgCornerBars, at.grip.left, at.grip.top);
}

void RasterToolDialog::FillOutputSection() {
  Extension();  // a context without the extension fails here, named
  output_.Fill(context_, cbxFormat, txtOutput, traits_.baseName, hWnd());
}

bool RasterToolDialog::ResolveOutput(OutputTarget& target) {
  // Density, diversity and inverted rasters are 32-bit floating-point cells.
  return output_.Resolve(txtOutput, cbxFormat, context_, target, OutputCells::Float32Surface, traits_.rasterWords,
                         traits_.versionForEveryFolder);
}

}  // namespace quarnel
