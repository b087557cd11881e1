#include "platform/host/app/LibraryLoader.h"

#include <dlfcn.h>

namespace host {

std::shared_ptr<LoadedLibrary> LoadedLibrary::Open(const std::string& path) {
  std::shared_ptr<LoadedLibrary> library(new LoadedLibrary());
  library->path_ = path;
  library->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library->handle_) {
    const char* reason = dlerror();
    throw Error(err::CannotOpen, "LoadedLibrary",
                "Cannot open '" + path + "' as a library: " + (reason ? reason : "unknown reason"));
  }
  void* symbol = dlsym(library->handle_, kRegisterClassesSymbol);
  if (!symbol)
    throw Error(err::CannotOpen, "LoadedLibrary",
                "Cannot open '" + path + "' as a library: it does not export " + kRegisterClassesSymbol);
  library->entry_ = reinterpret_cast<RegisterClassesFunction>(symbol);
  return library;
}

// The library stays mapped until the process ends: objects it made (and
// their code) may still be referenced by the host's caches.
LoadedLibrary::~LoadedLibrary() = default;

}  // namespace host
