#include "ui/AnchorObject.h"

#include <functional>

#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

// The container's size on one axis: a picture box or frame, or the form's
// outer size for a control placed directly on the form.
double ContainerWidth(forms::Control& control) {
  if (forms::Control* container = control.Container()) return container->Width();
  return control.Parent().Width();
}

double ContainerHeight(forms::Control& control) {
  if (forms::Control* container = control.Container()) return container->Height();
  return control.Parent().Height();
}

// One assignment; a refused value or a missing property is skipped silently.
void TryAssign(const std::function<void()>& assign) {
  try {
    assign();
  } catch (...) {
  }
}

int32_t Twips(double value) { return os::CLng(value); }

}  // namespace

void AnchorObject::SetAnchors(int32_t XType, int32_t YType) {
  forms::Control& c = *control_;
  RecordAxis(x_, XType, c.Left(), c.Width(), ContainerWidth(c));
  RecordAxis(y_, YType, c.Top(), c.Height(), ContainerHeight(c));
}

void AnchorObject::DoAnchors() {
  if (!control_) return;
  forms::Control& c = *control_;
  const auto applyAxis = [&](const AxisAnchors& axis, bool horizontal) {
    double container = 0;
    bool haveContainer = true;
    try {
      container = horizontal ? ContainerWidth(c) : ContainerHeight(c);
    } catch (...) {
      haveContainer = false;
    }
    if (!haveContainer) return;
    const AxisPlacement placed = PlaceAxis(axis, container);
    if (placed.position) {
      TryAssign([&] {
        if (horizontal) {
          c.SetLeft(Twips(*placed.position));
        } else {
          c.SetTop(Twips(*placed.position));
        }
      });
    }
    if (placed.size) {
      TryAssign([&] {
        if (horizontal) {
          c.SetWidth(Twips(*placed.size));
        } else {
          c.SetHeight(Twips(*placed.size));
        }
      });
    }
  };
  applyAxis(x_, true);
  applyAxis(y_, false);
}

}  // namespace quarnel
