#include "platform/host/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/host/NumberPolicy.h"

namespace host {

namespace {

const char* kVariantClass = "Variant";

[[noreturn]] void Fail(int32_t number) { throw Error(number, kVariantClass); }

double TextToDouble(const std::string& text) {
  auto parsed = number_policy::ParseNumber(text);
  if (!parsed) Fail(err::TypeMismatch);
  return *parsed;
}

// Folds only A to Z, so the locale plays no part. Both texts must end together: "tru" and "truex"
// both differ from "true".
bool AsciiEqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// NaN is tested first because it compares false with both bounds and would reach the cast. The
// bounds apply after rounding: for int16, 32767.4 becomes 32767 and passes, while 32767.5 becomes
// 32768 and overflows.
int64_t RoundedInRange(double value, double low, double high) {
  if (std::isnan(value)) Fail(err::Overflow);
  double rounded = number_policy::RoundHalfEven(value);
  if (rounded < low || rounded > high) Fail(err::Overflow);
  return static_cast<int64_t>(rounded);
}

}  // namespace

std::string VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "EMPTY";
    case VarType::Null:
      return "NULL";
    case VarType::I2:
      return "I2";
    case VarType::I4:
      return "I4";
    case VarType::R8:
      return "R8";
    case VarType::BSTR:
      return "BSTR";
    case VarType::Object:
      return "OBJECT";
    case VarType::Bool:
      return "BOOL";
  }
  return "?";
}

Variant Variant::Null() {
  Variant v;
  // The stored value stays the same monostate as in Empty; only the tag tells the two apart.
  v.type_ = VarType::Null;
  return v;
}

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty:
      return 0.0;
    case VarType::Null:
      Fail(err::InvalidUseOfNull);
    case VarType::Bool:
      // True counts as -1, so ToInt32 and ToInt16 give -1 for it too.
      return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::I2:
    case VarType::I4:
      return std::get<int32_t>(value_);
    case VarType::R8:
      return std::get<double>(value_);
    case VarType::BSTR:
      return TextToDouble(std::get<std::string>(value_));
    case VarType::Object:
      Fail(err::TypeMismatch);
  }
  Fail(err::TypeMismatch);
}

int32_t Variant::ToInt32() const {
  switch (type_) {
    case VarType::I2:
    case VarType::I4:
      return std::get<int32_t>(value_);
    default:
      break;
  }
  return static_cast<int32_t>(RoundedInRange(ToDouble(), -2147483648.0, 2147483647.0));
}

int16_t Variant::ToInt16() const {
  // An I2 was built from an int16_t, so narrowing loses nothing. An I4 takes the checked path:
  // 40000 is an overflow.
  if (type_ == VarType::I2) return static_cast<int16_t>(std::get<int32_t>(value_));
  return static_cast<int16_t>(RoundedInRange(ToDouble(), -32768.0, 32767.0));
}

bool Variant::ToBool() const {
  switch (type_) {
    case VarType::Empty:
      return false;
    case VarType::Null:
      Fail(err::InvalidUseOfNull);
    case VarType::Bool:
      return std::get<bool>(value_);
    case VarType::I2:
    case VarType::I4:
      return std::get<int32_t>(value_) != 0;
    case VarType::R8:
      return std::get<double>(value_) != 0.0;
    case VarType::BSTR: {
      const auto& text = std::get<std::string>(value_);
      if (AsciiEqualNoCase(text, "true")) return true;
      if (AsciiEqualNoCase(text, "false")) return false;
      return TextToDouble(text) != 0.0;
    }
    case VarType::Object:
      Fail(err::TypeMismatch);
  }
  Fail(err::TypeMismatch);
}

std::string Variant::ToString() const {
  switch (type_) {
    case VarType::Empty:
      return "";
    case VarType::Null:
      Fail(err::InvalidUseOfNull);
    case VarType::Bool:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::I2:
    case VarType::I4:
      return std::to_string(std::get<int32_t>(value_));
    case VarType::R8:
      return number_policy::FormatGeneral(std::get<double>(value_));
    case VarType::BSTR:
      return std::get<std::string>(value_);
    case VarType::Object:
      Fail(err::TypeMismatch);
  }
  Fail(err::TypeMismatch);
}

std::shared_ptr<os::Object> Variant::Object() const {
  if (type_ != VarType::Object) Fail(err::TypeMismatch);
  return std::get<std::shared_ptr<os::Object>>(value_);
}

bool Variant::operator==(const Variant& other) const {
  // int32 fits a double exactly, so I2 5 equals R8 5.0. Bool is not numeric here: True differs
  // from I4 -1. Two Nulls are equal.
  if (IsNumeric() && other.IsNumeric()) return ToDouble() == other.ToDouble();
  if (type_ != other.type_) return false;
  return value_ == other.value_;
}

}  // namespace host
