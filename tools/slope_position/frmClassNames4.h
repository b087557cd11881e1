#pragma once
// The rename dialog of the 4-class slope-position tool: Slope4Name1 to Slope4Name4.

#include "tools/slope_position/ClassNamesDialog.h"

namespace quarnel {

class frmClassNames4 : public ClassNamesDialog {
 public:
  frmClassNames4();

  forms::TextBox& txt1;
  forms::TextBox& txt2;
  forms::TextBox& txt3;
  forms::TextBox& txt4;
};

}  // namespace quarnel
