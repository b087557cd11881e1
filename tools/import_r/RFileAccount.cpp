/*
 * Turns one loaded R result file into RTF text in two forms: a complete document for display and a
 * fragment for a summary. BuildRFileAccount prepares the values section and the file's lines once,
 * then runs them through Body twice with a different opening, file name and ending. Names and
 * lines that come from the file pass through RtfEscape, while the fixed texts are already RTF and
 * must not.
 */
#include "tools/import_r/RFileAccount.h"

#include <cstddef>

#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/os/Locale.h"

namespace quarnel {
namespace {

// The title opens the display document, the heading opens the summary fragment, and namePrefix
// stands before each variable's number.
struct KindTexts {
  const char* title;
  const char* heading;
  const char* namePrefix;
};

KindTexts TextsOf(RFileKind kind) {
  switch (kind) {
    case RFileKind::Centroids:
      return {"\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Centroids --\\b0 ",
              "\\par \\pard\\b -- Centroids ----------------------------\\b0 ", "\\par     "};
    case RFileKind::BinWidths:
      return {"\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Bin Widths --\\b0 ",
              "\\par\\b -- Bin Widths ----------------------------\\b0 ", "\\par   "};
    case RFileKind::Params:
      return {"\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Params --\\b0 ",
              "\\par\\b -- Params ----------------------------\\b0 ", "\\par   "};
    case RFileKind::EvalPoints:
      break;
  }
  return {"\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Eval Points --\\b0 ",
          "\\par \\pard\\b -- Eval Points ----------------------------\\b0 ", "\\par     "};
}

// Fixed at eight decimals, so 0.5 shows as 0.50000000.
std::string Value(double v) { return os::FormatNumber(v, "0.00000000"); }

std::string FileLine(std::string_view line) { return "\\par " + forms::RtfEscape(line) + kCrLf; }

// The pieces of the values section, each one line of the account.
std::vector<std::string> ValuesSection(RFileKind kind, const StatsFileRecord& record) {
  // The layout of Numbers depends on the kind, and each must cover every entry of Names, which
  // sets the loop bounds.
  std::vector<std::string> pieces;
  const auto& names = record.Names;
  const NumericArray& numbers = record.Numbers;
  switch (kind) {
    case RFileKind::Centroids:
      pieces.push_back("\\par\\b Centroid Count = " + std::to_string(numbers.Rows) + "\\b0");
      pieces.emplace_back("\\par ");
      // One row per centroid and one column per variable: 2 centroids with 3 variables give 2
      // opening pieces and 2 x 4 more, 10 in all.
      for (int64_t k = 0; k < numbers.Rows; ++k) {
        pieces.push_back("\\par\\b Centroid #" + std::to_string(k + 1) + "\\b0");
        for (size_t j = 0; j < names.size(); ++j)
          pieces.push_back("\\par     -- " + forms::RtfEscape(names[j]) + ": " +
                           Value(numbers.At(k, static_cast<int64_t>(j))));
      }
      break;
    case RFileKind::BinWidths:
      pieces.emplace_back("\\par\\b Bin Widths\\b0");
      for (size_t j = 0; j < names.size(); ++j)
        pieces.push_back("\\par   -- " + forms::RtfEscape(names[j]) + " = " +
                         Value(numbers.At(static_cast<int64_t>(j))));
      break;
    case RFileKind::Params:
      pieces.emplace_back("\\par\\b Variable Params:\\b0");
      // Here the variables are the rows, with the mean in column 0 and the standard deviation in
      // column 1.
      for (size_t j = 0; j < names.size(); ++j) {
        pieces.push_back("\\par   -- " + forms::RtfEscape(names[j]) + ":");
        pieces.push_back("\\par      --\\i Mean \\i0= " + Value(numbers.At(static_cast<int64_t>(j), 0)));
        pieces.push_back("\\par      --\\i Standard Deviation \\i0= " + Value(numbers.At(static_cast<int64_t>(j), 1)));
      }
      break;
    case RFileKind::EvalPoints:
      // Only the row count is given; the values themselves appear just as the sample lines of
      // RFileText.
      pieces.push_back("\\par\\b Bin Count = " + std::to_string(numbers.Rows) + "\\b0");
      pieces.emplace_back("\\par ");
      break;
  }
  return pieces;
}

// Pieces 2 to 10 of an account; `named` is what "Filename =" shows.
std::string Body(const KindTexts& texts, const char* opening, const StatsFileRecord& record,
                 const std::vector<std::string>& values, const std::string& named, const std::string& fileText,
                 const char* closing) {
  std::string out;
  // RTF readers ignore bare line breaks, so the added kCrLf only divides the source; the breaks a
  // reader sees come from \par.
  auto piece = [&out](const std::string& p) {
    out += p;
    out += kCrLf;
  };
  piece(opening);
  piece("\\par\\fs16 \\pard\\b Filename = \\b0\\i " + forms::RtfEscape(named) + " \\i0 ");
  piece("\\par\\b Variable Count = " + std::to_string(record.Names.size()) + "\\b0");
  for (size_t k = 0; k < record.Names.size(); ++k)
    piece(texts.namePrefix + std::to_string(k + 1) + "] " + forms::RtfEscape(record.Names[k]));
  for (const auto& v : values) piece(v);
  piece("\\par -------------------------");
  piece("\\par Actual File Text:");
  // Shows the file's lines in font 1 and switches to font 2 afterwards, so that what follows is
  // not set in font 1.
  piece("\\par \\pard\\f1\\fs16 " + fileText + "\\f2\\fs17 ");
  piece(closing);
  return out;
}

}  // namespace

// Three kinds show the head lines alone and ignore the tail. Eval Points adds two rows of dots and
// then the tail, marking the lines left out between.
std::string RFileText(RFileKind kind, const RShownLines& lines) {
  std::string text;
  for (const auto line : lines.head) text += FileLine(WithoutTrailingComma(line));
  if (kind != RFileKind::EvalPoints) return text;
  for (int i = 0; i < 2; ++i) text += std::string("\\par    ...   ...   ...") + kCrLf;
  for (const auto line : lines.tail) {
    // Tail lines are split into fields and joined again with bare commas, whereas head lines keep
    // their own spacing.
    std::string joined;
    for (const auto& field : SplitRLine(WithoutTrailingComma(line))) {
      if (!joined.empty()) joined += ',';
      joined += field;
    }
    text += FileLine(joined);
  }
  return text;
}

RFileAccount BuildRFileAccount(RFileKind kind, const StatsFileRecord& record, const RShownLines& lines,
                               const std::string& fileName, const std::string& path) {
  const KindTexts texts = TextsOf(kind);
  const auto values = ValuesSection(kind, record);
  const std::string fileText = RFileText(kind, lines);
  RFileAccount account;
  // The header opens the group that the "}" in the closing piece ends, and defines fonts 0 to 2
  // that Body and the title refer to.
  account.displayText = std::string(
                            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                            "Arial;}{\\f1\\fmodern\\fprq1"
                            "\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}") +
                        kCrLf + Body(texts, texts.title, record, values, fileName, fileText, "\\par }");
  // Has no header and no closing brace, so it must be placed inside a document that defines the
  // same font numbers. It names the file by path, where the display shows fileName.
  account.summary = Body(texts, texts.heading, record, values, path, fileText, "\\par ");
  return account;
}

}  // namespace quarnel
