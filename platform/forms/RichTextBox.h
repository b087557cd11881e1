#pragma once
// The rich-text box: keeps the RTF it is given and exposes its plain text.

#include <functional>
#include <string>

#include "platform/forms/Control.h"
#include "platform/forms/RichText.h"

namespace forms {

struct RichTextBoxState : ControlState {
  std::string rtf;   // as given, or generated for plain text
  std::string text;  // the plain text
  int32_t SelStart = 0;
  int32_t SelLength = 0;
  bool Locked = false;
  bool MultiLine = true;
  int ScrollBars = 0;
};

class RichTextBox : public ControlWith<RichTextBoxState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "RichTextBox"; }
  std::string TextRTF();
  // "{\rtf..." is parsed and kept byte for byte; other text is plain text.
  // Fires Change when the plain text differs.
  void SetTextRTF(const std::string& v);
  std::string Text();
  void SetText(const std::string& v);  // always plain text
  RichDocument Document();
  int32_t SelStart();
  void SetSelStart(int32_t v);
  int32_t SelLength();
  void SetSelLength(int32_t v);
  bool Locked();
  void SetLocked(bool v);
  bool MultiLine();
  void SetMultiLine(bool v);
  int ScrollBars();
  void SetScrollBars(int v);

  std::function<void()> Change;
};

}  // namespace forms
