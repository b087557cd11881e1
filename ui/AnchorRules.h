#pragma once
// The arithmetic of control anchoring, one axis at a time, kept apart from the
// controls so that every mode can be checked with plain numbers.

#include <cstdint>
#include <optional>

namespace quarnel {

// One recorded value with its mode. The bounds are carried for completeness;
// no operation reads them.
struct Anchor {
  int32_t AnchorType = 0;
  int32_t MinValue = -2147483647;
  int32_t MaxValue = 2147483647;
  float Value = 0;
};

// The three values one axis records: the first value (X or Y), the second
// value (X2 or Y2) and the size value.
struct AxisAnchors {
  Anchor first;
  Anchor second;
  Anchor size;
};

// Stores the mode in first.AnchorType and, from the control's position P, size
// S and the container size C, the values the mode needs. A mode outside 0..6
// records nothing else.
void RecordAxis(AxisAnchors& axis, int32_t mode, double position, double size, double container);

// What re-applying one axis assigns for the container size now. Assignments
// are made in the order position, then size; an empty member is not assigned.
struct AxisPlacement {
  std::optional<double> position;
  std::optional<double> size;
};
AxisPlacement PlaceAxis(const AxisAnchors& axis, double container);

}  // namespace quarnel
