// Text renderings of a matrix for the reports: aligned tables with or
// without headers, and a nested-list literal.

#include <cmath>
#include <cstdio>

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/os/Locale.h"
#include "stats/Matrix_kel.h"

namespace quarnel {

namespace {

// A title equal to this text means that no title line is written.
constexpr const char* kDefaultTitle = "defaultTitlezzz";
// Lines within a text end in a bare carriage return; the two table methods add kCrLf once at the
// very end.
constexpr char kCR = '\r';

// A number is used as it is and a string is parsed; any other kind of value gives nothing, which
// the callers turn into the precision message.
std::optional<double> PrecisionValue(const host::Variant& precision) {
  if (precision.IsNumeric()) return precision.ToDouble();
  if (precision.Type() == host::VarType::BSTR) return os::ParseNumber(precision.ToString());
  return std::nullopt;
}

// The message is returned in place of the table, so it appears wherever the caller puts the text.
std::string PrecisionError(const char* member) {
  return std::string("Error: Invalid precision value for '") + member + "' method." + kCR +
         "Please use a numeric value for precision, or skip optional value entirely...";
}

// Renders one value: < 0 general form, otherwise that many decimals.
class ValueFormat {
 public:
  // Precision may be fractional: 2.5 rounds half to even and gives 2 decimals. 0.4 gives 0
  // decimals but keeps the point, so 3.2 prints as "3.", while a precision of 0 prints "3".
  explicit ValueFormat(double precision) {
    general_ = precision < 0;
    decimals_ = general_ ? 0 : static_cast<int>(os::RoundHalfEven(precision));
    point_ = !general_ && precision > 0;  // "0." even when the decimals round to 0
  }
  std::string operator()(double value) const {
    if (general_) return os::FormatGeneral(value);
    // Rounded before printing so that ties go to the even digit: 0.125 with 2 decimals becomes
    // 0.12.
    const double rounded = os::RoundHalfEven(value, decimals_);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals_, rounded);
    std::string text = buffer;
    // Drops the sign of a value that rounds to zero: -0.001 with 2 decimals prints as "0.00". A
    // text with any digit other than 0 keeps its minus.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
    if (point_ && decimals_ == 0) text += ".";
    return text;
  }

 private:
  bool general_ = true;
  bool point_ = false;
  int decimals_ = 0;
};

// Right-aligns the cell and adds a gap of three spaces. A cell wider than the width is kept whole;
// the width counts bytes, not characters.
void AppendCell(std::string& text, const std::string& cell, size_t width) {
  if (cell.size() < width) text.append(width - cell.size(), ' ');
  text += cell;
  text += "   ";
}

// Removes the gap left after the last cell. The trimming stops at the carriage return of the line
// before, so earlier lines are not touched.
void EndLine(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += kCR;
}

std::string TitleLine(const std::string& title) { return title == kDefaultTitle ? "" : title + " = " + kCR; }

}  // namespace

// Works in two passes with the same format: the first finds the widest value in the whole matrix,
// the second pads every cell to it, so all columns have one width.
std::string Matrix_kel::MakeText(const host::Variant& nPrecision, const std::string& strTitle) const {
  try {
    const auto precision = PrecisionValue(nPrecision);
    if (!precision) return PrecisionError("MakeText");
    const ValueFormat format(*precision);
    const DoubleGrid& a = Elements();
    size_t width = 0;
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t c = 0; c < a.Columns(); ++c) width = std::max(width, format(a(r, c)).size());
    std::string text = TitleLine(strTitle);
    for (int32_t r = 0; r < a.Rows(); ++r) {
      for (int32_t c = 0; c < a.Columns(); ++c) AppendCell(text, format(a(r, c)), width);
      EndLine(text);
    }
    return text + kCrLf;
  } catch (...) {
    HandleProcedureError(true, "MakeText", kMatrixKelModule);
    return "";
  }
}

// One header array serves both directions, so asking for column and row headers together works
// only for a square matrix. For 3 rows and 2 columns, two headers pass the column test and then
// fail the row test. A mismatch returns its message as the text and sets booHasError.
std::string Matrix_kel::MakeTextWithHeaders(const std::shared_ptr<host::StringArray>& pHeaders, bool booColumnHeaders,
                                            bool booRowHeaders, bool& booHasError, const host::Variant& nPrecision,
                                            const std::string& strTitle) const {
  booHasError = false;
  try {
    if (!booColumnHeaders && !booRowHeaders) return MakeText(nPrecision, strTitle);
    if (!pHeaders) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
    const DoubleGrid& a = Elements();
    const int32_t count = pHeaders->Count();
    if (booColumnHeaders && count != a.Columns()) {
      booHasError = true;
      return "Number of Headers [" + std::to_string(count) + "] <> Number of Columns [" + std::to_string(a.Columns()) +
             "]";
    }
    if (booRowHeaders && count != a.Rows()) {
      booHasError = true;
      return "Number of Headers [" + std::to_string(count) + "] <> Number of Rows [" + std::to_string(a.Rows()) + "]";
    }
    const auto precision = PrecisionValue(nPrecision);
    if (!precision) {
      booHasError = true;
      return PrecisionError("MakeText");
    }
    const ValueFormat format(*precision);
    size_t width = 0;
    // Headers count towards the common width too, so a long name widens every column.
    for (int32_t i = 0; i < count; ++i) width = std::max(width, pHeaders->Element(i).size());
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t c = 0; c < a.Columns(); ++c) width = std::max(width, format(a(r, c)).size());
    std::string text = TitleLine(strTitle);
    if (booColumnHeaders) {
      // An empty corner cell keeps the column headers above their values, past the row headers.
      if (booRowHeaders) AppendCell(text, "", width);
      for (int32_t c = 0; c < a.Columns(); ++c) AppendCell(text, pHeaders->Element(c), width);
      EndLine(text);
    }
    for (int32_t r = 0; r < a.Rows(); ++r) {
      if (booRowHeaders) AppendCell(text, pHeaders->Element(r), width);
      for (int32_t c = 0; c < a.Columns(); ++c) AppendCell(text, format(a(r, c)), width);
      EndLine(text);
    }
    return text + kCrLf;
  } catch (...) {
    booHasError = false;
    HandleProcedureError(true, "MakeTextWithHeaders", kMatrixKelModule);
    return "";
  }
}

// Writes rows as nested brace lists. The matrix 1, 2 / 3, 4 gives the lines "theMatrix = ", "
// {{1, 2}," and "   {3, 4}}"; later rows get one more space so that their braces line up.
std::string Matrix_kel::MakeAvenueCode(const host::Variant& nPrecision) const {
  try {
    if (!PrecisionValue(nPrecision)) return PrecisionError("MakeAvenueCode");
    const DoubleGrid& a = Elements();
    std::string text = std::string("theMatrix = ") + kCR;
    for (int32_t r = 0; r < a.Rows(); ++r) {
      text += r == 0 ? "  {{" : "   {";
      for (int32_t c = 0; c < a.Columns(); ++c) text += os::FormatGeneral(a(r, c)) + ", ";
      // Takes off the ", " after the row's last value.
      text.resize(text.size() - 2);
      text += "},";
      text += kCR;
    }
    // Takes off the comma and carriage return after the last row, so that the outer brace closes
    // on the same line.
    text.resize(text.size() - 2);
    text += "}";
    text += kCR;
    return text;
  } catch (...) {
    HandleProcedureError(true, "MakeAvenueCode", kMatrixKelModule);
    return "";
  }
}

}  // namespace quarnel
