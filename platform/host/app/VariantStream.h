#pragma once
// The stream an extension's settings travel in with the map document: typed
// values read back in the order written, kind preserved. Reading past the end
// or storing a kind a document cannot hold is error 20050.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/Variant.h"

namespace host {

class VariantStream : public os::Object {
 public:
  VariantStream() = default;
  explicit VariantStream(std::vector<Variant> values) : values_(std::move(values)) {}
  std::string ClassName() const override { return "VariantStream"; }

  // Only Empty, Null, I2, I4, R8, BSTR and Bool are storable.
  void Write(const Variant& value);
  Variant Read();

  int32_t Count() const { return static_cast<int32_t>(values_.size()); }
  int32_t Position() const { return static_cast<int32_t>(position_); }
  const std::vector<Variant>& Values() const { return values_; }

  static bool IsStorable(VarType type);

 private:
  std::vector<Variant> values_;
  size_t position_ = 0;
};

}  // namespace host
