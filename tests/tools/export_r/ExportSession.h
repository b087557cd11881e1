#pragma once
// A map document of small rasters and polygon layers opened by the host
// application under the test driver, for the export's dialogs and runs; the
// meters the runs leave on screen go at the end of each test.

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/support/TerrainDialogSession.h"
#include "ui/progress/OpenMeters.h"

namespace quarnel {

// An Int32 raster with an attribute table of Value and Name in its .aux.xml.
inline void WriteCategories(const std::string& path, const fixtures::RasterSpec& spec,
                            const std::vector<int32_t>& cells, const std::vector<std::pair<int, std::string>>& rows) {
  fixtures::WriteIntTiff(path, spec, cells);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
  GDALDefaultRasterAttributeTable rat;
  rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat.CreateColumn("Name", GFT_String, GFU_Name);
  for (size_t i = 0; i < rows.size(); ++i) {
    rat.SetValue(static_cast<int>(i), 0, rows[i].first);
    rat.SetValue(static_cast<int>(i), 1, rows[i].second.c_str());
  }
  ds->GetRasterBand(1)->SetDefaultRAT(&rat);
}

class ExportSession : public TerrainDialogSession {
 protected:
  void TearDown() override {
    ReleaseAllMeters();
    TerrainDialogSession::TearDown();
  }

  std::shared_ptr<host::RasterLayer> RasterLayerNamed(const std::string& name) {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) return host::Query<host::RasterLayer>(layer);
    return nullptr;
  }
  std::shared_ptr<host::FeatureLayer> FeatureLayerNamed(const std::string& name) {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) return host::Query<host::FeatureLayer>(layer);
    return nullptr;
  }
};

}  // namespace quarnel
