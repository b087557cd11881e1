/*
 * Builds the four-row rename dialog from the stacked layout and names the base's boxes.
 */
#include "tools/slope_position/frmClassNames4.h"

namespace quarnel {

frmClassNames4::frmClassNames4()
    : ClassNamesDialog("frmClassNames4", ClassFamily::Slope4, StackedClassNamesLayout(4, 2385)),
      txt1(Box(1)),
      txt2(Box(2)),
      txt3(Box(3)),
      txt4(Box(4)) {}

}  // namespace quarnel
