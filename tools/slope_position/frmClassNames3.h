#pragma once
// The rename dialog of the 3-class slope-position tool: the names of classes
// 1 (low TPI) to 3 (high TPI), kept in Slope3Name1 to Slope3Name3.

#include "tools/slope_position/ClassNamesDialog.h"

namespace quarnel {

class frmClassNames3 : public ClassNamesDialog {
 public:
  frmClassNames3();

  forms::TextBox& txt1;
  forms::TextBox& txt2;
  forms::TextBox& txt3;
};

}  // namespace quarnel
