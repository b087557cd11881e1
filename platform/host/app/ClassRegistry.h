#pragma once
// The class registry: the library registers each of its classes (program
// identifier, class identifier, kind, factory) through one exported entry
// point; the host creates extensions, toolbars, menus and commands from it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"

namespace host {

enum class ClassKind { Extension, Command, ToolBarDef, MenuDef, Other };

struct ClassInfo {
  std::string progID;   // "Quarnel.cmdTPI"
  std::string classID;  // "{9AE89C37-...}", braces optional when registering
  ClassKind kind = ClassKind::Other;
  std::function<std::shared_ptr<os::Object>()> factory;
};

class ClassRegistry : public os::Object {
 public:
  std::string ClassName() const override { return "ClassRegistry"; }

  // A duplicate program or class identifier, an empty program identifier or a
  // missing factory: error 5. The class identifier is kept braced, upper case.
  void Register(ClassInfo info);
  // A new object of the class named by program identifier or braced class
  // identifier; unknown: error 20001.
  std::shared_ptr<os::Object> Create(const std::string& idText) const;
  // The class, or null when unknown.
  const ClassInfo* Find(const std::string& idText) const;
  // The classes of one kind in registration order.
  std::vector<const ClassInfo*> All(ClassKind kind) const;
  size_t Size() const { return classes_.size(); }

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
};

const char* ClassKindName(ClassKind kind);

// The library's entry point, looked up by name after dlopen.
using RegisterClassesFunction = void (*)(ClassRegistry&);
inline constexpr const char* kRegisterClassesSymbol = "QuarnelRegisterClasses";

}  // namespace host

extern "C" void QuarnelRegisterClasses(host::ClassRegistry& registry);
