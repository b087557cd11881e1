/*
 * Gives an image the fixed size and picture of a grip, leaving only its place to the caller.
 */
#include "ui/CornerGrip.h"

#include "platform/forms/Containers.h"
#include "ui/DialogPictures.h"

namespace quarnel {

void DesignCornerGrip(forms::Image& image, int32_t left, int32_t top) {
  auto& d = image.Design();
  d.Left = left;
  d.Top = top;
  d.Width = 225;
  d.Height = 225;
  DesignPicture(image, DialogPicture::CornerGrip);
}

}  // namespace quarnel
