#include "common/KeyFilters.h"

#include "common/Utf8.h"
#include "platform/host/Variant.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

constexpr int kBackspace = 8;
constexpr int kMinus = 45;
constexpr int kPoint = 46;

// The decimal point passes only when the text it would make is a number.
bool PointKeepsNumber(const std::string& text, int32_t caret) {
  const std::size_t at = utf8::ByteOffset(text, caret > 0 ? static_cast<std::size_t>(caret) : 0);
  const std::string candidate = text.substr(0, at) + "." + text.substr(at);
  return os::IsNumeric(candidate);
}

void ToggleSign(std::string& text, int32_t& caret) {
  if (!text.empty() && text[0] == '-') {
    text.erase(0, 1);
    if (caret > 0) --caret;
  } else {
    text.insert(text.begin(), '-');
    ++caret;
  }
}

}  // namespace

void FilterNumericKey(NumericBoxKind kind, int& keyAscii, std::string& text, int32_t& caret, bool& textChanged) {
  textChanged = false;
  const int key = keyAscii;
  if (key == kBackspace || (key >= '0' && key <= '9')) return;
  if (kind != NumericBoxKind::IntegerPositive && key == kPoint) {
    if (!PointKeepsNumber(text, caret)) keyAscii = 0;
    return;
  }
  keyAscii = 0;
  if (kind == NumericBoxKind::Real && key == kMinus) {
    ToggleSign(text, caret);
    textChanged = true;
  }
}

std::optional<int32_t> WholeNumberIn(const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    return host::Variant(text).ToInt32();
  } catch (const os::Error& e) {
    if (e.number == os::err::TypeMismatch || e.number == os::err::Overflow) return std::nullopt;
    throw;
  }
}

}  // namespace quarnel
