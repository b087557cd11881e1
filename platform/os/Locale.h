#pragma once
// The one locale policy of the whole system, independent of the process
// locale: "." is the decimal separator, "," is never read as part of a typed
// number, dates and times print in US English.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/DateTime.h"

namespace os {

// Numbers typed by a user or read from a text: blanks and tabs around,
// optional sign, digits with at most one ".", optional exponent. Refused:
// ",", currency signs, hex, NaN, Inf, empty text, a lone sign.
std::optional<double> ParseNumber(std::string_view text);
bool IsNumeric(std::string_view text);

// At most 15 significant digits, no trailing zeros: "0.0001", "1E-05", "1.5E+20".
std::string FormatGeneral(double value);

// The fixed patterns the system uses: "0", "0.000", "0.000000", "0.00000000",
// "#,##0", "#,##0.00####", "#.####################". Others: error 5.
std::string FormatNumber(double value, std::string_view pattern);

// Banker's rounding (ties to even), never away from zero.
double RoundHalfEven(double value);
double RoundHalfEven(double value, int decimals);
int32_t CLng(double value);  // error 6 outside int32
int16_t CInt(double value);  // error 6 outside int16

// "Tuesday, December 15, 2026", "2:05:09 AM", "12/15/2026".
std::string LongDate(const DateTime& d);
std::string LongTime(const DateTime& d);
std::string ShortDate(const DateTime& d);
// Short date + " " + long time; the time is left out at exactly midnight.
std::string GeneralDate(const DateTime& d);
// Codes "ttttt", "ddddd", "Long Date", "Long Time", "General Date"; others: error 5.
std::string FormatDate(const DateTime& d, std::string_view code);

}  // namespace os
