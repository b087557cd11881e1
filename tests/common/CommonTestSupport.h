#pragma once
// A test driver installed for the length of a test, so that notices and
// error reports are answered and recorded instead of failing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"

namespace quarnel::testing {

class WithDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<forms::TestDriver>();
    forms::SetDriver(driver);
  }
  void TearDown() override {
    EXPECT_EQ(driver->PendingCount(), 0u) << "answers queued but never asked for";
    forms::SetDriver(nullptr);
  }
  // Titles of the message boxes shown so far.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const auto& box : driver->MessageBoxes()) titles.push_back(box.title);
    return titles;
  }
  std::shared_ptr<forms::TestDriver> driver;
};

}  // namespace quarnel::testing
