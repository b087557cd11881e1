/*
 * Builds the six-row rename dialog from the stacked layout; txt1 to txt6 refer to boxes the base
 * owns.
 */
#include "tools/slope_position/frmClassNames6.h"

namespace quarnel {

frmClassNames6::frmClassNames6()
    : ClassNamesDialog("frmClassNames6", ClassFamily::Slope6, StackedClassNamesLayout(6, 3285)),
      txt1(Box(1)),
      txt2(Box(2)),
      txt3(Box(3)),
      txt4(Box(4)),
      txt5(Box(5)),
      txt6(Box(6)) {}

}  // namespace quarnel
