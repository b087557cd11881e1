#pragma once
// The host's variant: the typed value the variant stream, rows and generic
// element lists carry. Only the kinds the host's own interfaces use exist.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/host/Error.h"

namespace host {

// Numeric codes as stored in streams and documents.
enum class VarType : int32_t { Empty = 0, Null = 1, I2 = 2, I4 = 3, R8 = 5, BSTR = 8, Object = 9, Bool = 11 };

// The kind's short name as the document file writes it ("I4", "BSTR", "BOOL").
std::string VarTypeName(VarType type);

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(int16_t value) : type_(VarType::I2), value_(static_cast<int32_t>(value)) {}
  Variant(int32_t value) : type_(VarType::I4), value_(value) {}
  Variant(double value) : type_(VarType::R8), value_(value) {}
  Variant(bool value) : type_(VarType::Bool), value_(value) {}
  Variant(std::string value) : type_(VarType::BSTR), value_(std::move(value)) {}
  Variant(const char* value) : Variant(std::string(value)) {}
  Variant(std::shared_ptr<os::Object> object) : type_(VarType::Object), value_(std::move(object)) {}
  template <class T, class = std::enable_if_t<std::is_convertible_v<T*, os::Object*> && !std::is_same_v<T, os::Object>>>
  Variant(std::shared_ptr<T> object) : Variant(std::shared_ptr<os::Object>(std::move(object))) {}

  static Variant Null();
  static Variant Empty() { return Variant(); }
  static Variant Nothing() { return Variant(std::shared_ptr<os::Object>()); }

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsObject() const { return type_ == VarType::Object; }  // also for Nothing
  bool IsNumeric() const { return type_ == VarType::I2 || type_ == VarType::I4 || type_ == VarType::R8; }

  // Conversions with the host's rules: Empty reads as 0/""/false, Null is
  // error 94, numbers round half to even (error 6 outside the range), text
  // goes through the fixed number policy (error 13 when not a number).
  int32_t ToInt32() const;  // CLng
  int16_t ToInt16() const;  // CInt
  double ToDouble() const;  // CDbl
  bool ToBool() const;
  std::string ToString() const;  // CStr

  // The object of an Object variant (null for Nothing); other kinds: error 13.
  std::shared_ptr<os::Object> Object() const;
  template <class T>
  std::shared_ptr<T> As() const {
    return Query<T>(Object());
  }

  // Kind and value; numbers of different kinds compare numerically, objects
  // by identity.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

 private:
  VarType type_ = VarType::Empty;
  std::variant<std::monostate, int32_t, double, bool, std::string, std::shared_ptr<os::Object>> value_;
};

}  // namespace host
