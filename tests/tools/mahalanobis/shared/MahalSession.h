#pragma once
// A host session on a map made from small rasters and shapefiles, for the
// statistics tool's procedures and dialogs: the test driver, the extension,
// a started two-bar meter when asked, and writers for category rasters with
// attribute tables.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Clock.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/mahalanobis/shared/MahalProgress.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace quarnel {

// One row of a category raster's attribute table.
struct CategoryRow {
  int value = 0;
  std::string name;   // the text column "Name"; empty writes nothing
  double weight = 0;  // the real column "Weight"
};

// An Int32 GeoTIFF with a raster attribute table of columns "Value",
// "Name" and "Weight" (stored beside it, as GDAL does for GeoTIFF).
inline void WriteCategoryRaster(const std::string& path, const fixtures::RasterSpec& spec,
                                const std::vector<int32_t>& cells, const std::vector<CategoryRow>& rows) {
  fixtures::WriteIntTiff(path, spec, cells);
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_Update));
  ASSERT_NE(ds, nullptr);
  GDALDefaultRasterAttributeTable rat;
  rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat.CreateColumn("Name", GFT_String, GFU_Name);
  rat.CreateColumn("Weight", GFT_Real, GFU_Generic);
  rat.SetRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    rat.SetValue(static_cast<int>(i), 0, rows[i].value);
    rat.SetValue(static_cast<int>(i), 1, rows[i].name.c_str());
    rat.SetValue(static_cast<int>(i), 2, rows[i].weight);
  }
  ds->GetRasterBand(1)->SetDefaultRAT(&rat);
  GDALClose(ds);
}

class MahalSession : public ::testing::Test {
 protected:
  // Makes map.json from layer arguments of `quarnel-host new` ("--raster",
  // path, "--features", path, ...) and starts the host on it.
  void OpenMap(const std::vector<std::string>& arguments) {
    std::string made = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new --force " + dir_ / "map.json";
    for (const auto& argument : arguments) made += " '" + argument + "'";
    made += " > /dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    forms::SetDriver(driver_);
    driver_->Clock()->Set(os::DateTime{2024, 5, 1, 9, 0, 0});
    RegisterLibraryClasses(*registry_);
    application_->Start(registry_, dir_ / "map.json");
    extension_ = host::Query<clsExtension>(application_->FindExtension("Quarnel.clsExtension"));
    context_ = ToolContext{application_, application_->Document(), extension_, 1};
  }
  void TearDown() override {
    meter_.reset();
    if (application_->Started()) application_->Shutdown();
    SetErrorDialogRegistry(nullptr);
    forms::SetDriver(nullptr);
  }

  std::shared_ptr<host::Layer> LayerNamed(const std::string& name) const {
    for (const auto& layer : application_->Document()->FocusMap()->Layers(true))
      if (layer->Name() == name) return layer;
    ADD_FAILURE() << "no layer " << name;
    return nullptr;
  }
  template <class Layer>
  std::shared_ptr<Layer> Named(const std::string& name) const {
    return host::Query<Layer>(LayerNamed(name));
  }
  // The standalone table of the focus map with that name.
  std::shared_ptr<host::StandaloneTable> Table(const std::string& name) const {
    const auto map = application_->Document()->FocusMap();
    for (int32_t i = 0; i < map->StandaloneTableCount(); ++i)
      if (map->StandaloneTable(i)->Name() == name) return map->StandaloneTable(i);
    ADD_FAILURE() << "no table " << name;
    return nullptr;
  }

  // A two-bar meter started as the computations start it, in the
  // extension's ProgressMeterForm.
  frmKelProgressMeter& StartMeter(int32_t steps) {
    meter_ = forms::MakeForm<frmKelProgressMeter>();
    meter_->SetSetExpanded(true);
    meter_->SetSetAutoClose(false);
    meter_->SetShouldContinue(true);
    meter_->SetProgBeginTime(os::Now());
    meter_->SetProgRecCount(steps);
    meter_->lblCurrentTime.SetCaption("9:00:00 AM");
    meter_->Frame()->SetVisible(true);
    meter_->cmdStop.SetVisible(true);
    extension_->SetProgressMeterForm(meter_);
    return *meter_;
  }

  MahalProgress NewProgress() const {
    MahalProgress progress;
    progress.StatusBar = application_->StatusBar();
    progress.ProgressBar = application_->StatusBar()->ProgressBar();
    progress.JobStart = os::Now();
    return progress;
  }

  const std::vector<std::string>& ErrorReports() const { return application_->ErrorDialog()->Shown(); }

  fixtures::TempDir dir_;
  std::shared_ptr<forms::TestDriver> driver_ = std::make_shared<forms::TestDriver>();
  std::shared_ptr<host::ClassRegistry> registry_ = std::make_shared<host::ClassRegistry>();
  std::shared_ptr<host::Application> application_ = std::make_shared<host::Application>();
  std::shared_ptr<clsExtension> extension_;
  std::shared_ptr<frmKelProgressMeter> meter_;
  ToolContext context_;
};

}  // namespace quarnel
