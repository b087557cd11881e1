#pragma once
// The rename dialog of the 10-class landform tool: Landform10Name1 to
// Landform10Name10. No dialog opens it yet.

#include "tools/slope_position/ClassNamesDialog.h"

namespace quarnel {

class frmClassNames10 : public ClassNamesDialog {
 public:
  frmClassNames10();

  forms::TextBox& txt1;
  forms::TextBox& txt2;
  forms::TextBox& txt3;
  forms::TextBox& txt4;
  forms::TextBox& txt5;
  forms::TextBox& txt6;
  forms::TextBox& txt7;
  forms::TextBox& txt8;
  forms::TextBox& txt9;
  forms::TextBox& txt10;
};

}  // namespace quarnel
