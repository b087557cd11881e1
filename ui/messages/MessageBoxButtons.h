#pragma once
// The four button layouts the library's message boxes share: which buttons
// show, the caption of the first one and where each stands.

#include <cstdint>
#include <optional>

namespace forms {
class CommandButton;
}

namespace quarnel {

// The lefts (twips) of Yes, No and Cancel in one layout; an empty left keeps
// the button where it stands.
struct ButtonLefts {
  std::optional<int32_t> yes;
  std::optional<int32_t> no;
  std::optional<int32_t> cancel;
};

// Where one box puts its buttons in each layout.
struct ButtonLayoutPlaces {
  ButtonLefts yes;
  ButtonLefts okCancel;
  ButtonLefts yesNoCancel;
  ButtonLefts ok;
};

// Applies a kLayout... value: the first button reads "Yes" or "OK", No shows
// only with Yes No Cancel, Cancel with OK Cancel and Yes No Cancel. Any other
// value only loads the box and keeps its design layout.
void ApplyButtonLayout(int32_t layout, const ButtonLayoutPlaces& places, forms::CommandButton& yes,
                       forms::CommandButton& no, forms::CommandButton& cancel);

}  // namespace quarnel
