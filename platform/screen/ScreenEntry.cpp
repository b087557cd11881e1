/*
 * Gathers the display check, the driver factory and the desktop runner in one constant table, so
 * the host has a single symbol to look up and reaches the rest through function pointers.
 */
#include "platform/screen/ScreenEntry.h"

#include "platform/screen/Desktop.h"
#include "platform/screen/ScreenDriver.h"

namespace screen {
namespace {

std::shared_ptr<forms::Driver> MakeDriver(std::function<void(forms::Form&, bool)> showObserver) {
  auto driver = std::make_shared<ScreenDriver>();
  // An empty observer is not passed on, so the driver stays as it was constructed.
  if (showObserver) driver->SetShowObserver(std::move(showObserver));
  return driver;
}

const ScreenEntry kEntry{&ScreenDriver::DisplayAvailable, &MakeDriver, &RunDesktop};

}  // namespace
}  // namespace screen

// C linkage keeps the symbol's name unmangled, so it matches the text in kScreenEntrySymbol.
extern "C" const screen::ScreenEntry* quarnel_screen_entry() { return &screen::kEntry; }
