/*
 * Keeps typed values in a list that grows at its end, while a separate cursor hands them back; a
 * refused write or read throws before either changes.
 */
#include "platform/host/app/VariantStream.h"

namespace host {

bool VariantStream::IsStorable(VarType type) {
  switch (type) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::I2:
    case VarType::I4:
    case VarType::R8:
    case VarType::BSTR:
    case VarType::Bool:
      return true;
    case VarType::Object:
      return false;
  }
  // Kinds the switch does not list are refused too.
  return false;
}

void VariantStream::Write(const Variant& value) {
  if (!IsStorable(value.Type()))
    throw Error(err::VariantStream, ClassName(), "Cannot store this value type in a stream");
  values_.push_back(value);
}

Variant VariantStream::Read() {
  if (position_ >= values_.size()) throw Error(err::VariantStream, ClassName(), "Read past the end of the stream");
  return values_[position_++];
}

}  // namespace host
