#pragma once
// A map document with one small DEM, opened by the host application under
// the test driver, for the 3-class dialogs.

#include <functional>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/tools/support/TerrainDialogSession.h"
#include "tools/slope_position/frmSlope3.h"

namespace quarnel {

class Slope3DialogTest : public TerrainDialogSession {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 6;
    spec.height = 5;
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(30, 100.0f));
    OpenMap({"dem.tif"});
  }

  // Shows a fresh 3-class dialog; `act` plays the user.
  void Show(const std::function<void(frmSlope3&, forms::Actions&)>& act) { ShowDialog<frmSlope3>("frmSlope3", act); }
};

}  // namespace quarnel
