/*
 * Keeps the registered classes in registration order and makes objects from their factories.
 * Register checks and normalises an entry before storing it, and Find, Create and All rely on
 * that. Find and All hand out pointers to entries the registry owns, so they are valid only while
 * it lives.
 */
#include "platform/host/app/ClassRegistry.h"

#include "platform/host/Arrays.h"

namespace host {

const char* ClassKindName(ClassKind kind) {
  switch (kind) {
    case ClassKind::Extension:
      return "Extension";
    case ClassKind::Command:
      return "Command";
    case ClassKind::ToolBarDef:
      return "ToolBarDef";
    case ClassKind::MenuDef:
      return "MenuDef";
    case ClassKind::Other:
      return "Other";
  }
  // Reached only by a value outside the enumeration.
  return "Other";
}

void ClassRegistry::Register(ClassInfo info) {
  if (info.progID.empty() || !info.factory)
    throw Error(err::InvalidArgument, ClassName(), "A class needs a program identifier and a factory");
  if (!info.classID.empty()) {
    if (!IsClassIdentifier(info.classID))
      throw Error(err::InvalidArgument, ClassName(), "'" + info.classID + "' is not a class identifier");
    // Normalised before the loop, because the duplicate check and Find compare class identifiers
    // with plain equality.
    info.classID = NormalizeIdentifier(info.classID);
  }
  for (const auto& known : classes_) {
    if (SameIdentifier(known->progID, info.progID))
      throw Error(err::InvalidArgument, ClassName(), "Class '" + info.progID + "' is already registered");
    // The class identifier is optional, so entries without one must not count as duplicates of
    // each other.
    if (!info.classID.empty() && known->classID == info.classID)
      throw Error(err::InvalidArgument, ClassName(),
                  "Class identifier " + info.classID + " is already registered as '" + known->progID + "'");
  }
  // Each entry has its own allocation, so pointers given out earlier survive when the vector
  // grows.
  classes_.push_back(std::make_unique<ClassInfo>(std::move(info)));
}

const ClassInfo* ClassRegistry::Find(const std::string& idText) const {
  // The form of the text decides which identifier is compared; a text shaped like a class
  // identifier is not tried as a program identifier.
  bool byClassID = IsClassIdentifier(idText);
  std::string key = NormalizeIdentifier(idText);
  for (const auto& known : classes_) {
    if (byClassID ? known->classID == key : SameIdentifier(known->progID, idText)) return known.get();
  }
  return nullptr;
}

std::shared_ptr<os::Object> ClassRegistry::Create(const std::string& idText) const {
  const ClassInfo* info = Find(idText);
  if (!info) throw Error(err::NotFound, ClassName(), "Class '" + idText + "' not found in 'the class registry'");
  auto object = info->factory();
  // Callers can rely on a non-null object, since an empty factory result becomes an error here.
  if (!object) throw Error(err::InvalidArgument, ClassName(), "The factory of '" + info->progID + "' made nothing");
  return object;
}

std::vector<const ClassInfo*> ClassRegistry::All(ClassKind kind) const {
  std::vector<const ClassInfo*> result;
  for (const auto& known : classes_)
    if (known->kind == kind) result.push_back(known.get());
  return result;
}

}  // namespace host
