/*
 * Builds a rename dialog with ten stacked name boxes and binds txt1 to txt10 to the base's boxes,
 * numbered from 1.
 */
#include "tools/slope_position/frmClassNames10.h"

namespace quarnel {

frmClassNames10::frmClassNames10()
    : ClassNamesDialog("frmClassNames10", ClassFamily::Landform10, StackedClassNamesLayout(10, 5115)),
      txt1(Box(1)),
      txt2(Box(2)),
      txt3(Box(3)),
      txt4(Box(4)),
      txt5(Box(5)),
      txt6(Box(6)),
      txt7(Box(7)),
      txt8(Box(8)),
      txt9(Box(9)),
      txt10(Box(10)) {}

}  // namespace quarnel
