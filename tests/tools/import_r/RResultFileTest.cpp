// The four R result file readers on small files written here: how lines and
// fields are cut, which file passes, which message a bad one gets, and what
// the two accounts of a loaded file say.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/forms/RichText.h"
#include "platform/host/Error.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/import_r/RFileAccount.h"
#include "tools/import_r/RResultFile.h"

namespace quarnel {
namespace {

// Returns what follows the last slash. Without a slash find_last_of gives npos, and npos + 1 wraps
// to 0, so the whole path comes back; a path ending in a slash gives an empty name.
std::string ReturnFilenameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds file bytes from the reader's own limits, so the limit cases below move along when a kMax
// constant changes.
std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class RFiles : public ::testing::Test {
 protected:
  // Writes bytes to name in dir_ and hands that file to the reader. The default name is shared by
  // the calls of a test: ofstream truncates, so a later load replaces the earlier file.
  RFileLoad Load(RFileKind kind, const std::string& bytes, const std::string& name = "file.csv") {
    {
      // Binary mode keeps CR and LF exactly as the test gives them. The inner block ends before
      // the read because the stream's destructor flushes and closes the file; without it the
      // reader could find bytes missing.
      std::ofstream out(dir_ / name, std::ios::binary);
      out << bytes;
    }
    return ReadRResultFile(kind, dir_ / name, name);
  }
  fixtures::TempDir dir_;
};

// The comma is dropped before the split: "a,b,," loses one comma, becomes "a,b," and splits into
// a, b and an empty field, whereas "a,b," gives just two. An empty line has no fields, but a line
// of blanks has one empty field.
TEST(RLine, DropsOneTrailingCommaSplitsAtEveryCommaAndCleansEachField) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,", {"a", "b"}},
      {"a,b,,", {"a", "b", ""}},
      {" \"elev\" , \"slope\" ", {"elev", "slope"}},
      {"\"a,b\",c", {"a", "b", "c"}},  // no quoting rule
      {"", {}},
      {"   ", {""}},
      {"\t1 ,2\t", {"\t1", "2\t"}},  // only blanks are trimmed
      {"x\"y\"z", {"xyz"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitRLine(WithoutTrailingComma(c.line)), c.fields) << c.line;
}

// CR LF must count as one line end. Read as two, it would put an empty line between the rows, and
// a centroid row without fields is refused for its count.
TEST_F(RFiles, LinesEndAtLfCrLfOrCrAndAFinalLineEndAddsNoLine) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    const std::string e = eol;
    const auto load = Load(RFileKind::Centroids, "\"a\",\"b\"" + e + "1,2" + e + "3,4" + e);
    ASSERT_TRUE(load.record) << load.failure;
    EXPECT_EQ(load.record->Numbers.Rows, 2);
    // The same file without its last line end reads the same.
    const auto unterminated = Load(RFileKind::Centroids, "\"a\",\"b\"" + e + "1,2" + e + "3,4");
    ASSERT_TRUE(unterminated.record);
    EXPECT_EQ(unterminated.record->Numbers.Values, load.record->Numbers.Values);
  }
}

