// The readers on files R itself writes with write.csv, with LF and with
// CR LF line ends, and the bad files R makes easily, each of which fails with
// its own message.
//
// Every number read is the correctly rounded double of the text R wrote
// (glibc's strtod is the reference), and equals what R's own read.csv reads
// from the same file, bit for bit, except where R's parser is itself one unit
// in the last place off the correctly rounded value (R accumulates digits in
// extended precision and rounds twice); those few values are counted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/import_r/RResultFile.h"

namespace quarnel {
namespace {

// Writes the files and prints, per good file, its name and R's read.csv of
// it as hexadecimal doubles, row after row (Params as variable x [mean, sd]).
const char* const kScript = R"(
dir <- commandArgs(TRUE)[1]
set.seed(20240501)
nm <- c("elev", "slope_pct", "tpi300", "dist.water")
n <- length(nm); K <- 5; P <- 300
cen <- matrix(rnorm(K * n) * c(1, 1e-3, 1e4, 1 / 3), K, n, byrow = TRUE, dimnames = list(NULL, nm))
bw <- matrix(runif(n) / 7, 1, n, dimnames = list(NULL, nm))
m <- setNames(rnorm(n, 100, 50), nm); s <- setNames(runif(n, 0.1, 30), nm)
ev <- matrix(rnorm(P * n, sd = 3), P, n, dimnames = list(NULL, nm))
f <- function(name) file.path(dir, name)
hex <- function(name, x) cat(name, sprintf("%a", as.vector(t(as.matrix(x)))), "\n")
for (eol in c("lf", "crlf")) {
  e <- if (eol == "lf") "\n" else "\r\n"
  write.csv(cen, f(paste0("Centroids_", eol, ".csv")), row.names = FALSE, eol = e)
  write.csv(bw, f(paste0("BinWidths_", eol, ".csv")), row.names = FALSE, eol = e)
  write.csv(rbind(mean = m, sd = s), f(paste0("Params_", eol, ".csv")), eol = e)
  write.csv(ev, f(paste0("EvalPoints_", eol, ".csv")), row.names = FALSE, eol = e)
  hex(paste0("Centroids_", eol, ".csv"), read.csv(f(paste0("Centroids_", eol, ".csv"))))
  hex(paste0("BinWidths_", eol, ".csv"), read.csv(f(paste0("BinWidths_", eol, ".csv"))))
  hex(paste0("Params_", eol, ".csv"), t(read.csv(f(paste0("Params_", eol, ".csv")), row.names = 1)))
  hex(paste0("EvalPoints_", eol, ".csv"), read.csv(f(paste0("EvalPoints_", eol, ".csv"))))
}
na <- cen; na[2, 3] <- NA
write.csv(na, f("Centroids_NA.csv"), row.names = FALSE)
write.csv(cen, f("Centroids_trailing.csv"), row.names = FALSE); cat("\n", file = f("Centroids_trailing.csv"), append = TRUE)
write.csv(rbind(bw, bw), f("BinWidths_two.csv"), row.names = FALSE)
write.csv(rbind(mean = m), f("Params_one.csv"))
write.csv(cen, f("Centroids_rownames.csv"))
data <- cbind(x = rnorm(10), flat = rep(3, 10))
write.csv(rbind(mean = colMeans(data), sd = apply(data, 2, sd)), f("Params_constant.csv"))
write.csv(cen[1, , drop = FALSE], f("Centroids_one.csv"), row.names = FALSE)
# Other encodings R writes when asked: UTF-16 with its mark, without it in
# either byte order, and UTF-32, with names beyond ASCII (one of them beyond
# the 16-bit range).
wide <- cen; colnames(wide) <- c("h\u00f6he", "\u659c\u9762", "tree\U0001F332", "dist.water")
write.csv(wide, f("Centroids_utf16.csv"), row.names = FALSE, fileEncoding = "UTF-16")
write.csv(wide, f("Centroids_utf16le.csv"), row.names = FALSE, fileEncoding = "UTF-16LE")
write.csv(wide, f("Centroids_utf16be.csv"), row.names = FALSE, fileEncoding = "UTF-16BE")
write.csv(rbind(mean = m, sd = s), f("Params_utf16.csv"), fileEncoding = "UTF-16")
write.csv(ev, f("EvalPoints_utf16le.csv"), row.names = FALSE, fileEncoding = "UTF-16LE", eol = "\r\n")
write.csv(wide, f("Centroids_utf32.csv"), row.names = FALSE, fileEncoding = "UTF-32")
)";

// The numeric fields of a file R wrote, as texts, row after row (Params: the
// two data rows without their names, transposed to variable x [mean, sd]).
std::vector<std::string> NumberTexts(const std::string& path, bool params) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(field);
    if (params) row.erase(row.begin());
    rows.push_back(row);
  }
  std::vector<std::string> texts;
  if (!params) {
    for (const auto& row : rows) texts.insert(texts.end(), row.begin(), row.end());
  } else {
    for (size_t j = 0; j < rows[0].size(); ++j) {
      texts.push_back(rows[0][j]);
      texts.push_back(rows[1][j]);
    }
  }
  return texts;
}

