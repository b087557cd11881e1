#pragma once
// A map for the chi-square dialog and transform, opened by the host
// application under the test driver: "dist" (a float raster of squared
// distances holding zero, negative, NaN and NoData cells and values up to
// 1000), "multi" (three bands) and "classes" (integers).

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Registry.h"
#include "tests/tools/support/TerrainDialogSession.h"

namespace quarnel {

class ChiSquareSession : public TerrainDialogSession {
 protected:
  static constexpr int kCols = 6;
  static constexpr int kRows = 4;

  // Row by row; -9999 is the raster's NoData.
  static std::vector<float> DistanceCells() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {0.0f,   2.0f,    3.841459f, -1.0f,   -9999.0f, nan,    //
            0.001f, 0.5f,    7.5f,      12.25f,  40.0f,    99.0f,  //
            150.0f, 333.3f,  600.0f,    1000.0f, 1e-6f,    -0.0f,  //
            5.0f,   18.307f, 250.0f,    800.0f,  2.5f,     -1e-7f};
  }

  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = kCols;
    spec.height = kRows;
    spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
    fixtures::WriteFloatTiff(dir_ / "dist.tif", spec, DistanceCells());
    spec.bands = 3;
    fixtures::WriteFloatTiff(dir_ / "multi.tif", spec, std::vector<float>(3 * kCols * kRows, 4.0f));
    spec.bands = 1;
    fixtures::WriteIntTiff(dir_ / "classes.tif", spec, std::vector<int32_t>(kCols * kRows, 1));
    OpenMap({"dist.tif", "multi.tif", "classes.tif"});
  }
  void TearDown() override {
    os::Registry::Instance().Reseed();
    TerrainDialogSession::TearDown();
  }

  static void SetHostVersion(const std::string& version) {
    os::Registry::Instance().SetString("HKEY_LOCAL_MACHINE", "Software\\ESRI\\ArcGIS", "RealVersion", version);
  }
  void SelectLayer(const std::string& name) {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) context_.Document->SetSelectedItem(layer);
  }
  bool FocusWentTo(const std::string& formAndControl) const {
    return driver_->TranscriptHas("focus " + formAndControl);
  }
  template <class List>
  static std::vector<std::string> Entries(List& list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.ListCount(); ++i) entries.push_back(list.List(i));
    return entries;
  }
};

}  // namespace quarnel
