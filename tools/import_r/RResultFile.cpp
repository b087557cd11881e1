#include "tools/import_r/RResultFile.h"

#include <optional>

#include "platform/os/Error.h"
#include "platform/os/Locale.h"
#include "platform/os/TextFiles.h"
#include "tools/import_r/RFileAccount.h"

namespace quarnel {
namespace {

constexpr const char* kRResultFileCrLf = "\r\n";

const char* const kCoordinateCount = "Number of coordinate values in row is different than number of variables...";
const char* const kNonNumericCoordinates = "Non-numeric centroid coordinates...";
const char* const kBinWidthCount = "Number of bin width values in row is different than number of variables...";
const char* const kNonNumericBinWidths = "Non-numeric Bin Width values...";
const char* const kStatisticCount = "Number of statistic values in row is different than number of variables...";

std::string BinWidthRows(const char* heading, const char* should) {
  return std::string(heading) + kRResultFileCrLf + "There " + should +
         " a single row of data following the variable names.  Each Bin Width value "
         "in this row should correspond to one of the variables.";
}

std::string ParamsRows() {
  return std::string("Too Many Rows of Data!") + kRResultFileCrLf +
         "There should be exactly two rows of data following the variable names.  The first row should contain "
         "the Means and the second should contain the Standard Deviations corresponding to each variable.";
}

std::string VariableProblem(const std::string& name, const std::string& what, const std::string& field) {
  return "Problem with Variable " + name + ":" + kRResultFileCrLf + "  --> " + what + " [value = " + field + "]...";
}

std::string NoNames(RFileKind kind) {
  return std::string("No Variable Names!") + kRResultFileCrLf +
         (kind == RFileKind::Params
              ? "The first line of the file should hold one field for the row names, followed by the variable names."
              : "The first line of the file should hold the variable names.");
}

std::string NoRows(RFileKind kind) {
  if (kind == RFileKind::Centroids)
    return std::string("No Centroid Data!") + kRResultFileCrLf +
           "There should be one row of coordinates following the variable names for each cluster centroid.";
  return std::string("No Evaluation Points Data!") + kRResultFileCrLf +
         "There should be one row of values following the variable names for each evaluation point.";
}

// Values of a list of rows: every row of n numbers.
void TestValueRows(const std::vector<std::string>& lines, size_t n, StatsFileRecord& record, std::string& failure) {
  std::vector<std::string> fields;
  record.Values.reserve(lines.size() - 1);
  for (size_t r = 1; r < lines.size(); ++r) {
    fields = SplitRLine(WithoutTrailingComma(lines[r]));
    if (fields.size() != n) failure = kCoordinateCount;
    std::vector<double> row;
    row.reserve(fields.size());
    for (const auto& field : fields) {
      if (const auto v = os::ParseNumber(field))
        row.push_back(*v);
      else
        failure = kNonNumericCoordinates;
    }
    record.Values.push_back(std::move(row));
  }
}

void TestBinWidths(const std::vector<std::string>& lines, size_t n, StatsFileRecord& record, std::string& failure) {
  if (lines.size() > 2) {
    failure = BinWidthRows("Too Many Rows of Data!", "should only be");
    return;
  }
  if (lines.size() < 2) {
    failure = BinWidthRows("No Bin Width Data!", "should be");
    return;
  }
  const auto fields = SplitRLine(WithoutTrailingComma(lines[1]));
  if (fields.size() != n) failure = kBinWidthCount;
  std::vector<double> row;
  for (const auto& field : fields) {
    if (const auto v = os::ParseNumber(field))
      row.push_back(*v);
    else
      failure = kNonNumericBinWidths;
  }
  record.Values.push_back(std::move(row));
}

// A standard deviation of 0 (a constant variable) or below would divide every
// standardized value by nothing, so it fails here rather than in every cell.
void TestParams(const std::vector<std::string>& lines, size_t n, StatsFileRecord& record, std::string& failure) {
  if (lines.size() != 3) {
    failure = ParamsRows();
    return;
  }
  const auto means = SplitRLine(WithoutTrailingComma(lines[1]));
  const auto deviations = SplitRLine(WithoutTrailingComma(lines[2]));
  for (size_t j = 0; j < n; ++j) {
    if (means.size() != n + 1) {
      failure = kStatisticCount;
      continue;
    }
    std::vector<double> pair;
    const auto mean = os::ParseNumber(means[j + 1]);
    if (mean)
      pair.push_back(*mean);
    else
      failure = VariableProblem(record.Names[j], "Non-numeric Mean value", means[j + 1]);
    if (deviations.size() < n + 1) {
      failure = kStatisticCount;
    } else if (const auto sd = os::ParseNumber(deviations[j + 1]); !sd) {
      failure = VariableProblem(record.Names[j], "Non-numeric Standard Deviation value", deviations[j + 1]);
    } else {
      pair.push_back(*sd);
      if (*sd <= 0)
        failure =
            VariableProblem(record.Names[j], "Standard Deviation value must be greater than 0", deviations[j + 1]);
    }
    record.Values.push_back(std::move(pair));
  }
}

NumericArray NumbersOf(RFileKind kind, const std::vector<std::vector<double>>& rows, size_t n) {
  NumericArray numbers;
  if (kind == RFileKind::BinWidths) {
    numbers.Dimensions = 1;
    numbers.Rows = static_cast<int64_t>(n);
    numbers.Columns = 1;
    numbers.Values = rows.front();
    return numbers;
  }
  numbers.Dimensions = 2;
  numbers.Rows = static_cast<int64_t>(rows.size());
  numbers.Columns = static_cast<int64_t>(kind == RFileKind::Params ? 2 : n);
  numbers.Values.reserve(rows.size() * static_cast<size_t>(numbers.Columns));
  for (const auto& row : rows) numbers.Values.insert(numbers.Values.end(), row.begin(), row.end());
  return numbers;
}

RFileLoad Failed(std::string message) { return {nullptr, std::move(message)}; }

}  // namespace

std::string_view WithoutTrailingComma(std::string_view line) {
  if (!line.empty() && line.back() == ',') line.remove_suffix(1);
  return line;
}

std::vector<std::string> SplitRLine(std::string_view line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    std::string_view raw = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    std::string field;
    field.reserve(raw.size());
    for (char c : raw)
      if (c != '"') field += c;
    fields.push_back(std::move(field));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

RFileLoad ReadRResultLines(RFileKind kind, const std::vector<std::string>& lines, const std::string& path,
                           const std::string& fileName) {
  if (lines.empty())
    return Failed(std::string("Empty File!") + kRResultFileCrLf +
                  "The first line of the file should hold the variable names.");
  auto record = std::make_shared<StatsFileRecord>();
  record->Names = SplitRLine(WithoutTrailingComma(lines.front()));
  if (kind == RFileKind::Params && !record->Names.empty()) record->Names.erase(record->Names.begin());
  const size_t n = record->Names.size();
  if (n == 0) return Failed(NoNames(kind));

  std::string failure;
  switch (kind) {
    case RFileKind::Centroids:
    case RFileKind::EvalPoints:
      if (lines.size() < 2) return Failed(NoRows(kind));
      TestValueRows(lines, n, *record, failure);
      // With one centroid no cell has a second membership, so its confusion
      // index cannot be formed anywhere.
      if (failure.empty() && kind == RFileKind::Centroids && record->Values.size() < 2)
        failure = std::string("Only One Centroid!") + kRResultFileCrLf +
                  "The classification needs at least two cluster centroids, one row of coordinates for each.";
      break;
    case RFileKind::BinWidths:
      TestBinWidths(lines, n, *record, failure);
      break;
    case RFileKind::Params:
      TestParams(lines, n, *record, failure);
      break;
  }
  if (!failure.empty()) return Failed(std::move(failure));

  record->Numbers = NumbersOf(kind, record->Values, n);
  auto account = BuildRFileAccount(kind, *record, lines, fileName, path);
  record->DisplayText = std::move(account.displayText);
  record->Summary = std::move(account.summary);
  return {std::move(record), {}};
}

RFileLoad ReadRResultFile(RFileKind kind, const std::string& path, const std::string& fileName) {
  std::vector<std::string> lines;
  try {
    lines = os::ReadTextLines(path);
  } catch (const os::Error&) {
    return Failed(std::string("Unable to Read File!") + kRResultFileCrLf + "The file '" + path +
                  "' cannot be opened.  It may not exist, or another program may hold it.");
  }
  return ReadRResultLines(kind, lines, path, fileName);
}

}  // namespace quarnel