RFileKind KindOf(const std::string& file) {
  if (file.rfind("Centroids", 0) == 0) return RFileKind::Centroids;
  if (file.rfind("BinWidths", 0) == 0) return RFileKind::BinWidths;
  if (file.rfind("Params", 0) == 0) return RFileKind::Params;
  return RFileKind::EvalPoints;
}

class RMadeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixtures::HaveProgram("Rscript")) GTEST_SKIP() << "Rscript is not installed";
    std::ofstream(dir_ / "make.R") << kScript;
    const auto run = fixtures::RunCommand("Rscript --vanilla " + dir_ / "make.R" + " " + dir_.path() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string name, word;
      words >> name;
      while (words >> word) reference_[name].push_back(std::strtod(word.c_str(), nullptr));
    }
    ASSERT_EQ(reference_.size(), 8u) << run.output;
  }
  RFileLoad Load(const std::string& file) { return ReadRResultFile(KindOf(file), dir_ / file, file); }

  fixtures::TempDir dir_;
  std::map<std::string, std::vector<double>> reference_;
};

TEST_F(RMadeFiles, EveryNumberIsTheCorrectlyRoundedTextAndRsOwnReadingOfIt) {
  size_t total = 0, rOffByOneUnit = 0;
  for (const auto& [file, values] : reference_) {
    const auto load = Load(file);
    ASSERT_TRUE(load.record) << file << ": " << load.failure;
    const NumericArray& numbers = load.record->Numbers;
    const auto texts = NumberTexts(dir_ / file, KindOf(file) == RFileKind::Params);
    ASSERT_EQ(numbers.Values.size(), values.size()) << file;
    ASSERT_EQ(texts.size(), values.size()) << file;
    for (size_t i = 0; i < values.size(); ++i) {
      const double rounded = std::strtod(texts[i].c_str(), nullptr);
      ASSERT_EQ(numbers.Values[i], rounded) << file << " value " << i << " '" << texts[i] << "'";
      if (numbers.Values[i] != values[i]) {
        ++rOffByOneUnit;
        EXPECT_TRUE(std::nextafter(rounded, values[i]) == values[i])
            << file << " value " << i << " '" << texts[i] << "': R read " << values[i];
      }
      ++total;
    }
    EXPECT_EQ(load.record->Names, (std::vector<std::string>{"elev", "slope_pct", "tpi300", "dist.water"})) << file;
  }
  // A rare slip of R's, never a pattern of ours.
  EXPECT_LE(rOffByOneUnit * 100, total) << rOffByOneUnit << " of " << total;
  std::cout << "R's read.csv one unit off the correctly rounded value: " << rOffByOneUnit << " of " << total
            << " numbers\n";
  EXPECT_EQ(Load("Centroids_lf.csv").record->Numbers.Rows, 5);
  EXPECT_EQ(Load("EvalPoints_crlf.csv").record->Numbers.Rows, 300);
  EXPECT_EQ(Load("BinWidths_crlf.csv").record->Numbers.Dimensions, 1);
  EXPECT_EQ(Load("Params_lf.csv").record->Numbers.Columns, 2);
}

