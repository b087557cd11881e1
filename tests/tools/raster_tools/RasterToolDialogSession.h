#pragma once
// A map document for the raster tools' dialogs and commands, opened by the
// host application under the test driver: "classes" (one band with an
// attribute table), "multi" (three bands, attribute tables on bands 1 and
// 3) and "values" (32-bit floats without a table).

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/Registry.h"
#include "tests/tools/raster_tools/RasterToolsTestSupport.h"
#include "tests/tools/support/TerrainDialogSession.h"

namespace quarnel {

class RasterToolDialogSession : public TerrainDialogSession {
 protected:
  void SetUp() override {
    raster_tools_tests::WriteCategoricalRaster(dir_ / "classes.tif", 12, 9);
    fixtures::RasterSpec spec;
    spec.width = 4;
    spec.height = 3;
    spec.bands = 3;
    std::vector<int32_t> cells(36);
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int32_t>(k % 3);
    fixtures::WriteIntTiff(dir_ / "multi.tif", spec, cells);
    {
      std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "multi.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
      GDALDefaultRasterAttributeTable rat;
      rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
      for (int k = 0; k < 3; ++k) rat.SetValue(k, 0, k);
      ds->GetRasterBand(1)->SetDefaultRAT(&rat);
      ds->GetRasterBand(3)->SetDefaultRAT(&rat);
    }
    spec.bands = 1;
    fixtures::WriteFloatTiff(dir_ / "values.tif", spec, std::vector<float>(12, 2.0f));
    OpenMap({"classes.tif", "multi.tif", "values.tif"});
  }
  void TearDown() override {
    os::Registry::Instance().Reseed();
    TerrainDialogSession::TearDown();
  }

  static void SetHostVersion(const std::string& version) {
    os::Registry::Instance().SetString("HKEY_LOCAL_MACHINE", "Software\\ESRI\\ArcGIS", "RealVersion", version);
  }

  // The list's entries in order.
  template <class List>
  static std::vector<std::string> Entries(List& list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.ListCount(); ++i) entries.push_back(list.List(i));
    return entries;
  }

  bool FocusWentTo(const std::string& formAndControl) const {
    return driver_->TranscriptHas("focus " + formAndControl);
  }
};

}  // namespace quarnel
