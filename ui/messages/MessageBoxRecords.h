#pragma once
// The requests and answers of the library's own message boxes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Application;
}

namespace quarnel {

// Button layouts of frmMsgBox and frmDocsListBox.
inline constexpr int32_t kLayoutYes = 1;
inline constexpr int32_t kLayoutOKCancel = 2;
inline constexpr int32_t kLayoutYesNoCancel = 3;
inline constexpr int32_t kLayoutOK = 4;

// Answers written into the extension.
inline constexpr int32_t kAnswerCancel = 0;
inline constexpr int32_t kAnswerOK = 1;  // OK or Yes
inline constexpr int32_t kAnswerNo = 2;

// What frmMsgBox::theParameters takes, in the documented element order.
struct MessageBoxRequest {
  std::shared_ptr<host::Application> application;
  int32_t buttonLayout = kLayoutOK;
  std::string caption;
  std::string message;  // lines separated by CR LF
};

// What frmDocsListBox::theParameters takes: the message box's request and the
// entries to list, in list order.
struct CheckListRequest : MessageBoxRequest {
  std::vector<std::string> entries;
};

// The answer of frmDocsListBox, kept in the extension's frmDocsListBoxResponse.
struct CheckListResult {
  int16_t answer = static_cast<int16_t>(kAnswerCancel);
  // After OK: the checked entries in list order; otherwise nothing (null).
  std::shared_ptr<std::vector<std::string>> checked;
};

}  // namespace quarnel
