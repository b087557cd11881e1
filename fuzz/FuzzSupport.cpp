/*
 * Keeps fuzz runs from waiting on a dialog and turns a failed check into an abort.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/forms/MessageBox.h"

namespace quarnel::fuzz {

int SilentDriver::AnswerMessageBox(const forms::MessageBoxRequest&) { return forms::vbOK; }

SilentDriver& InstallSilentDriver() {
  // The static initializer runs once, so later calls return the same driver without setting it
  // again.
  static std::shared_ptr<SilentDriver> driver = [] {
    auto d = std::make_shared<SilentDriver>();
    forms::SetDriver(d);
    return d;
  }();
  return *driver;
}

void Fault(const std::string& what) {
  std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
  std::abort();
}

}  // namespace quarnel::fuzz
