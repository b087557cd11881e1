/*
 * Builds the three-row rename dialog from a layout of its own and gives the base's boxes the names
 * txt1 to txt3.
 */
#include "tools/slope_position/frmClassNames3.h"

namespace quarnel {
namespace {

ClassNamesLayout Layout() {
  ClassNamesLayout layout{};
  layout.clientWidth = 4440;
  layout.clientHeight = 2280;
  layout.back = {60, 60, 4290, 1440};
  // Rows are 420 apart, with each label 30 below its box's top; the last box ends at 1335, inside
  // the background's 1500.
  for (int32_t top : {180, 600, 1020}) {
    layout.labels.push_back({180, top + 30, 960, 255});
    layout.boxes.push_back({1260, top, 2970, 315});
  }
  layout.cancel = {240, 1620, 1215, 375};
  layout.manual = {1560, 1620, 1215, 375};
  layout.yes = {2880, 1620, 1215, 375};
  return layout;
}

}  // namespace

frmClassNames3::frmClassNames3()
    : ClassNamesDialog("frmClassNames3", ClassFamily::Slope3, Layout()), txt1(Box(1)), txt2(Box(2)), txt3(Box(3)) {}

}  // namespace quarnel
