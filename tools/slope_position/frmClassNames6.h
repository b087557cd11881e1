#pragma once
// The rename dialog of the 6-class slope-position tool: Slope6Name1 to Slope6Name6.

#include "tools/slope_position/ClassNamesDialog.h"

namespace quarnel {

class frmClassNames6 : public ClassNamesDialog {
 public:
  frmClassNames6();

  forms::TextBox& txt1;
  forms::TextBox& txt2;
  forms::TextBox& txt3;
  forms::TextBox& txt4;
  forms::TextBox& txt5;
  forms::TextBox& txt6;
};

}  // namespace quarnel