TEST_F(RFiles, GoodFilesOfEachKindGiveTheirNamesValuesAndNumbers) {
  {
    const auto c = Load(RFileKind::Centroids, "x,y,z\n1,2,3\n-0.5,1e-05,7\n");
    ASSERT_TRUE(c.record) << c.failure;
    EXPECT_EQ(c.record->Names, (std::vector<std::string>{"x", "y", "z"}));
    // Centroid values lie row by row: with three columns At(1, 1) is value 1 * 3 + 1 = 4, counted
    // from 0, which is 1e-05.
    EXPECT_EQ(c.record->Numbers.Values, (std::vector<double>{1, 2, 3, -0.5, 1e-05, 7}));
    EXPECT_EQ(c.record->Numbers.Dimensions, 2);
    EXPECT_EQ(c.record->Numbers.Rows, 2);
    EXPECT_EQ(c.record->Numbers.Columns, 3);
    EXPECT_EQ(c.record->Numbers.At(1, 1), 1e-05);
    // Rows run from 0 to 1 here, so row 2 must throw rather than read past the values.
    EXPECT_THROW(c.record->Numbers.At(2, 0), host::Error);
  }
  {
    const auto b = Load(RFileKind::BinWidths, "\"x\",\"y\"\n0.25,4\n");
    ASSERT_TRUE(b.record) << b.failure;
    EXPECT_EQ(b.record->Numbers.Dimensions, 1);
    EXPECT_EQ(b.record->Numbers.At(0), 0.25);
    EXPECT_EQ(b.record->Numbers.At(1), 4);
  }
  {
    // write.csv(rbind(mean = m, sd = s)): row names and an empty first header field.
    const auto p = Load(RFileKind::Params, "\"\",\"x\",\"y\"\n\"mean\",10,20\n\"sd\",2,0.5\n");
    ASSERT_TRUE(p.record) << p.failure;
    EXPECT_EQ(p.record->Names, (std::vector<std::string>{"x", "y"}));
    // Params are turned round on reading: the file has a row of means and a row of deviations, the
    // record has a pair for each variable. The rows 10,20 and 2,0.5 become 10, 2, 20, 0.5, so
    // At(variable, 0) is the mean and At(variable, 1) the standard deviation.
    EXPECT_EQ(p.record->Numbers.Values, (std::vector<double>{10, 2, 20, 0.5}));
    EXPECT_EQ(p.record->Numbers.At(1, 0), 20);
    EXPECT_EQ(p.record->Numbers.At(1, 1), 0.5);
  }
  {
    const auto e = Load(RFileKind::EvalPoints, "x,y\n1,2\n3,4\n5,6\n");
    ASSERT_TRUE(e.record) << e.failure;
    EXPECT_EQ(e.record->Numbers.Rows, 3);
    EXPECT_EQ(e.record->Numbers.At(2, 1), 6);
  }
}

