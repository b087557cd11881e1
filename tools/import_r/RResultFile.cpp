/*
 * Turns the bytes of one comma-delimited R result file into either a complete record or a failure
 * message. ReadRResultFile only fetches the bytes; ReadRResultBytes brings them to UTF-8, checks
 * the header, counts the data lines and hands them to the test of the file's kind. Lines travel as
 * views into the one decoded text, so that string must stay unchanged until the accounts are
 * built. A wrong header or number of rows ends the read at once, while the value tests note a
 * failure and mostly read on, so that a later failure replaces an earlier one.
 */
#include "tools/import_r/RResultFile.h"

#include <algorithm>
#include <optional>

#include "common/TextHelpers.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "platform/os/TextFiles.h"
#include "tools/import_r/RFileAccount.h"

namespace quarnel {
namespace {

const char* const kCoordinateCount = "Number of coordinate values in row is different than number of variables...";
const char* const kNonNumericCoordinates = "Non-numeric centroid coordinates...";
const char* const kBinWidthCount = "Number of bin width values in row is different than number of variables...";
const char* const kNonNumericBinWidths = "Non-numeric Bin Width values...";
const char* const kStatisticCount = "Number of statistic values in row is different than number of variables...";

// The second argument completes the sentence, so one body serves both a file with surplus rows
// ("should only be") and one with none ("should be").
std::string BinWidthRows(const char* heading, const char* should) {
  return std::string(heading) + kCrLf + "There " + should +
         " a single row of data following the variable names.  Each Bin Width value "
         "in this row should correspond to one of the variables.";
}

std::string ParamsRows() {
  return std::string("Too Many Rows of Data!") + kCrLf +
         "There should be exactly two rows of data following the variable names.  The first row should contain "
         "the Means and the second should contain the Standard Deviations corresponding to each variable.";
}

// The field is quoted as text rather than as a number, so a value that could not be parsed still
// shows what was read.
std::string VariableProblem(const std::string& name, const std::string& what, std::string_view field) {
  return "Problem with Variable " + name + ":" + kCrLf + "  --> " + what + " [value = " + std::string(field) + "]...";
}

// A Params header of a single field ends here too: that field counts as the row-name column and
// leaves no variable.
std::string NoNames(RFileKind kind) {
  return std::string("No Variable Names!") + kCrLf +
         (kind == RFileKind::Params
              ? "The first line of the file should hold one field for the row names, followed by the variable names."
              : "The first line of the file should hold the variable names.");
}

// Serves Centroids and Eval Points only; the other two kinds need an exact number of rows and have
// their own messages.
std::string NoRows(RFileKind kind) {
  if (kind == RFileKind::Centroids)
    return std::string("No Centroid Data!") + kCrLf +
           "There should be one row of coordinates following the variable names for each cluster centroid.";
  return std::string("No Evaluation Points Data!") + kCrLf +
         "There should be one row of values following the variable names for each evaluation point.";
}

// The count comes without the row-name field of a Params header, so it can be compared with the
// limit in the same sentence.
std::string TooManyVariables(size_t count) {
  return std::string("Too Many Variables!") + kCrLf + "The file names " + std::to_string(count) +
         " variables; a classification can use at most " + std::to_string(kMaxRVariables) +
         ".  Is this the file the R analysis wrote?";
}

// The index is 1-based for the reader. The name itself is not quoted, which keeps the message
// short however long the name is.
std::string NameTooLong(size_t index) {
  return std::string("Variable Name Too Long!") + kCrLf + "The name of variable " + std::to_string(index) +
         " is longer than " + std::to_string(kMaxRNameLength) + " characters.  Is this the file the R analysis wrote?";
}

std::string TooManyClusters(size_t count) {
  return std::string("Too Many Clusters!") + kCrLf + "The file holds " + std::to_string(count) +
         " centroids; a classification can use at most " + std::to_string(kMaxRClusters) +
         " clusters, one membership column each in the cell statistics table.  Is this the Centroids file the R "
         "analysis wrote?";
}

// The null record is what marks a load as failed.
RFileLoad Failed(std::string message) { return {nullptr, std::move(message)}; }

// The lines of a text one after the other, as views into it.
class LineCursor {
 public:
  // Keeps a view, not a copy: the text must outlive the cursor and each line taken from it.
  // Copying a cursor is cheap, and the copy reads on from the same place without moving the
  // original.
  explicit LineCursor(std::string_view text) : text_(text) {}
  // Gives false once the text is used up and leaves line untouched then. "a\r\nb\n" gives "a" and
  // "b"; an empty line in the middle is delivered as an empty view and counts as a line.
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;  // a final line end adds no line
    const size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) {
      line = text_.substr(at_);
      at_ = text_.size();
      return true;
    }
    line = text_.substr(at_, end - at_);
    // A CR LF pair is stepped over as one line end. Stepping by 1 would make its LF an empty line
    // of its own, and every file from Windows would seem to have twice the rows.
    at_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Commas plus one, so "a,b" has 2 fields. This must agree with the number of calls ForEachField
// makes, because sizes and indexes are settled with this count before a line is split.
size_t FieldCount(std::string_view line) {
  return line.empty() ? 0 : static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

// Calls use(field) for each cleaned field of a line, in order, through one
// buffer: a row of millions of fields costs no string per field.
template <class Use>
void ForEachField(std::string_view line, std::string& field, Use&& use) {
  // Without this an empty line would deliver one empty field, where FieldCount says 0.
  if (line.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    std::string_view raw = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    field.clear();
    // Quotes go after the blanks are trimmed, so blanks inside the quotes stay part of the field.
    for (char c : raw)
      if (c != '"') field += c;
    use(field);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

// Centroids and Eval Points: every data row of n numbers. Only the numbers
// of rows of the right length are kept; a file with any other row fails.
void TestValueRows(LineCursor lines, size_t n, NumericArray& numbers, std::string& failure) {
  std::string field;
  std::string_view line;
  while (lines.Next(line)) {
    line = WithoutTrailingComma(line);
    const bool fits = FieldCount(line) == n;
    // The loop does not stop here: the remaining rows are still tested, and a field that is no
    // number replaces this message with the more specific one.
    if (!fits) failure = kCoordinateCount;
    ForEachField(line, field, [&](const std::string& f) {
      if (const auto v = os::ParseNumber(f)) {
        // Storing only fitting rows keeps the vector within the room the caller reserved for them.
        if (fits) numbers.Values.push_back(*v);
      } else {
        failure = kNonNumericCoordinates;
      }
    });
  }
}

// A width of 0 or below would put no cell in any bin, so every cell of the
// run would be an outlier; it fails here like a standard deviation of 0.
void TestBinWidths(std::string_view line, const std::vector<std::string>& names, NumericArray& numbers,
                   std::string& failure) {
  line = WithoutTrailingComma(line);
  if (FieldCount(line) != names.size()) failure = kBinWidthCount;
  std::string field;
  size_t j = 0;
  ForEachField(line, field, [&](const std::string& f) {
    if (const auto v = os::ParseNumber(f)) {
      numbers.Values.push_back(*v);
      // A row with more widths than names has no name to show for the surplus; the wrong count has
      // already set a failure.
      if (*v <= 0 && j < names.size()) failure = VariableProblem(names[j], "Bin Width value must be greater than 0", f);
    } else {
      failure = kNonNumericBinWidths;
    }
    // Counted for non-numeric fields too, so later widths are still matched with their own
    // variable.
    ++j;
  });
}

// A standard deviation of 0 (a constant variable) or below would divide every
// standardized value by nothing, so it fails here rather than in every cell.
// Both rows hold exactly the row name and one value per variable: surplus
// standard deviations fail the file as surplus means do.
void TestParams(std::string_view meanLine, std::string_view deviationLine, const std::vector<std::string>& names,
                NumericArray& numbers, std::string& failure) {
  const size_t n = names.size();
  meanLine = WithoutTrailingComma(meanLine);
  deviationLine = WithoutTrailingComma(deviationLine);
  // One more than the variables, for the row name in front. The return below protects the indexes
  // up to n in the loop, and no row is split into strings before its length is known.
  if (FieldCount(meanLine) != n + 1 || FieldCount(deviationLine) != n + 1) {
    failure = kStatisticCount;
    return;
  }
  const auto means = SplitRLine(meanLine);
  const auto deviations = SplitRLine(deviationLine);
  // Stores mean and deviation in turn, which is the n x 2 layout kept row after row. Means 5,7 and
  // deviations 1,2 become 5,1,7,2, so At(1, 0) reads Values[1 * 2 + 0], the mean 7.
  for (size_t j = 0; j < n; ++j) {
    // Field 0 is the row name, so variable j stands in field j + 1.
    const auto mean = os::ParseNumber(means[j + 1]);
    if (mean)
      numbers.Values.push_back(*mean);
    else
      failure = VariableProblem(names[j], "Non-numeric Mean value", means[j + 1]);
    if (const auto sd = os::ParseNumber(deviations[j + 1]); !sd) {
      failure = VariableProblem(names[j], "Non-numeric Standard Deviation value", deviations[j + 1]);
    } else {
      numbers.Values.push_back(*sd);
      if (*sd <= 0)
        failure = VariableProblem(names[j], "Standard Deviation value must be greater than 0", deviations[j + 1]);
    }
  }
}

// The data lines, and how many of them have n fields.
struct DataLines {
  size_t count = 0;
  size_t fitting = 0;
};

// The cursor comes by value, so counting leaves the caller's cursor at the first data line, ready
// for the tests.
DataLines CountDataLines(LineCursor lines, size_t n) {
  DataLines counted;
  std::string_view line;
  while (lines.Next(line)) {
    ++counted.count;
    if (FieldCount(WithoutTrailingComma(line)) == n) ++counted.fitting;
  }
  return counted;
}

// The lines the file text shows: all of a short file; of Eval Points the
// header, the first three data lines and, past five, the last three.
RShownLines ShownLines(RFileKind kind, std::string_view text, size_t dataLines) {
  RShownLines shown;
  LineCursor lines(text);
  std::string_view line;
  for (size_t i = 0; lines.Next(line); ++i) {
    if (kind != RFileKind::EvalPoints || i <= 3)
      shown.head.push_back(line);
    else if (dataLines > 5 && i + 3 > dataLines)
      shown.tail.push_back(line);
  }
  return shown;
}

}  // namespace

// Only one comma goes: "a,b,," becomes "a,b," and still has an empty third field.
std::string_view WithoutTrailingComma(std::string_view line) {
  if (!line.empty() && line.back() == ',') line.remove_suffix(1);
  return line;
}

// Costs one string per field, so this file calls it on a line only after FieldCount has shown that
// the line is not too long.
std::vector<std::string> SplitRLine(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  ForEachField(line, field, [&fields](const std::string& f) { fields.push_back(f); });
  return fields;
}

RFileLoad ReadRResultBytes(RFileKind kind, std::string bytes, const std::string& path, const std::string& fileName) {
  bool bigEndian = false;
  size_t mark = 0;
  // Has to come before the NUL test, since plain Latin letters in UTF-16 have a zero byte each.
  // The mark's length is skipped in the conversion, so it does not reach the first name.
  if (os::IsUtf16(bytes, bigEndian, mark)) {
    // R writes UTF-16 when asked to (fileEncoding = "UTF-16"), and so does
    // a spreadsheet that saves "Unicode" text.
    std::string text;
    if (!os::Utf16ToUtf8(std::string_view(bytes).substr(mark), bigEndian, text))
      return Failed(std::string("Unreadable UTF-16 Text!") + kCrLf +
                    "The file begins as UTF-16 text, but breaks off inside a character or holds half of one: it may "
                    "be damaged, or cut short while it was written.");
    bytes = std::move(text);
  }
  if (bytes.find('\0') != std::string::npos) {
    return Failed(
        std::string("Not a Text File!") + kCrLf +
        "The file holds NUL characters (bytes of value zero), which no text in UTF-8, UTF-16 or the ANSI code "
        "page does: it may be a binary file, or text in another encoding (such as UTF-32).  Save it from R "
        "with write.csv.");
  }
  // Left in place, these three bytes would become part of the first variable name.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // Bytes that are valid UTF-8 are never converted; anything else is taken as the ANSI code page,
  // so the names are UTF-8 from here on.
  if (!os::IsValidUtf8(bytes)) bytes = os::Cp1252ToUtf8(bytes);
  // From here on the bytes must not change: the header, the lines and the shown lines all point
  // into them.
  const std::string_view text = bytes;
  LineCursor lines(text);
  std::string_view header;
  if (!lines.Next(header))
    return Failed(std::string("Empty File!") + kCrLf + "The first line of the file should hold the variable names.");
  header = WithoutTrailingComma(header);
  const size_t nameFields = FieldCount(header);
  const size_t skipped = kind == RFileKind::Params ? 1 : 0;
  // Judged by counting commas, before a string is made for any field. Params may have 247 fields,
  // the row name and 246 variables.
  if (nameFields > kMaxRVariables + skipped) return Failed(TooManyVariables(nameFields - skipped));

  auto record = std::make_shared<StatsFileRecord>();
  record->Names = SplitRLine(header);
  // The test for empty matters when the first line is blank: there is then no field to remove, and
  // the file fails just below for having no names.
  if (skipped && !record->Names.empty()) record->Names.erase(record->Names.begin());
  const size_t n = record->Names.size();
  if (n == 0) return Failed(NoNames(kind));
  for (size_t j = 0; j < n; ++j)
    if (record->Names[j].size() > kMaxRNameLength) return Failed(NameTooLong(j + 1));

  const DataLines data = CountDataLines(lines, n);
  NumericArray& numbers = record->Numbers;
  std::string failure;
  switch (kind) {
    case RFileKind::Centroids:
    case RFileKind::EvalPoints:
      if (data.count == 0) return Failed(NoRows(kind));
      if (kind == RFileKind::Centroids && data.count > kMaxRClusters) return Failed(TooManyClusters(data.count));
      // Reserves room for fitting rows only, so a large file whose rows have the wrong length
      // takes no memory for numbers.
      numbers.Values.reserve(data.fitting * n);
      TestValueRows(lines, n, numbers, failure);
      // With one centroid no cell has a second membership, so its confusion
      // index cannot be formed anywhere.
      if (failure.empty() && kind == RFileKind::Centroids && data.count < 2)
        failure = std::string("Only One Centroid!") + kCrLf +
                  "The classification needs at least two cluster centroids, one row of coordinates for each.";
      numbers.Dimensions = 2;
      // Equals the number of rows stored whenever no failure is set, because a single row of
      // another length fails the file.
      numbers.Rows = static_cast<int64_t>(data.count);
      numbers.Columns = static_cast<int64_t>(n);
      break;
    case RFileKind::BinWidths: {
      if (data.count > 1) return Failed(BinWidthRows("Too Many Rows of Data!", "should only be"));
      if (data.count < 1) return Failed(BinWidthRows("No Bin Width Data!", "should be"));
      std::string_view line;
      lines.Next(line);
      TestBinWidths(line, record->Names, numbers, failure);
      numbers.Dimensions = 1;
      numbers.Rows = static_cast<int64_t>(n);
      numbers.Columns = 1;
      break;
    }
    case RFileKind::Params: {
      if (data.count != 2) return Failed(ParamsRows());
      std::string_view means, deviations;
      lines.Next(means);
      lines.Next(deviations);
      TestParams(means, deviations, record->Names, numbers, failure);
      numbers.Dimensions = 2;
      // The file has a row of means and a row of deviations; the record turns this round to one
      // row per variable.
      numbers.Rows = static_cast<int64_t>(n);
      numbers.Columns = 2;
      break;
    }
  }
  // Past this line the numbers fill Rows x Columns completely; a failed test may have left gaps,
  // and the record is dropped with them.
  if (!failure.empty()) return Failed(std::move(failure));

  // Built while the decoded text is still alive, since the shown lines are views into it.
  auto account = BuildRFileAccount(kind, *record, ShownLines(kind, text, data.count), fileName, path);
  record->DisplayText = std::move(account.displayText);
  record->Summary = std::move(account.summary);
  return {std::move(record), {}};
}

RFileLoad ReadRResultFile(RFileKind kind, const std::string& path, const std::string& fileName) {
  std::string text;
  // Every os::Error, the one thrown here for a path that is no regular file included, becomes a
  // message; other exceptions pass on to the caller.
  try {
    // A FIFO would hold the reader in its open, a device feed it without end.
    if (!os::IsRegularFile(path)) throw os::Error(os::err::CannotOpen, "", "");
    text = os::ReadFile(path);
  } catch (const os::Error&) {
    return Failed(std::string("Unable to Read File!") + kCrLf + "The file '" + path +
                  "' cannot be opened.  It may not exist, or another program may hold it.");
  }
  return ReadRResultBytes(kind, std::move(text), path, fileName);
}

}  // namespace quarnel
