/*
 * Declares four control kinds as pairs of a state struct and a class built on ControlWith, which
 * ties the class to its struct. The struct holds the values and their defaults, and the class
 * offers them through getters and setters. Picture boxes and frames report themselves as
 * containers for other controls; images and lines do not.
 */
#pragma once
// Picture boxes and frames (containers), images and lines.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/Control.h"

namespace forms {

// Inherits the common control fields; the client size is worked out from the inherited Width and
// Height, not stored.
struct PictureBoxState : ControlState {
  forms::Picture Picture;
  int BorderStyle = 1;  // 0 none, 1 fixed single (client = size - 30 twips each way)
  bool AutoRedraw = false;
};

class PictureBox : public ControlWith<PictureBoxState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "PictureBox"; }
  bool IsContainer() const override { return true; }
  forms::Picture Picture();
  void SetPicture(const forms::Picture& v);
  int BorderStyle();
  void SetBorderStyle(int v);
  bool AutoRedraw();
  void SetAutoRedraw(bool v);
  int32_t ScaleWidth();
  int32_t ScaleHeight();
  void Cls();  // recorded as a repaint request

  // Empty until a handler is assigned.
  std::function<void()> Click;
};

struct FrameState : ControlState {
  std::string Caption;
  int BorderStyle = 1;
};

// Holds other controls but cannot take the focus itself, whereas PictureBox leaves Focusable as
// inherited.
class Frame : public ControlWith<FrameState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "Frame"; }
  bool IsContainer() const override { return true; }
  bool Focusable() const override { return false; }
  std::string Caption();
  void SetCaption(const std::string& v);
  int BorderStyle();
  void SetBorderStyle(int v);
};

struct ImageState : ControlState {
  forms::Picture Picture;
  bool Stretch = false;
  int BorderStyle = 0;
};

// Has a Click handler although it cannot take the focus.
class Image : public ControlWith<ImageState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "Image"; }
  bool Focusable() const override { return false; }
  forms::Picture Picture();
  void SetPicture(const forms::Picture& v);
  bool Stretch();
  void SetStretch(bool v);
  int BorderStyle();
  void SetBorderStyle(int v);

  std::function<void()> Click;
};

struct LineState : ControlState {
  // Both end points are stored as given: the setters neither sort them nor update the inherited
  // position and size.
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int BorderWidth = 1;
  int32_t BorderColor = vbWindowText;
};

class Line : public ControlWith<LineState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "Line"; }
  bool Focusable() const override { return false; }
  int32_t X1();
  int32_t Y1();
  int32_t X2();
  int32_t Y2();
  void SetX1(int32_t v);
  void SetY1(int32_t v);
  void SetX2(int32_t v);
  void SetY2(int32_t v);
  int BorderWidth();
  void SetBorderWidth(int v);
  int32_t BorderColor();
  void SetBorderColor(int32_t v);
};

}  // namespace forms
