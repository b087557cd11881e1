#pragma once
// Loading the system library: dlopen (RTLD_NOW | RTLD_LOCAL), then its one
// registration entry point, called with the host's registry.

#include <memory>
#include <string>

#include "platform/host/app/ClassRegistry.h"

namespace host {

class LoadedLibrary {
 public:
  // A library that cannot be loaded, or lacks the entry point: error 20003
  // naming the path and the loader's reason.
  static std::shared_ptr<LoadedLibrary> Open(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  const std::string& Path() const { return path_; }
  // Calls the entry point; what it throws is passed on.
  void RegisterClasses(ClassRegistry& registry) const { entry_(registry); }

 private:
  LoadedLibrary() = default;
  std::string path_;
  void* handle_ = nullptr;
  RegisterClassesFunction entry_ = nullptr;
};

}  // namespace host
