/*
 * Sets the design pictures of buttons, images and picture boxes; the enum's numbers are themselves
 * the resource ids passed to the loader, so renumbering a member changes which picture is loaded.
 */
#include "ui/DialogPictures.h"

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"

namespace quarnel {

void DesignPictureButton(forms::CommandButton& button, DialogPicture picture) {
  auto& d = button.Design();
  d.Style = 1;
  d.Picture = forms::LoadResPicture(static_cast<int>(picture));
}

void DesignPicture(forms::Image& image, DialogPicture picture) {
  image.Design().Picture = forms::LoadResPicture(static_cast<int>(picture));
}

void DesignPicture(forms::PictureBox& box, DialogPicture picture) {
  box.Design().Picture = forms::LoadResPicture(static_cast<int>(picture));
}

}  // namespace quarnel
