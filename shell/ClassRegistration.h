#pragma once
// The library's registered classes. shell/ holds the fixed table of the 21
// classes (program identifier "Quarnel." + class name, class identifier,
// kind); each tool folder contributes the factory of its own classes with a
// static registrar in one of its .cpp files, so no central file changes when
// a tool lands:
//
//   namespace {
//   const quarnel::ClassRegistrar registrar("cmdTPI", [] { return std::make_shared<cmdTPI>(); });
//   }
//
// QuarnelRegisterClasses registers, in table order, every class that has a
// factory; a command whose tool is not built yet is simply not registered
// (the host skips it in the menus).

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/host/app/ClassRegistry.h"

namespace quarnel {

using ClassFactory = std::function<std::shared_ptr<os::Object>()>;

struct LibraryClass {
  const char* className;
  const char* classID;
  host::ClassKind kind;
};

// The 21 classes in registration order.
std::span<const LibraryClass> LibraryClasses();

// Contributes the factory of one of the library's classes. The name must be
// one of LibraryClasses(), given once.
class ClassRegistrar {
 public:
  ClassRegistrar(std::string className, ClassFactory factory);
};

// "Quarnel." + class name.
std::string ProgIDOf(const std::string& className);

// Registers the library's classes with a registry (what the exported entry
// point does). An unknown or repeated contribution: error 5.
void RegisterLibraryClasses(host::ClassRegistry& registry);

}  // namespace quarnel
