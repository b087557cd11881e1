// The dialog-script reader on arbitrary bytes; a script it accepts is then
// played against a dialog with a control of every kind, so that each action's
// values (indexes, texts, key codes, sizes) are read as a run reads them.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/os/Clock.h"
#include "tests/platform/forms/TestForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<forms::ScriptDriver> driver;
  try {
    driver = forms::ScriptDriver::FromText(text);
  } catch (const forms::DriverError&) {
    return 0;
  }
  // A script on the real clock may wait up to a minute per action: it is
  // read, not played.
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_object() && root.value("clock", std::string("fake")) == "real") {
    driver.reset();
    os::SetClock(nullptr);
    return 0;
  }
  forms::SetDriver(driver);
  try {
    formstest::frmEvents form;
    form.Show(forms::vbModal);
  } catch (const forms::DriverError&) {
  }
  forms::ScriptDriver::CloseOpenForms();
  forms::SetDriver(nullptr);
  driver.reset();
  os::SetClock(nullptr);
  return 0;
}
