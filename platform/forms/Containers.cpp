/*
 * Gives access to the stored properties of picture boxes, frames, images and lines. Nearly all of
 * it reads or writes the state behind S() and fires no events of its own; only the scale sizes are
 * computed, and only Cls acts on the form.
 */
#include "platform/forms/Containers.h"

#include <algorithm>

#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"

namespace forms {

forms::Picture PictureBox::Picture() { return S().Picture; }
void PictureBox::SetPicture(const forms::Picture& v) { S().Picture = v; }
int PictureBox::BorderStyle() { return S().BorderStyle; }
void PictureBox::SetBorderStyle(int v) { S().BorderStyle = v; }
bool PictureBox::AutoRedraw() { return S().AutoRedraw; }
void PictureBox::SetAutoRedraw(bool v) { S().AutoRedraw = v; }
// The border takes 30 twips off the total: a width of 300 with border style 1 gives 270, and
// without a border 300. A width of 20 would give -10 and is held at 0.
int32_t PictureBox::ScaleWidth() {
  const PictureBoxState& s = S();
  return std::max(0, s.Width - (s.BorderStyle == 1 ? 30 : 0));
}
int32_t PictureBox::ScaleHeight() {
  const PictureBoxState& s = S();
  return std::max(0, s.Height - (s.BorderStyle == 1 ? 30 : 0));
}
// Erases no stored content: it touches the control and asks the whole parent form to refresh.
void PictureBox::Cls() {
  Touch();
  Parent().Refresh();
}

std::string Frame::Caption() { return S().Caption; }
void Frame::SetCaption(const std::string& v) { S().Caption = v; }
int Frame::BorderStyle() { return S().BorderStyle; }
void Frame::SetBorderStyle(int v) { S().BorderStyle = v; }

forms::Picture Image::Picture() { return S().Picture; }
void Image::SetPicture(const forms::Picture& v) { S().Picture = v; }
bool Image::Stretch() { return S().Stretch; }
void Image::SetStretch(bool v) { S().Stretch = v; }
int Image::BorderStyle() { return S().BorderStyle; }
void Image::SetBorderStyle(int v) { S().BorderStyle = v; }

int32_t Line::X1() { return S().X1; }
int32_t Line::Y1() { return S().Y1; }
int32_t Line::X2() { return S().X2; }
int32_t Line::Y2() { return S().Y2; }
void Line::SetX1(int32_t v) { S().X1 = v; }
void Line::SetY1(int32_t v) { S().Y1 = v; }
void Line::SetX2(int32_t v) { S().X2 = v; }
void Line::SetY2(int32_t v) { S().Y2 = v; }
int Line::BorderWidth() { return S().BorderWidth; }
void Line::SetBorderWidth(int v) { S().BorderWidth = v; }
int32_t Line::BorderColor() { return S().BorderColor; }
void Line::SetBorderColor(int32_t v) { S().BorderColor = v; }

}  // namespace forms
