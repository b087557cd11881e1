#pragma once
// Key filters for the numeric text boxes of the tool dialogs, called from a
// box's KeyPress handler with the typed key code and the box. A refused key
// is set to 0 and never reaches the box.
//
// "," is refused by every filter: numbers use "." as their only decimal
// separator, and a typed "," must never be read later as a thousands
// separator ("1,5" becoming 15).

#include <cstdint>
#include <optional>
#include <string>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"

namespace quarnel {

enum class NumericBoxKind { Real, RealPositive, IntegerPositive };

// The filter itself on the box's text, caret and selection (its selection
// start and length, in characters). A typed key replaces the selection, so
// the filter judges the text without it: the minus key of a Real box first
// deletes the selection, as typing over it would, then toggles a leading
// "-" and moves caret with it (textChanged then is true); the point passes
// where the text with the selection replaced by it is a number.
void FilterNumericKey(NumericBoxKind kind, int& keyAscii, std::string& text, int32_t& caret, int32_t selection,
                      bool& textChanged);

// Box is any text box with Text(), SetText(), SelStart(), SelLength() and
// SetSelStart() (which clears the selection).
template <class Box>
void FilterNumericKey(NumericBoxKind kind, int& keyAscii, Box& box, const char* procedure) {
  try {
    std::string text = box.Text();
    int32_t caret = static_cast<int32_t>(box.SelStart());
    const auto selection = static_cast<int32_t>(box.SelLength());
    bool changed = false;
    int key = keyAscii;
    FilterNumericKey(kind, key, text, caret, selection, changed);
    if (changed) {
      box.SetText(text);
      box.SetSelStart(caret);
    }
    keyAscii = key;
  } catch (...) {
    HandleProcedureError(true, procedure, kGeneralOperationsModule);
  }
}

// Signed decimal values.
template <class Box>
void CheckNumericReal(int& keyAscii, Box& box) {
  FilterNumericKey(NumericBoxKind::Real, keyAscii, box, "CheckNumericReal");
}
// Unsigned decimal values.
template <class Box>
void CheckNumericRealPositive(int& keyAscii, Box& box) {
  FilterNumericKey(NumericBoxKind::RealPositive, keyAscii, box, "CheckNumericRealPositive");
}
// Unsigned whole numbers; the box itself is not read.
template <class Box>
void CheckNumericIntegerPositive(int& keyAscii, Box& box) {
  FilterNumericKey(NumericBoxKind::IntegerPositive, keyAscii, box, "CheckNumericIntegerPositive");
}

// A box of whole numbers read as a Long, as OK reads it: nothing for an
// empty box, or for a text set or pasted past the key filter that is no
// number ("abc") or lies beyond a Long ("1e10"), which the dialog then
// refuses with its own message rather than a conversion error.
std::optional<int32_t> WholeNumberIn(const std::string& text);

}  // namespace quarnel