// In centroid files a later bad row replaces the message of an earlier one: "x,1,2" before "1,2"
// reports the count, the other way round the non-numeric value. In the Params case where the
// standard deviation of a and the mean of b are both bad, the mean of b is reported.
TEST_F(RFiles, EachBadFileFailsWithTheMessageOfItsLastFailedTest) {
  struct Case {
    const char* what;
    RFileKind kind;
    // A std::string because the limit cases are put together at run time. At the cluster limit,
    // kMaxRClusters - 1 rows of 1 and a last row of 2 make exactly kMaxRClusters rows, which must
    // load.
    std::string bytes;
    // Part of the expected failure text. An empty string marks a file that must load.
    const char* message;
  } cases[] = {
      {"NA centroid", RFileKind::Centroids, "a,b\n1,NA\n2,3\n", "Non-numeric centroid coordinates..."},
      {"short row", RFileKind::Centroids, "a,b\n1\n2,3\n", "Number of coordinate values in row is different"},
      {"trailing empty line", RFileKind::Centroids, "a,b\n1,2\n3,4\n\n", "Number of coordinate values"},
      {"non-numeric then short: the later wins", RFileKind::Centroids, "a,b,c\nx,1,2\n1,2\n",
       "Number of coordinate values"},
      {"short then non-numeric: the later wins", RFileKind::Centroids, "a,b,c\n1,2\nx,1,2\n",
       "Non-numeric centroid coordinates..."},
      {"one centroid", RFileKind::Centroids, "a,b\n1,2\n", "Only One Centroid!"},
      {"header only", RFileKind::Centroids, "a,b\n", "No Centroid Data!"},
      {"empty file", RFileKind::Centroids, "", "Empty File!"},
      {"no names", RFileKind::Centroids, "\n\n\n", "No Variable Names!"},
      {"eval point row too long", RFileKind::EvalPoints, "a,b\n1,2\n1,2,3\n", "Number of coordinate values"},
      {"eval points header only", RFileKind::EvalPoints, "a,b\n", "No Evaluation Points Data!"},
      {"two bin width rows", RFileKind::BinWidths, "a,b\n1,2\n1,2\n", "Too Many Rows of Data!"},
      {"bin widths with an empty last line", RFileKind::BinWidths, "a,b\n1,2\n\n", "Too Many Rows of Data!"},
      {"no bin widths", RFileKind::BinWidths, "a,b\n", "No Bin Width Data!"},
      {"bin width count", RFileKind::BinWidths, "a,b\n1\n", "Number of bin width values in row"},
      {"bin width NA", RFileKind::BinWidths, "a,b\n1,NA\n", "Non-numeric Bin Width values..."},
      {"empty bin width row", RFileKind::BinWidths, "a,b\n\n", "Number of bin width values in row"},
      {"one params row", RFileKind::Params, "\"\",a\nmean,1\n", "exactly two rows of data"},
      {"params with an empty last line", RFileKind::Params, "\"\",a\nmean,1\nsd,1\n\n", "exactly two rows"},
      {"params means count", RFileKind::Params, "\"\",a,b\nmean,1\nsd,1,2\n", "Number of statistic values"},
      {"params short sd line", RFileKind::Params, "\"\",a,b\nmean,1,2\nsd,1\n", "Number of statistic values"},
      // Surplus standard deviations are refused as surplus means are.
      {"params long sd line", RFileKind::Params, "\"\",a,b\nmean,1,2\nsd,1,2,99\n", "Number of statistic values"},
      {"params long means line", RFileKind::Params, "\"\",a,b\nmean,1,2,99\nsd,1,2\n", "Number of statistic values"},
      // A width of 0 or below puts no cell in any bin.
      {"negative bin width", RFileKind::BinWidths, "a,b\n1,-0.5\n",
       "Problem with Variable b:\r\n  --> Bin Width value must be greater than 0 [value = -0.5]..."},
      {"zero bin width", RFileKind::BinWidths, "a,b\n0,1\n", "Problem with Variable a:"},
      // More than a classification can use: a wrong file picked.
      {"centroids past the cluster limit", RFileKind::Centroids, "a\n" + Repeated("1\n", kMaxRClusters + 1),
       "Too Many Clusters!"},
      {"centroids at the cluster limit", RFileKind::Centroids, "a\n" + Repeated("1\n", kMaxRClusters - 1) + "2\n", ""},
      {"names past the variable limit", RFileKind::EvalPoints, Repeated("v,", kMaxRVariables + 1) + "\n1\n",
       "Too Many Variables!"},
      {"params names past the limit", RFileKind::Params, "\"\"," + Repeated("v,", kMaxRVariables + 1) + "\n",
       "Too Many Variables!"},
      {"a name past its limit", RFileKind::BinWidths, "a," + std::string(kMaxRNameLength + 1, 'n') + "\n1,1\n",
       "Variable Name Too Long!"},
      {"params header of one field", RFileKind::Params, "\"\"\nmean\nsd\n", "No Variable Names!"},
      {"mean of b beats sd of a", RFileKind::Params, "\"\",a,b\nmean,1,NA\nsd,x,2\n",
       "Problem with Variable b:\r\n  --> Non-numeric Mean value [value = NA]..."},
      {"sd of b", RFileKind::Params, "\"\",a,b\nmean,1,2\nsd,1,Inf\n",
       "Problem with Variable b:\r\n  --> Non-numeric Standard Deviation value [value = Inf]..."},
      {"constant variable", RFileKind::Params, "\"\",a,b\nmean,1,2\nsd,0,1\n",
       "Problem with Variable a:\r\n  --> Standard Deviation value must be greater than 0 [value = 0]..."},
      {"lines ended by LF read as lines: the old one-line reading is gone", RFileKind::BinWidths, "a,b\n1,2\n", ""},
  };
  for (const Case& c : cases) {
    const auto load = Load(c.kind, c.bytes);
    // This branch has to come first: Has would find an empty message in any failure text, and the
    // checks below expect no record.
    if (*c.message == 0) {
      EXPECT_TRUE(load.record) << c.what << ": " << load.failure;
      continue;
    }
    EXPECT_FALSE(load.record) << c.what;
    EXPECT_TRUE(Has(load.failure, c.message)) << c.what << ": " << load.failure;
  }
}

