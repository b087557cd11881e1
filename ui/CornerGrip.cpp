#include "ui/CornerGrip.h"

#include "platform/forms/Containers.h"

namespace quarnel {

void DesignCornerGrip(forms::Image& image, int32_t left, int32_t top) {
  auto& d = image.Design();
  d.Left = left;
  d.Top = top;
  d.Width = 225;
  d.Height = 225;
}

}  // namespace quarnel
