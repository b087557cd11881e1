#pragma once
// Host errors and interface queries. A host error's source is
// "Quarnel.Platform." followed by the class that raised it.

#include <memory>
#include <string>

#include "platform/os/Error.h"
#include "platform/os/Object.h"

namespace host {

using Object = os::Object;

class Error : public os::Error {
 public:
  Error(int32_t number, const std::string& className, std::string description)
      : os::Error(number, "Quarnel.Platform." + className, std::move(description)) {}
  // An error with the standard description of its number.
  Error(int32_t number, const std::string& className)
      : Error(number, className, os::StandardDescription(number)) {}
};

namespace err = os::err;

// Querying an object for another interface: a null object is error 91, an
// object that does not implement the interface is error 430.
template <class T>
std::shared_ptr<T> Query(const std::shared_ptr<os::Object>& object) {
  if (!object) throw Error(err::ObjectNotSet, "Query");
  auto result = std::dynamic_pointer_cast<T>(object);
  if (!result) throw Error(err::InterfaceNotSupported, object->ClassName());
  return result;
}

// The same query for kind tests ("is this a raster layer"): null on failure.
template <class T>
std::shared_ptr<T> TryQuery(const std::shared_ptr<os::Object>& object) {
  return std::dynamic_pointer_cast<T>(object);
}

}  // namespace host
