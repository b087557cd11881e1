/*
 * Turns whatever exception a catch block holds into either a report on screen or a new exception
 * for the caller's handler. HandleProcedureError classifies the current exception, picks the line
 * to name, builds the location text and passes all of it to ReportProcedureError. At top level
 * that shows the text and returns; below it, a ProcedureError is thrown with one more stack line
 * in front. The number block is added once, by the first handler, and the formatted flag travels
 * with the error to keep later handlers from adding it again.
 */
#include "common/ErrorHandling.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "common/TextHelpers.h"
#include "common/Version.h"

namespace quarnel {

namespace {

// What the handler needs of whatever error it caught.
struct CaughtError {
  int32_t number = 0;
  std::string source;
  std::string description;
  // 0 means that the error brought no line, and the handler's own line is used instead.
  uint32_t line = 0;
  bool formatted = false;
};

// Works only while an exception is being handled, because it rethrows that exception locally to
// sort it by type.
CaughtError DescribeCurrentException() {
  CaughtError caught;
  std::exception_ptr current = std::current_exception();
  // Rethrowing a null exception_ptr is undefined, so a call outside a catch block gets a made-up
  // error instead.
  if (!current) {
    caught.number = os::err::InvalidArgument;
    caught.source = "Quarnel";
    caught.description = "Error handler called with no error";
    return caught;
  }
  try {
    std::rethrow_exception(current);
  } catch (const ProcedureError& error) {
    // Caught first because this type alone carries a line and the formatted flag; the other
    // branches fill in 0 and false.
    caught = {error.number, error.source, error.description, error.line, error.formatted};
  } catch (const os::Error& error) {
    caught = {error.number, error.source, error.description, 0, false};
  } catch (const std::bad_alloc&) {
    // This and out_of_range must stay above std::exception, their base, which would otherwise take
    // them and lose their own numbers.
    caught = {7, "Quarnel", "Out of memory", 0, false};
  } catch (const std::out_of_range& error) {
    caught = {os::err::SubscriptOutOfRange, "Quarnel", error.what(), 0, false};
  } catch (const std::exception& error) {
    caught = {os::err::InvalidArgument, "Quarnel", error.what(), 0, false};
  } catch (...) {
    caught = {os::err::InvalidArgument, "Quarnel", "Unknown error", 0, false};
  }
  return caught;
}

std::string NumberBlock(int32_t number, const std::string& description) {
  std::string text;
  text += kCrLf;
  text += "\t";
  text += std::to_string(number);
  text += kCrLf;
  text += "Description";
  text += kCrLf;
  text += "\t";
  text += description;
  text += kCrLf;
  text += kCrLf;
  return text;
}

}  // namespace

ProcedureError::ProcedureError(int32_t number, std::string source, std::string description, uint32_t line,
                               bool formatted)
    : host::Error(number, "", std::move(description)), line(line), formatted(formatted) {
  // The parameter hides the inherited member of the same name, so this-> is needed to reach the
  // member.
  this->source = std::move(source);
}

void RaiseError(int32_t number, std::string description, std::string source, uint32_t line) {
  // The formatted flag keeps its default of false, so the first handler adds the number block.
  throw ProcedureError(number, std::move(source), std::move(description), line);
}

std::string ReturnErrorLineText(int32_t lineNumber) {
  if (lineNumber == 0) return "";
  return "Line : " + std::to_string(lineNumber);
}

std::string BuildLocationText(std::string_view procedureName, std::string_view moduleName, int32_t lineNumber) {
  std::string text(procedureName);
  text += ' ';
  text += moduleName;
  text += ' ';
  text += ReturnErrorLineText(lineNumber);
  return text;
}

// Used only when the error reaches a top-level handler unformatted. An error that passed an inner
// handler keeps that handler's heading, which has no version.
std::string FormatTopLevelDescription(int32_t number, const std::string& description) {
  std::string text = kCrLf;
  text += "Brimwold Tools v. " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
          std::to_string(kVersionRevision) + ":  Error Number ";
  return text + NumberBlock(number, description);
}

std::string FormatInnerDescription(int32_t number, const std::string& description) {
  std::string text = kCrLf;
  text += "Error Number ";
  return text + NumberBlock(number, description);
}

std::string ErrorReportText(const std::string& locationText, const std::string& description) {
  std::string text = "Record Call Stack Sequence - Bottom line is error line.";
  text += kCrLf;
  text += kCrLf;
  // The top procedure's line gets the same tab and line end as the inner stack lines already in
  // the description, so it sits directly above them.
  text += "\t" + locationText + kCrLf + description;
  return text;
}

std::string ErrorMessageBoxText(const std::string& locationText, const std::string& description) {
  std::string text = "An error has occured in the application.   Record the call stack sequence";
  text += kCrLf;
  text += "and the description of the error.";
  text += kCrLf;
  text += kCrLf;
  text += "Error Call Stack Sequence ";
  text += kCrLf;
  text += "\t" + locationText + kCrLf + description;
  return text;
}

void ReportProcedureError(bool topLevel, const std::string& locationText, int32_t number, const std::string& source,
                          std::string description, int32_t displayMode, int32_t parentWindow,
                          const host::Variant& /*reserved1*/, const host::Variant& /*reserved2*/,
                          const host::Variant& /*reserved3*/, bool alreadyFormatted) {
  if (topLevel) {
    if (!alreadyFormatted) description = FormatTopLevelDescription(number, description);
    switch (displayMode) {
      case kDisplayErrorDialog:
        ShowErrorReportDialog(locationText, description, parentWindow);
        break;
      case kDisplayMessageBoxEx: {
        bool answer = false;
        ShowErrorMessageBoxEx(locationText, description, parentWindow, answer);
        break;
      }
      // Takes kDisplayMessageBox and any unknown mode, so a report is shown whatever value is
      // passed.
      default:
        ShowErrorMessageBox(locationText, description);
        break;
    }
    return;
  }
  if (!alreadyFormatted) description = FormatInnerDescription(number, description);
  throw ProcedureError(number, source, "\t" + locationText + kCrLf + description, 0, true);
}

void HandleProcedureError(bool topLevel, std::string_view procedureName, std::string_view moduleName,
                          uint32_t handlerLine) {
  CaughtError caught = DescribeCurrentException();
  // The raise site's line belongs to the first handler that sees the error;
  // the handlers further up, and any handler of an error from the host,
  // give their own.
  uint32_t failingLine = caught.line != 0 ? caught.line : handlerLine;
  std::string location = BuildLocationText(procedureName, moduleName, static_cast<int32_t>(failingLine));
  // With topLevel false this call throws, so code after HandleProcedureError in a catch block runs
  // only for top-level procedures.
  ReportProcedureError(topLevel, location, caught.number, caught.source, std::move(caught.description),
                       kDisplayErrorDialog, 0, host::Variant(int16_t{0}), host::Variant(int16_t{0}),
                       host::Variant(int16_t{0}), caught.formatted);
}

}  // namespace quarnel
