/*
 * Drives numbered output files from open to read-back: a number from FreeFile is bound to a path
 * by OpenForOutput, filled with PrintLine, and released by CloseFile or CloseAllFiles before the
 * bytes on disk are compared. Each number is opened before the next one is asked for. Error cases
 * go through Failure, which turns a raised os::Error into a pair the tests can compare.
 */
#include "platform/os/SequentialFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// The error a call raises: its number, and whether its text names the path.
std::pair<int32_t, bool> Failure(const std::function<void()>& call, const std::string& path) {
  try {
    call();
  } catch (const os::Error& e) {
    // An empty path is found in every text, so callers that pass "" compare only the number.
    return {e.number, e.description.find(path) != std::string::npos};
  }
  return {0, false};
}

TEST(SequentialFiles, LinesEndInCrLfAnExistingFileIsEmptiedAndNumbersAreReused) {
  fixtures::TempDir dir;
  // The temporary stream closes at the end of this statement, so the old contents are on disk
  // before the open.
  std::ofstream(dir / "a.csv") << "old contents that must go\n";
  const int32_t a = os::FreeFile();
  os::OpenForOutput(a, dir / "a.csv");
  const int32_t b = os::FreeFile();
  EXPECT_NE(a, b);
  os::OpenForOutput(b, dir / "b.csv");
  os::PrintLine(a, "x,y");
  os::PrintLine(b, "");
  os::PrintLine(a, "1.00000000,2.00000000");
  os::CloseFile(a);
  EXPECT_FALSE(os::IsFileOpen(a));
  EXPECT_EQ(os::FreeFile(), a);  // the lowest free number comes back
  os::CloseFile(b);
  EXPECT_EQ(os::ReadFile(dir / "a.csv"), "x,y\r\n1.00000000,2.00000000\r\n");
  EXPECT_EQ(os::ReadFile(dir / "b.csv"), "\r\n");
}

TEST(SequentialFiles, HundredsOfFilesOpenAtOnceKeepEveryLineInOrder) {
  fixtures::TempDir dir;
  constexpr int kFiles = 300;
  // A line is 30 characters, 1 to 4 digits and CR LF, which makes 70890 bytes a file.
  constexpr int kLines = 2000;  // past one buffer of each file
  std::vector<int32_t> numbers;
  for (int f = 0; f < kFiles; ++f) {
    numbers.push_back(os::FreeFile());
    os::OpenForOutput(numbers.back(), dir / ("t" + std::to_string(f) + ".csv"));
  }
  const std::string pad(30, 'v');
  // The files take turns at every line, so a line lost or sent to another file changes some file's
  // count or contents.
  for (int line = 0; line < kLines; ++line)
    for (int f = 0; f < kFiles; ++f) os::PrintLine(numbers[f], std::to_string(line) + pad);
  os::CloseAllFiles();
  for (int f : {0, 47, 48, 299}) {
    auto lines = os::ReadTextLines(dir / ("t" + std::to_string(f) + ".csv"));
    // Asserted, not expected, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines)) << f;
    EXPECT_EQ(lines[0], "0" + pad);
    EXPECT_EQ(lines[kLines - 1], std::to_string(kLines - 1) + pad);
  }
  EXPECT_FALSE(os::IsFileOpen(numbers[0]));
}

TEST(SequentialFiles, FailuresNameTheFileAndFreeTheNumber) {
  fixtures::TempDir dir;
  const std::string missing = dir / "no/such/folder/t.csv";
  EXPECT_EQ(Failure([&] { os::OpenForOutput(1, missing); }, missing), std::make_pair(os::err::WriteFailed, true));
  EXPECT_FALSE(os::IsFileOpen(1));

  // A full disk shows when the buffer is written: at the latest at close.
  os::OpenForOutput(1, "/dev/full");
  os::PrintLine(1, "lost");
  EXPECT_EQ(Failure([] { os::CloseFile(1); }, "/dev/full"), std::make_pair(os::err::WriteFailed, true));
  // A close that fails still gives the number back.
  EXPECT_FALSE(os::IsFileOpen(1));

  // A file that vanished while it held no descriptor is not made anew.
  std::vector<int32_t> numbers;
  for (int f = 0; f < 60; ++f) {
    numbers.push_back(os::FreeFile());
    os::OpenForOutput(numbers.back(), dir / ("p" + std::to_string(f) + ".csv"));
  }
  const std::string last = dir / "p59.csv";
  os::DeleteFile(last);
  // Must not raise: the failure is expected from the close below.
  os::PrintLine(numbers.back(), "gone");
  EXPECT_EQ(Failure([&] { os::CloseAllFiles(); }, last), std::make_pair(os::err::WriteFailed, true));
  EXPECT_FALSE(os::PathExists(last));
  EXPECT_TRUE(os::PathExists(dir / "p0.csv"));

  // 7 must count as closed here, even though CloseAllFiles raised.
  EXPECT_EQ(Failure([] { os::PrintLine(7, "x"); }, "").first, os::err::InvalidArgument);
  EXPECT_EQ(Failure([] { os::CloseFile(7); }, "").first, os::err::InvalidArgument);
  os::OpenForOutput(7, dir / "seven.csv");
  // The refused second open leaves the first in place, so the close below still finds 7 open.
  EXPECT_EQ(Failure([&] { os::OpenForOutput(7, dir / "other.csv"); }, "").first, os::err::InvalidArgument);
  os::CloseFile(7);
}

}  // namespace
