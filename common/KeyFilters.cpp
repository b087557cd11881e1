/*
 * Decides what a typed key does to a numeric text box: the key code is left alone to pass or set
 * to 0 to be refused. Digits and backspace pass at once, a point is tried out on a copy of the
 * text, and a minus is carried out here by editing text and caret. Caret and selection count
 * characters, so they are turned into byte offsets before the text is cut.
 */
#include "common/KeyFilters.h"

#include <algorithm>

#include "common/Utf8.h"
#include "platform/host/Variant.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

constexpr int kBackspace = 8;
constexpr int kMinus = 45;
constexpr int kPoint = 46;

// The text with `length` characters from `start` on taken out.
std::string WithoutSelection(const std::string& text, int32_t start, int32_t length) {
  if (length <= 0) return text;
  const std::size_t from = utf8::ByteOffset(text, static_cast<std::size_t>(start));
  const std::size_t to = utf8::ByteOffset(text, static_cast<std::size_t>(start) + static_cast<std::size_t>(length));
  return text.substr(0, from) + text.substr(to);
}

// The decimal point passes only when the text it would make is a number.
bool PointKeepsNumber(const std::string& text, int32_t caret) {
  const std::size_t at = utf8::ByteOffset(text, static_cast<std::size_t>(caret));
  // With "12" and the caret after the 1 this tries "1.2".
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

void FilterNumericKey(NumericBoxKind kind, int& keyAscii, std::string& text, int32_t& caret, int32_t selection,
                      bool& textChanged) {
  textChanged = false;
  const int key = keyAscii;
  if (key == kBackspace || (key >= '0' && key <= '9')) return;
  // Negative positions would turn into huge offsets when cast to size_t.
  caret = std::max(caret, int32_t{0});
  selection = std::max(selection, int32_t{0});
  if (kind != NumericBoxKind::IntegerPositive && key == kPoint) {
    if (!PointKeepsNumber(WithoutSelection(text, caret, selection), caret)) keyAscii = 0;
    return;
  }
  // The minus is refused too, since the box would otherwise insert it a second time.
  keyAscii = 0;
  if (kind == NumericBoxKind::Real && key == kMinus) {
    // "0" selected and "-5" typed is -5, not -50; "-50" selected and "-3"
    // typed is -3, not 350.
    text = WithoutSelection(text, caret, selection);
    ToggleSign(text, caret);
    textChanged = true;
  }
}

std::optional<int32_t> WholeNumberIn(const std::string& text) {
  if (text.empty()) return std::nullopt;
  try {
    return host::Variant(text).ToInt32();
  } catch (const os::Error& e) {
    // Only these two mean unusable input; other errors go on to the caller.
    if (e.number == os::err::TypeMismatch || e.number == os::err::Overflow) return std::nullopt;
    throw;
  }
}

}  // namespace quarnel