// UTF-16 files read as the UTF-8 files of the same tables do: the same
// numbers, bit for bit, and the names as R wrote them. A UTF-16 file cut
// inside a character, and a UTF-32 one, fail saying what they are.
TEST_F(RMadeFiles, UnicodeFilesFromRReadAsTheirUtf8Twins) {
  const std::vector<std::string> wideNames{"h\u00f6he", "\u659c\u9762", "tree\U0001F332", "dist.water"};
  const std::pair<const char*, const char*> twins[] = {{"Centroids_utf16.csv", "Centroids_lf.csv"},
                                                       {"Centroids_utf16le.csv", "Centroids_lf.csv"},
                                                       {"Centroids_utf16be.csv", "Centroids_lf.csv"},
                                                       {"Params_utf16.csv", "Params_lf.csv"},
                                                       {"EvalPoints_utf16le.csv", "EvalPoints_crlf.csv"}};
  for (const auto& [file, twin] : twins) {
    const auto load = Load(file);
    ASSERT_TRUE(load.record) << file << ": " << load.failure;
    const auto reference = Load(twin);
    ASSERT_TRUE(reference.record) << twin;
    EXPECT_EQ(load.record->Numbers.Values, reference.record->Numbers.Values) << file;
    EXPECT_EQ(load.record->Numbers.Rows, reference.record->Numbers.Rows) << file;
    if (KindOf(file) == RFileKind::Centroids)
      EXPECT_EQ(load.record->Names, wideNames) << file;
    else
      EXPECT_EQ(load.record->Names, reference.record->Names) << file;
  }
  std::string cut = os::ReadFile(dir_ / "Centroids_utf16.csv");
  cut.pop_back();
  std::ofstream(dir_ / "Centroids_cut.csv", std::ios::binary) << cut;
  const std::pair<const char*, const char*> refused[] = {{"Centroids_cut.csv", "Unreadable UTF-16 Text!"},
                                                         {"Centroids_utf32.csv", "Not a Text File!"}};
  for (const auto& [file, message] : refused) {
    const auto load = Load(file);
    EXPECT_FALSE(load.record) << file;
    EXPECT_EQ(load.failure.rfind(message, 0), 0u) << file << ": " << load.failure;
  }
}

TEST_F(RMadeFiles, BadFilesFromRFailWithTheirOwnMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"Centroids_NA.csv", "Non-numeric centroid coordinates..."},
      {"Centroids_trailing.csv", "Number of coordinate values in row is different than number of variables..."},
      {"BinWidths_two.csv", "Too Many Rows of Data!"},
      {"Params_one.csv", "exactly two rows of data"},
      {"Params_constant.csv", "Problem with Variable flat:\r\n  --> Standard Deviation value must be greater than 0"},
      {"Centroids_one.csv", "Only One Centroid!"},
  };
  for (const auto& [file, message] : cases) {
    const auto load = Load(file);
    EXPECT_FALSE(load.record) << file;
    EXPECT_NE(load.failure.find(message), std::string::npos) << file << ": " << load.failure;
  }
  // Row names make an extra, empty first variable: the file reads, and the
  // wizard's cross-file check refuses it with the other three.
  const auto rowNames = Load("Centroids_rownames.csv");
  ASSERT_TRUE(rowNames.record) << rowNames.failure;
  EXPECT_EQ(rowNames.record->Names.size(), 5u);
  EXPECT_EQ(rowNames.record->Names.front(), "");
}

}  // namespace
}  // namespace quarnel
