#pragma once
// A map document with one small DEM, opened by the host application under
// the test driver, for the 3-class dialogs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/Application.h"
#include "platform/host/ClassRegistry.h"
#include "shell/ClassRegistration.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/slope_position/frmSlope3.h"

namespace quarnel {

class Slope3DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 6;
    spec.height = 5;
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(30, 100.0f));
    const std::string made = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + dir_ / "map.json" +
                             " --raster " + dir_ / "dem.tif" + " > /dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    forms::SetDriver(driver_);
    RegisterLibraryClasses(*registry_);
    application_->Start(registry_, dir_ / "map.json");
    extension_ = host::Query<clsExtension>(application_->FindExtension("Quarnel.clsExtension"));
    context_ = ToolContext{application_, application_->Document(), extension_};
  }
  void TearDown() override {
    application_->Shutdown();
    SetErrorDialogRegistry(nullptr);
    forms::SetDriver(nullptr);
  }

  // Shows a fresh 3-class dialog; `act` plays the user.
  void Show(const std::function<void(frmSlope3&, forms::Actions&)>& act) {
    auto dialog = forms::MakeForm<frmSlope3>();
    dialog->ArcApplication(context_);
    driver_->OnModal("frmSlope3", [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmSlope3&>(f), a); });
    dialog->Show(1);
  }

  fixtures::TempDir dir_;
  std::shared_ptr<forms::TestDriver> driver_ = std::make_shared<forms::TestDriver>();
  std::shared_ptr<host::ClassRegistry> registry_ = std::make_shared<host::ClassRegistry>();
  std::shared_ptr<host::Application> application_ = std::make_shared<host::Application>();
  std::shared_ptr<clsExtension> extension_;
  ToolContext context_;
};

}  // namespace quarnel
