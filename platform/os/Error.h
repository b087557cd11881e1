/*
 * Carries a failure as one exception type, with a fixed number for code to test and a description
 * for people to read. The constants in err name the numbers, and StandardDescription supplies a
 * stock text for some of them. The constructor does not look that text up: it stores what the
 * thrower passes.
 */
#pragma once
// Errors raised by the platform: a number, a source and a description, the
// shape the system's error reporter prints.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace os {

class Error : public std::exception {
 public:
  // The parameters share the members' names: in the initializer list the name outside the brackets
  // is the member and the one inside is the parameter, so the moves take from the arguments.
  Error(int32_t number, std::string source, std::string description)
      : number(number), source(std::move(source)), description(std::move(description)) {}

  // The pointer leads into description, so it is good only while this object lives and description
  // is unchanged.
  const char* what() const noexcept override { return description.c_str(); }

  int32_t number;
  std::string source;
  std::string description;
};

// Fixed error numbers; tests and the error reporter print them.
namespace err {
inline constexpr int32_t InvalidArgument = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t ObjectNotSet = 91;
inline constexpr int32_t PathFileAccess = 75;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t ReadOnlyProperty = 383;
inline constexpr int32_t FormAlreadyModal = 400;
inline constexpr int32_t InterfaceNotSupported = 430;
inline constexpr int32_t DuplicateKey = 457;
inline constexpr int32_t CancelSelected = 32755;
inline constexpr int32_t NotFound = 20001;
inline constexpr int32_t AlreadyExists = 20002;
inline constexpr int32_t CannotOpen = 20003;
inline constexpr int32_t WriteFailed = 20004;
inline constexpr int32_t ReadOnly = 20005;
inline constexpr int32_t PersonalGeodatabase = 20010;
inline constexpr int32_t RasterInGeodatabase = 20011;
inline constexpr int32_t FormatCannotStore = 20012;
inline constexpr int32_t InvalidDatasetName = 20013;
inline constexpr int32_t ProjectionImpossible = 20020;
inline constexpr int32_t NoValidCells = 20030;
inline constexpr int32_t EngineInvalid = 20040;
inline constexpr int32_t MapAlgebra = 20041;
inline constexpr int32_t VariantStream = 20050;
inline constexpr int32_t CommandRefused = 20060;
}  // namespace err

// The standard description of the numbers that have one.
inline std::string StandardDescription(int32_t number) {
  // Two labels may not share a value, so giving two of the constants listed here the same number
  // stops the build.
  switch (number) {
    case err::InvalidArgument: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case err::TypeMismatch: return "Type mismatch";
    case err::ObjectNotSet: return "Object variable or With block variable not set";
    case err::InvalidUseOfNull: return "Invalid use of Null";
    case err::InvalidPropertyValue: return "Invalid property value";
    case err::ReadOnlyProperty: return "'Text' property is read-only";
    case err::FormAlreadyModal: return "Form already displayed; can't show modally";
    case err::InterfaceNotSupported:
      return "Class does not support Automation or does not support expected interface";
    case err::CancelSelected: return "Cancel was selected.";
    case err::CommandRefused: return "Another command is running";
    // Numbers without a case, such as NotFound or PathFileAccess, get this general text, so a more
    // telling description has to come from the thrower.
    default: return "Application-defined or object-defined error";
  }
}

}  // namespace os