// Calls the reader directly instead of Load, because Load writes the file first: opening the pipe
// for writing would itself wait for a reader, and the missing file would come into being.
TEST_F(RFiles, WhatIsNoRegularFileIsRefusedUnreadLikeAMissingFile) {
  // A FIFO would block the reader in its open, /dev/zero feed it without end.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
  for (const std::string& path : {dir_ / "gone.csv", dir_ / "pipe.csv", std::string("/dev/zero"), dir_.path()}) {
    const auto load = ReadRResultFile(RFileKind::Params, path, ReturnFilenameOf(path));
    EXPECT_FALSE(load.record) << path;
    EXPECT_TRUE(Has(load.failure, "Unable to Read File!")) << load.failure;
    EXPECT_TRUE(Has(load.failure, path)) << load.failure;
  }
}

// Braces and backslashes are control characters in RTF, so the two variable names and the file
// name must arrive with a backslash before each of them. A missed one would open or end a group or
// start a control word and garble the text after it.
TEST_F(RFiles, TheDisplayTextNamesTheFileAndTheSummaryItsPathBothEscaped) {
  const auto load = Load(RFileKind::Centroids, "\"el{ev}\",b\\c\n0.5,-2\n1,2\n", "my{cent}.csv");
  ASSERT_TRUE(load.record) << load.failure;
  const std::string& shown = load.record->DisplayText;
  const std::string& summary = load.record->Summary;
  // With start position 0 rfind can match at the very beginning and nowhere else, so a result of 0
  // means the text starts with this header.
  EXPECT_EQ(shown.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
  EXPECT_TRUE(Has(shown, "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Centroids --\\b0 \r\n"));
  EXPECT_TRUE(Has(shown, "Filename = \\b0\\i my\\{cent\\}.csv \\i0 \r\n"));
  EXPECT_TRUE(Has(shown, "\\par\\b Variable Count = 2\\b0\r\n"));
  EXPECT_TRUE(Has(shown, "\\par     1] el\\{ev\\}\r\n\\par     2] b\\\\c\r\n"));
  EXPECT_TRUE(Has(shown,
                  "\\par\\b Centroid Count = 2\\b0\r\n\\par \r\n\\par\\b Centroid #1\\b0\r\n"
                  "\\par     -- el\\{ev\\}: 0.50000000\r\n\\par     -- b\\\\c: -2.00000000\r\n"));
  EXPECT_TRUE(Has(shown, "\\par Actual File Text:\r\n\\par \\pard\\f1\\fs16 \\par \"el\\{ev\\}\",b\\\\c\r\n"));
  EXPECT_TRUE(Has(shown, "\\par 1,2\r\n\\f2\\fs17 \r\n\\par }\r\n"));
  // The summary is a fragment: no header, its own heading, the full path in
  // "Filename =" only, and the file name elsewhere left alone.
  EXPECT_EQ(summary.rfind("\\par \\pard\\b -- Centroids ----------------------------\\b0 \r\n", 0), 0u);
  // The folder goes into the expected text unescaped, so this check relies on the temporary
  // folder's path having no brace or backslash.
  EXPECT_TRUE(Has(summary, "Filename = \\b0\\i " + dir_.path() + "/my\\{cent\\}.csv \\i0 "));
  EXPECT_FALSE(Has(summary, "{\\rtf"));
  EXPECT_EQ(summary.substr(summary.size() - 7), "\\par \r\n");
  // The escaped texts parse as rich text and show the names as written.
  EXPECT_TRUE(Has(forms::RichText::Parse(shown).PlainText(), "1] el{ev}"));
}

TEST_F(RFiles, TheValuesSectionOfEachKind) {
  const auto b = Load(RFileKind::BinWidths, "x,y\n0.5,2\n");
  ASSERT_TRUE(b.record);
  EXPECT_TRUE(Has(b.record->DisplayText,
                  "\\par\\b Bin Widths\\b0\r\n\\par   -- x = 0.50000000\r\n"
                  "\\par   -- y = 2.00000000\r\n"));
  EXPECT_TRUE(Has(b.record->DisplayText, "\\par   1] x\r\n"));
  const auto p = Load(RFileKind::Params, "\"\",x\nmean,1.5\nsd,0.25\n");
  ASSERT_TRUE(p.record);
  EXPECT_TRUE(Has(p.record->DisplayText,
                  "\\par\\b Variable Params:\\b0\r\n\\par   -- x:\r\n"
                  "\\par      --\\i Mean \\i0= 1.50000000\r\n"
                  "\\par      --\\i Standard Deviation \\i0= 0.25000000\r\n"));
  EXPECT_TRUE(Has(p.record->Summary, "\\par\\b -- Params ----------------------------\\b0 \r\n"));
  const auto e = Load(RFileKind::EvalPoints, "x\n1\n2\n");
  ASSERT_TRUE(e.record);
  // The count is the number of data rows, here 2. The dashed rule follows directly, so the points
  // are not listed one by one in this section.
  EXPECT_TRUE(Has(e.record->DisplayText, "\\par\\b Bin Count = 2\\b0\r\n\\par \r\n\\par -------------------------"));
}

// With 5 rows, rows 4 and 5 are left out and no tail follows; with 6, head and tail meet and no
// row is missing; with 7, row 4 alone drops out. The dots come in all four cases, even with 2 rows
// where nothing is skipped.
TEST_F(RFiles, TheFileTextOfEvalPointsKeepsTheHeadThreeRowsDotsAndPastFiveRowsTheLastThree) {
  // Rows get blanks, quotes and a trailing comma to tell the two halves of the excerpt apart: the
  // head keeps a line as read less its last comma, while the tail comes back cleaned, row 6 as
  // 6,6.
  auto file = [](int rows) {
    std::string text = "a,b,\n";
    for (int r = 1; r <= rows; ++r) text += " " + std::to_string(r) + " , \"" + std::to_string(r) + "\",\n";
    return text;
  };
  const std::string dots = "\\par    ...   ...   ...\r\n\\par    ...   ...   ...\r\n";
  struct Case {
    int rows;
    std::string text;
  } cases[] = {
      {2, "\\par a,b\r\n\\par  1 , \"1\"\r\n\\par  2 , \"2\"\r\n" + dots},
      {5, "\\par a,b\r\n\\par  1 , \"1\"\r\n\\par  2 , \"2\"\r\n\\par  3 , \"3\"\r\n" + dots},
      {6, "\\par a,b\r\n\\par  1 , \"1\"\r\n\\par  2 , \"2\"\r\n\\par  3 , \"3\"\r\n" + dots +
              "\\par 4,4\r\n\\par 5,5\r\n\\par 6,6\r\n"},
      {7, "\\par a,b\r\n\\par  1 , \"1\"\r\n\\par  2 , \"2\"\r\n\\par  3 , \"3\"\r\n" + dots +
              "\\par 5,5\r\n\\par 6,6\r\n\\par 7,7\r\n"},
  };
  for (const Case& c : cases) {
    const auto load = Load(RFileKind::EvalPoints, file(c.rows));
    ASSERT_TRUE(load.record) << load.failure;
    // The markup before and after the excerpt is part of the search, so a row too many or too few
    // fails the match.
    EXPECT_TRUE(Has(load.record->DisplayText, "\\par \\pard\\f1\\fs16 " + c.text + "\\f2\\fs17 "))
        << c.rows << ": " << load.record->DisplayText;
  }
  // The other kinds keep every line as read.
  const auto centroids = Load(RFileKind::Centroids, "a,b,\n1,2,\n3,4\n");
  ASSERT_TRUE(centroids.record) << centroids.failure;
  // A trailing comma is still dropped: 1,2, is shown as 1,2. Two rows bring no dots here, unlike
  // with evaluation points.
  EXPECT_TRUE(Has(centroids.record->DisplayText, "\\pard\\f1\\fs16 \\par a,b\r\n\\par 1,2\r\n\\par 3,4\r\n\\f2"));
}

}  // namespace
}  // namespace quarnel
