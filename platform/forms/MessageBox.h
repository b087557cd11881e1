#pragma once
// Message boxes, answered by the current driver.

#include <string>
#include <vector>

namespace forms {

inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
inline constexpr int vbSystemModal = 4096;

inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// An empty title shows "Quarnel".
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = "");

// The answers a button set offers (vbOK, vbCancel, vbYes, vbNo), in order.
std::vector<int> MessageBoxAnswers(int buttons);
// "OK", "Cancel", "Yes", "No" to the answer code; 0 when none of them.
int MessageBoxAnswerCode(const std::string& name);
const char* MessageBoxAnswerName(int code);

}  // namespace forms
