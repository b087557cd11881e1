#pragma once
// The library's one error reporter and the helper every procedure's error
// handler calls.
//
// How a procedure handles its errors:
//
//   void frmBasicTPI::cmdOK_Click() {
//     try {
//       ...
//       if (radius <= 0) quarnel::RaiseError(host::err::InvalidArgument, "The radius must be positive");
//       ...
//     } catch (...) {
//       quarnel::HandleProcedureError(true, "cmdOK_Click", "frmBasicTPI");
//     }
//   }
//
// - RaiseError throws a ProcedureError that records the line of the call
//   (the compiler's __builtin_LINE), so the report names the failing line.
//   That line goes to the first handler the error meets.
// - HandleProcedureError must be called inside a catch block. It takes the
//   error now being handled (a ProcedureError, any host/os error, any
//   std::exception or anything else) and builds the location text
//   "<procedure> <module> Line : <n>".
//   * The module is the name the reports give the procedure's module
//     ("frmBasicTPI", "Matrix_kel", "aml_func_mod"), never a path of the
//     machine that built the program.
//   * Every stack line has its line. An error that carries none (one from
//     the host or the platform, or one handed on by an inner handler) gets
//     the line of the handler's own call, which the compiler fills in. A
//     helper that handles errors for its callers takes the caller's line the
//     same way and passes it on.
//   * topLevel true: the report is shown in the host's error-report dialog
//     and the call returns; the procedure then returns its default result.
//   * topLevel false: the error is thrown on as a ProcedureError whose
//     description starts with this procedure's stack line, so the
//     description grows into a call stack on its way up.
//
// Whether a description already holds its number-and-description block is
// a property of the error being reported (ProcedureError::formatted), never
// module state: a chain that stopped before a top-level report cannot
// change how the next, unrelated error is shown.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/Error.h"
#include "platform/host/Variant.h"

namespace host {
class ClassRegistry;
}

namespace quarnel {

// Display modes of ReportProcedureError.
inline constexpr int32_t kDisplayMessageBox = 2;
inline constexpr int32_t kDisplayMessageBoxEx = 3;
inline constexpr int32_t kDisplayErrorDialog = 4;

// The error that travels up the calls between error handlers.
class ProcedureError : public host::Error {
 public:
  ProcedureError(int32_t number, std::string source, std::string description, uint32_t line = 0,
                 bool formatted = false);

  // The failing line in the procedure that raised the error; 0 when unknown
  // or already used by the handler of that procedure.
  uint32_t line;
  // True once the description holds the number-and-description block.
  bool formatted;
};

// Throws a ProcedureError that remembers the line it was raised at. (The
// caller's line and file come from the compiler's builtins rather than
// std::source_location, which the clang of the fuzzing tree lacks.)
[[noreturn]] void RaiseError(int32_t number, std::string description, std::string source = "Quarnel",
                             uint32_t line = __builtin_LINE());

// The error handler of a procedure; call it inside a catch block only.
// `moduleName` names the procedure's module in the report. `handlerLine` is
// the line given to an error that carries none: the line of this call,
// unless a helper passes on its caller's.
void HandleProcedureError(bool topLevel, std::string_view procedureName, std::string_view moduleName,
                          uint32_t handlerLine = __builtin_LINE());

// "Line : <n>", or "" for line 0.
std::string ReturnErrorLineText(int32_t lineNumber);

// "<procedure> <module> <line text>".
std::string BuildLocationText(std::string_view procedureName, std::string_view moduleName, int32_t lineNumber);

// The reporter. Top level: formats the description unless `alreadyFormatted`,
// shows it through the display mode and returns. Otherwise: throws a
// ProcedureError (same number and source, formatted) whose description is
// TAB + location + CRLF + the formatted description. The parent window and
// the three reserved values are not read.
void ReportProcedureError(bool topLevel, const std::string& locationText, int32_t number, const std::string& source,
                          std::string description, int32_t displayMode, int32_t parentWindow,
                          const host::Variant& reserved1, const host::Variant& reserved2,
                          const host::Variant& reserved3, bool alreadyFormatted = false);

// Display mode 4: the host's error-report dialog, created on first use.
void ShowErrorReportDialog(const std::string& locationText, const std::string& description, int32_t parentWindow);
// Display mode 2: the fallback message box.
void ShowErrorMessageBox(const std::string& locationText, const std::string& description);
// Display mode 3: the same box; `answer` is never set.
void ShowErrorMessageBoxEx(const std::string& locationText, const std::string& description, int32_t parentWindow,
                           bool& answer);

// The texts the reporter builds (exposed for the display routines and tests).
std::string FormatTopLevelDescription(int32_t number, const std::string& description);
std::string FormatInnerDescription(int32_t number, const std::string& description);
std::string ErrorReportText(const std::string& locationText, const std::string& description);
std::string ErrorMessageBoxText(const std::string& locationText, const std::string& description);

// The error-report dialog comes from the host's "ErrorDialogClass".
// SetErrorDialogRegistry starts a new run (the entry point calls it): it
// forgets the dialog and the class of an earlier run and takes the class
// from the registry if the host has registered it already.
// AdoptErrorDialogClass takes it later, when the host has registered it
// since (the library's factories call it, so the registry is alive). No
// pointer to a registry is kept. Without a host class the dialog is one of
// the library's own that reports to the current forms driver.
void SetErrorDialogRegistry(host::ClassRegistry* registry);
void AdoptErrorDialogClass(const host::ClassRegistry& registry);

}  // namespace quarnel
