#pragma once
// The anchoring of one control on both axes: what SetAnchors recorded from
// the design layout, re-applied by DoAnchors at each resize of the form.

#include <cstdint>

#include "ui/AnchorRules.h"

namespace forms {
class Control;
}

namespace quarnel {

class AnchorObject {
 public:
  forms::Control* Control() const { return control_; }
  void SetControl(forms::Control* control) { control_ = control; }

  const Anchor& X() const { return x_.first; }
  const Anchor& Y() const { return y_.first; }
  const Anchor& X2() const { return x_.second; }
  const Anchor& Y2() const { return y_.second; }

  // Records the horizontal axis, then the vertical one, from the control's
  // current place and size and its container's size. Failures go to the caller.
  void SetAnchors(int32_t XType, int32_t YType);

  // Re-places the control for its container's size now, horizontal axis
  // first. Each assignment is tried on its own; one the control refuses is
  // skipped, and nothing is raised.
  void DoAnchors();

 private:
  forms::Control* control_ = nullptr;
  AxisAnchors x_;
  AxisAnchors y_;
};

}  // namespace quarnel
