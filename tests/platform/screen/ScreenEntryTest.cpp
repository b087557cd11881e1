// The screen layer as the host program opens it, with dlopen from beside the
// host's library: the entry answers for a display as the driver does, and
// the driver it makes puts a form on screen and tells the observer of each
// show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/ScreenModule.h"
#include "platform/forms/Driver.h"
#include "platform/screen/ScreenDriver.h"
#include "platform/screen/ScreenEntry.h"
#include "tests/platform/screen/ScreenTestForms.h"

namespace {

TEST(ScreenEntry, TheHostOpensTheLayerAndItsDriverShowsForms) {
  std::string why;
  const screen::ScreenEntry* entry = app::OpenScreen(&why);
  ASSERT_NE(entry, nullptr) << why;
  EXPECT_EQ(app::OpenScreen(nullptr), entry);  // opened once
  std::string entryWhy, driverWhy;
  EXPECT_EQ(entry->displayAvailable(&entryWhy), screen::ScreenDriver::DisplayAvailable(&driverWhy));
  EXPECT_EQ(entryWhy, driverWhy);

  std::vector<std::string> shows;
  auto driver = entry->makeDriver(
      [&](forms::Form& form, bool modal) { shows.push_back(form.Name() + (modal ? " modal" : " modeless")); });
  auto* onScreen = dynamic_cast<screen::ScreenDriver*>(driver.get());
  ASSERT_NE(onScreen, nullptr);
  forms::SetDriver(driver);
  auto form = forms::MakeForm<screentest::frmKinds>();
  form->Show();
  QWidget* window = onScreen->WindowOf(*form);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  forms::Unload(*form);
  forms::SetDriver(nullptr);
  EXPECT_EQ(shows, std::vector<std::string>{"frmKinds modeless"});
}

}  // namespace
