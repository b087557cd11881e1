/*
 * SetUp installs the driver, registers the classes, starts the application and only then looks up
 * the extension. It also replaces the shell opener with one that appends each target to opened, so
 * tests can check links and documents without launching anything. TearDown clears the opener
 * before shutdown and the driver last.
 */
#pragma once
// A started host with the library's classes and a test driver, for the
// shared dialogs' tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/os/ShellOpen.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"

namespace quarnel {

class UiFixture : public testing::Test {
 protected:
  void SetUp() override {
    forms::SetDriver(driver);
    auto registry = std::make_shared<host::ClassRegistry>();
    RegisterLibraryClasses(*registry);
    application->Start(registry);
    extension = FindQuarnelExtension(application);
    os::SetShellOpener([this](const std::string& target, const std::string& folder) {
      opened.push_back(target);
      (void)folder;
      // Reports success, so callers take the target as opened.
      return true;
    });
  }

  void TearDown() override {
    os::SetShellOpener(nullptr);
    application->Shutdown();
    forms::SetDriver(nullptr);
  }

  std::shared_ptr<forms::TestDriver> driver = std::make_shared<forms::TestDriver>();
  std::shared_ptr<host::Application> application = std::make_shared<host::Application>();
  std::shared_ptr<clsExtension> extension;
  std::vector<std::string> opened;  // what went to the shell
};

}  // namespace quarnel
