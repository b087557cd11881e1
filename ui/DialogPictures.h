#pragma once
// The dialogs' own pictures: the browse buttons' folder, the arrows of the
// variable order, the size grip, the loaded and missing markers and the two
// formulas of the fuzziness step, the about box's artwork and the progress
// meters' bar trough and fill, kept in the resource folder as
// bitmap<id>.png (app/pictures draws them).

namespace forms {
class CommandButton;
class Image;
class PictureBox;
}  // namespace forms

namespace quarnel {

enum class DialogPicture : int {
  Browse = 201,
  CornerGrip = 202,
  Loaded = 203,
  Missing = 204,
  MembershipFormula = 205,
  ConfusionIndexFormula = 206,
  ShiftToTop = 207,
  ShiftUp = 208,
  ShiftDown = 209,
  ShiftToBottom = 210,
  AboutBanner = 211,
  AboutInset = 212,
  BarTrough = 213,
  BarFill = 214,
};

// A button that shows the picture instead of a caption (Style 1).
void DesignPictureButton(forms::CommandButton& button, DialogPicture picture = DialogPicture::Browse);
// An image's design picture.
void DesignPicture(forms::Image& image, DialogPicture picture);
// A picture box's design picture, drawn at its natural size from the top left.
void DesignPicture(forms::PictureBox& box, DialogPicture picture);

}  // namespace quarnel
