#pragma once
// The common polymorphic root of every platform object. Objects are held by
// std::shared_ptr; "release" is dropping the pointer, "nothing" is a null one.

#include <string>

namespace os {

class Object {
 public:
  virtual ~Object() = default;
  virtual std::string ClassName() const { return "Object"; }
};

}  // namespace os
