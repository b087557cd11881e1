// The four R result file readers on arbitrary bytes: the first byte picks
// the kind of file, the rest is the file. Whatever a reader accepts must
// hold finite values in the shape its header and rows imply, standard
// deviations and bin widths above 0, and accounts that read as rich text
// and name every variable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/forms/RichText.h"
#include "tools/import_r/RResultFile.h"

namespace {

using quarnel::RFileKind;

// Data lines as the readers count them: lines end at LF, CR LF or CR, and a
// final line end adds none.
int64_t DataLines(const std::string& text) {
  int64_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    ++lines;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') ++lines;
  return lines - 1;
}

void CheckShape(RFileKind kind, const quarnel::StatsFileRecord& record, int64_t dataLines) {
  const auto& numbers = record.Numbers;
  const auto n = static_cast<int64_t>(record.Names.size());
  if (n < 1 || n > static_cast<int64_t>(quarnel::kMaxRVariables))
    quarnel::fuzz::Fault("a file of " + std::to_string(n) + " variables passed");
  int64_t rows = 0, columns = 0;
  switch (kind) {
    case RFileKind::Centroids:
    case RFileKind::EvalPoints:
      rows = dataLines, columns = n;
      break;
    case RFileKind::BinWidths:
      rows = n, columns = 1;
      break;
    case RFileKind::Params:
      rows = n, columns = 2;
      break;
  }
  if (numbers.Rows != rows || numbers.Columns != columns ||
      numbers.Values.size() != static_cast<size_t>(rows * columns))
    quarnel::fuzz::Fault("the numbers are " + std::to_string(numbers.Rows) + " x " + std::to_string(numbers.Columns) +
                         " (" + std::to_string(numbers.Values.size()) + " values), not " + std::to_string(rows) +
                         " x " + std::to_string(columns));
  if (kind == RFileKind::Centroids && (rows < 2 || rows > static_cast<int64_t>(quarnel::kMaxRClusters)))
    quarnel::fuzz::Fault(std::to_string(rows) + " centroids passed");
  for (size_t i = 0; i < numbers.Values.size(); ++i) {
    const double v = numbers.Values[i];
    if (!std::isfinite(v)) quarnel::fuzz::Fault("a value that is not finite passed");
    if (kind == RFileKind::BinWidths && !(v > 0)) quarnel::fuzz::Fault("a bin width of 0 or below passed");
    if (kind == RFileKind::Params && i % 2 == 1 && !(v > 0))
      quarnel::fuzz::Fault("a standard deviation of 0 or below passed");
  }
}

void CheckAccounts(const quarnel::StatsFileRecord& record) {
  if (!forms::RichText::LooksLikeRtf(record.DisplayText)) quarnel::fuzz::Fault("the display text is no rich text");
  const std::string shown = forms::RichText::Parse(record.DisplayText).PlainText();
  const std::string summary = forms::RichText::Parse("{\\rtf1 " + record.Summary + "}").PlainText();
  for (size_t k = 0; k < record.Names.size(); ++k) {
    const std::string listed = std::to_string(k + 1) + "] " + record.Names[k];
    if (shown.find(listed) == std::string::npos)
      quarnel::fuzz::Fault("the display text does not list '" + listed + "'");
    if (summary.find(listed) == std::string::npos) quarnel::fuzz::Fault("the summary does not list '" + listed + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::fuzz::InstallSilentDriver();
  if (size == 0) return 0;
  const auto kind = static_cast<RFileKind>(data[0] % 4);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto load = quarnel::ReadRResultBytes(kind, bytes, "/fuzz/file.csv", "file.csv");
  if (!load.record) {
    if (load.failure.empty()) quarnel::fuzz::Fault("a refused file has no message");
    return 0;
  }
  // The lines as the reader saw them: after its mark and code-page decoding.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  CheckShape(kind, *load.record, DataLines(bytes));
  CheckAccounts(*load.record);
  return 0;
}
