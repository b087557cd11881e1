/*
 * Loads the screen layer at most once per process and hands out its entry. The first call's
 * result, entry or failure text, stays in function statics, so later calls never retry.
 */
#include "app/ScreenModule.h"

#include <dlfcn.h>

#include <filesystem>

#include "app/HostCommands.h"
#include "platform/screen/ScreenEntry.h"

namespace app {

const screen::ScreenEntry* OpenScreen(std::string* why) {
  static const screen::ScreenEntry* entry = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string path =
        (std::filesystem::path(DefaultLibraryPath()).parent_path() / "libquarnel_screen.so").string();
    // Stays open until the process ends: Qt's objects live as long.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using EntryFunction = const screen::ScreenEntry* (*)();
    void* symbol = library ? dlsym(library, screen::kScreenEntrySymbol) : nullptr;
    if (symbol) {
      entry = reinterpret_cast<EntryFunction>(symbol)();
    } else {
      // dlerror tells of the latest failed dl call, here dlopen or dlsym, and must be read before
      // another one replaces it.
      const char* reason = dlerror();
      failure = "the screen layer '" + path + "' cannot be opened (" + (reason ? reason : "no entry") + ")";
    }
  }
  if (!entry && why) *why = failure;
  return entry;
}

}  // namespace app
