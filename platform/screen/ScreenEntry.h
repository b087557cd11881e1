#pragma once
// The screen layer as the host program opens it: with dlopen, only for a run
// that shows windows, so a scripted or headless run does not load Qt and its
// libraries (about a sixth of a process start). No Qt type appears here.

#include <functional>
#include <memory>
#include <string>

namespace forms {
class Driver;
class Form;
}  // namespace forms

namespace host {
class Application;
}

namespace screen {

struct ScreenEntry {
  // ScreenDriver::DisplayAvailable.
  bool (*displayAvailable)(std::string* why);
  // A screen driver; `showObserver` (may be empty) is called at each show.
  std::shared_ptr<forms::Driver> (*makeDriver)(std::function<void(forms::Form&, bool modal)> showObserver);
  // RunDesktop.
  void (*runDesktop)(std::shared_ptr<host::Application> application, const std::string& documentPath);
};

// The name of the library's exported `const ScreenEntry* ()`.
inline constexpr const char* kScreenEntrySymbol = "quarnel_screen_entry";

}  // namespace screen
