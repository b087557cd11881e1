#pragma once
// Labels and text boxes.

#include <functional>
#include <string>

#include "platform/forms/Control.h"

namespace forms {

struct LabelState : ControlState {
  std::string Caption;
  bool AutoSize = false;
  int Alignment = 0;  // 0 left, 1 right, 2 centre
  int BackStyle = 1;  // 0 transparent, 1 opaque
  bool WordWrap = false;
};

class Label : public ControlWith<LabelState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "Label"; }
  bool Focusable() const override { return false; }
  std::string Caption();
  void SetCaption(const std::string& v);  // an AutoSize label takes the text's size
  bool AutoSize();
  void SetAutoSize(bool v);
  int Alignment();
  void SetAlignment(int v);
  int BackStyle();
  void SetBackStyle(int v);
  bool WordWrap();
  void SetWordWrap(bool v);

  std::function<void()> Click;
};

struct TextBoxState : ControlState {
  std::string Text;
  bool MultiLine = false;
  int ScrollBars = 0;  // 0 none, 1 horizontal, 2 vertical, 3 both
  bool Locked = false;
  int Alignment = 0;
  int32_t SelStart = 0;   // in characters (code points)
  int32_t SelLength = 0;  // in characters
  int32_t MaxLength = 0;  // 0 = no limit
};

class TextBox : public ControlWith<TextBoxState> {
 public:
  TextBox(Form* form, std::string name, Control* container = nullptr);
  const char* Kind() const override { return "TextBox"; }
  std::string Text();
  void SetText(const std::string& v);  // fires Change when the text differs
  bool MultiLine();
  void SetMultiLine(bool v);
  int ScrollBars();
  void SetScrollBars(int v);
  bool Locked();
  void SetLocked(bool v);
  int Alignment();
  void SetAlignment(int v);
  int32_t SelStart();
  void SetSelStart(int32_t v);  // clamped to the text; clears the selection length
  int32_t SelLength();
  void SetSelLength(int32_t v);
  std::string SelText();
  void SetSelText(const std::string& v);  // replaces the selection, fires Change
  int32_t MaxLength();
  void SetMaxLength(int32_t v);

  std::function<void()> Change;
  std::function<void(int& KeyAscii)> KeyPress;
  std::function<void()> Click;

 private:
  friend class Actions;
};

// Characters (code points) in a UTF-8 text, and the byte offset of a character index.
int32_t CharCount(const std::string& utf8);
size_t ByteOffset(const std::string& utf8, int32_t charIndex);

}  // namespace forms
