#pragma once
// Generic element lists the host hands out and takes: variant, string, long,
// double and object arrays, 0-based, shared by every holder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/Variant.h"

namespace host {

// Indexes outside 0..Count-1 (Insert: 0..Count) are error 9.
template <class T>
class ArrayOf : public os::Object {
 public:
  using value_type = T;

  void Add(T value) { items_.push_back(std::move(value)); }
  // Room for `count` elements, so that adding them moves none.
  void Reserve(int32_t count) { items_.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const T& Element(int32_t index) const { return items_[Checked(index, Count())]; }
  void SetElement(int32_t index, T value) { items_[Checked(index, Count())] = std::move(value); }
  void Insert(int32_t index, T value) { items_.insert(items_.begin() + Checked(index, Count() + 1), std::move(value)); }
  void Remove(int32_t index) { items_.erase(items_.begin() + Checked(index, Count())); }
  void RemoveAll() { items_.clear(); }

  const std::vector<T>& Elements() const { return items_; }

 protected:
  ArrayOf() = default;
  explicit ArrayOf(std::vector<T> items) : items_(std::move(items)) {}

 private:
  size_t Checked(int32_t index, int32_t limit) const {
    if (index < 0 || index >= limit) throw Error(err::SubscriptOutOfRange, ClassName());
    return static_cast<size_t>(index);
  }
  std::vector<T> items_;
};

class VariantArray : public ArrayOf<Variant> {
 public:
  VariantArray() = default;
  explicit VariantArray(std::vector<Variant> items) : ArrayOf(std::move(items)) {}
  static std::shared_ptr<VariantArray> Create() { return std::make_shared<VariantArray>(); }
  std::string ClassName() const override { return "VariantArray"; }
  // A new array holding the same elements (objects shared, not copied).
  std::shared_ptr<VariantArray> CopyShallow() const { return std::make_shared<VariantArray>(Elements()); }
};

class StringArray : public ArrayOf<std::string> {
 public:
  StringArray() = default;
  explicit StringArray(std::vector<std::string> items) : ArrayOf(std::move(items)) {}
  static std::shared_ptr<StringArray> Create() { return std::make_shared<StringArray>(); }
  std::string ClassName() const override { return "StringArray"; }
  std::shared_ptr<StringArray> CopyShallow() const { return std::make_shared<StringArray>(Elements()); }
};

class LongArray : public ArrayOf<int32_t> {
 public:
  LongArray() = default;
  explicit LongArray(std::vector<int32_t> items) : ArrayOf(std::move(items)) {}
  static std::shared_ptr<LongArray> Create() { return std::make_shared<LongArray>(); }
  std::string ClassName() const override { return "LongArray"; }
  std::shared_ptr<LongArray> CopyShallow() const { return std::make_shared<LongArray>(Elements()); }
};

class DoubleArray : public ArrayOf<double> {
 public:
  DoubleArray() = default;
  explicit DoubleArray(std::vector<double> items) : ArrayOf(std::move(items)) {}
  static std::shared_ptr<DoubleArray> Create() { return std::make_shared<DoubleArray>(); }
  std::string ClassName() const override { return "DoubleArray"; }
  std::shared_ptr<DoubleArray> CopyShallow() const { return std::make_shared<DoubleArray>(Elements()); }
};

class ObjectArray : public ArrayOf<std::shared_ptr<os::Object>> {
 public:
  ObjectArray() = default;
  explicit ObjectArray(std::vector<std::shared_ptr<os::Object>> items) : ArrayOf(std::move(items)) {}
  static std::shared_ptr<ObjectArray> Create() { return std::make_shared<ObjectArray>(); }
  std::string ClassName() const override { return "ObjectArray"; }
  std::shared_ptr<ObjectArray> CopyShallow() const { return std::make_shared<ObjectArray>(Elements()); }
};

// A program identifier ("Quarnel.clsExtension") or a class identifier in
// braces ("{3B0389E3-...}"); class identifiers compare case-insensitively.
class IdentifierObject : public os::Object {
 public:
  IdentifierObject() = default;
  explicit IdentifierObject(std::string value) : Value(std::move(value)) {}
  std::string ClassName() const override { return "IdentifierObject"; }
  void SetValue(std::string value) { Value = std::move(value); }

  std::string Value;
};

// True when the two identifier texts name the same class: program
// identifiers compare exactly (ASCII case-insensitive), class identifiers
// with or without braces, hex digits case-insensitive.
bool SameIdentifier(const std::string& a, const std::string& b);
// "{HEX-...}" upper case when the text is a class identifier (with or without
// braces); otherwise the text unchanged.
std::string NormalizeIdentifier(const std::string& text);
bool IsClassIdentifier(const std::string& text);

}  // namespace host
