// The design both the 4- and the 6-class dialog start from; each places its
// threshold boxes, the neighbourhood size labels and the legend's height.
#include "tools/slope_position/SlopeParameterDialog.h"
#include "ui/CornerGrip.h"

namespace quarnel {

void SlopeParameterDialog::DesignSideBySideLayout() {
  auto& f = Design();
  // A sizable border adds 120 twips to the client width and 450 to its height.
  f.Width = 6375 + 120;
  f.Height = 7650 + 450;

  Place(imgBackTop, 15, 15, 6345, 1080, 30);
  imgBackTop.Design().BorderStyle = 1;
  Place(txtMessage, 90, 75, 6195, 960, 0);
  imgNbrhoodParams.Design().BorderStyle = 1;
  Place(lblLayer, 3930, 1260, 2070, 195, 31);
  Place(cbxLayers, 3645, 1485, 2640, 315, 1);
  Place(lblSelTPIType, 3915, 1875, 2100, 195, 32);
  lblSelTPIType.Design().Caption = "-- Select TPI Type to create --";
  Place(cbxTPIOption, 3645, 2100, 2640, 315, 2);
  Place(imgNbrOptions, 3645, 2550, 2640, 3045, 33);
  Place(lblNbrOptions, 4005, 2655, 1920, 195, 34);
  lblNbrOptions.Design().Font.Size = 8.25;
  Place(lblNbrhoodShape, 4200, 2955, 1530, 195, 35);
  Place(cbxNbrHoodType, 3810, 3195, 2325, 315, 3);
  Place(lblNbrhoodSizeUnits, 4080, 3615, 1770, 195, 36);
  Place(cbxSizeUnits, 3810, 3840, 2325, 315, 4);
  Place(txtNbr1, 5040, 4305, 1020, 315, 5);
  Place(txtNbr2, 5040, 4725, 1020, 315, 6);
  Place(txtNbr3, 5040, 5160, 1020, 315, 7);

  Place(cmdReset, 180, 5640, 1680, 360, 13);
  Place(chkNull, 2100, 5670, 4035, 330, 14);
  Place(imgParamsBack, 15, 6105, 6345, 1140, 40);
  imgParamsBack.Design().BorderStyle = 1;
  Place(lblFormat, 2160, 6300, 1560, 195, 41);
  Place(cbxFormat, 3810, 6240, 2460, 315, 15);
  Place(lblOutputName, 150, 6585, 2100, 195, 42);
  lblOutputName.Design().BackStyle = 0;
  Place(txtOutput, 165, 6795, 5595, 330, 16);
  Place(cmdGetWorkspace, 5820, 6780, 465, 360, 17);
  Place(cmdCancel, 1582, 7305, 1065, 345, 18);
  Place(cmdManual, 2662, 7305, 1065, 345, 19);
  Place(cmdOK, 3727, 7305, 1065, 345, 20);
  DesignCornerGrip(imgCornerBars, 6135, 7425);
}

}  // namespace quarnel
