#pragma once
// A map document made from a few small rasters (and polygon layers), opened
// by the host application under the test driver, for the tools' dialogs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {

class TerrainDialogSession : public ::testing::Test {
 protected:
  // Makes map.json from the files already written into dir_ (rasters, then
  // feature classes) and starts the host on it.
  void OpenMap(const std::vector<std::string>& rasters, const std::vector<std::string>& features = {}) {
    std::string made = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + dir_ / "map.json";
    for (const auto& raster : rasters) made += " --raster " + dir_ / raster;
    for (const auto& feature : features) made += " --features " + dir_ / feature;
    made += " > /dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    StartHost(dir_ / "map.json");
  }
  // Starts the host on a map document already written.
  void StartHost(const std::string& document) {
    forms::SetDriver(driver_);
    RegisterLibraryClasses(*registry_);
    application_->Start(registry_, document);
    extension_ = host::Query<clsExtension>(application_->FindExtension("Quarnel.clsExtension"));
    context_ = ToolContext{application_, application_->Document(), extension_};
  }
  void TearDown() override {
    if (application_->Started()) application_->Shutdown();
    SetErrorDialogRegistry(nullptr);
    forms::SetDriver(nullptr);
  }

  // The error reports shown while the host runs (they go to the host's
  // error-report dialog, not to the driver).
  const std::vector<std::string>& ErrorReports() const { return application_->ErrorDialog()->Shown(); }

  // Shows a fresh dialog filled from the context; `act` plays the user.
  template <class Dialog>
  void ShowDialog(const char* formName, const std::function<void(Dialog&, forms::Actions&)>& act) {
    auto dialog = forms::MakeForm<Dialog>();
    dialog->ArcApplication(context_);
    driver_->OnModal(formName, [&](forms::Form& f, forms::Actions& a) { act(static_cast<Dialog&>(f), a); });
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
