/*
 * Checks the helpers that open documents, write text files and find the map document's folder,
 * including what they tell the user on failure. The shell opener is replaced by a recorder and
 * message boxes go to the test driver, so nothing appears on screen. A test queues the answer to a
 * box before the call that raises it, then looks at the return value, the file and the recorded
 * reports. Answers left in the queue fail the test at teardown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Documents.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Files.h"
#include "platform/os/ShellOpen.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

// Binary mode keeps "\r\n" as written, which the comparisons depend on. A file that cannot be
// opened reads as empty text.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Documents : public testing::WithDriver {
 protected:
  void SetUp() override {
    WithDriver::SetUp();
    // Returning true tells the caller that the document opened, though only the target and folder
    // were noted.
    os::SetShellOpener([this](const std::string& target, const std::string& folder) {
      opened.push_back(target + " in " + folder);
      return true;
    });
  }
  void TearDown() override {
    // The opener captures this fixture, so it has to go before the fixture is destroyed.
    os::SetShellOpener(nullptr);
    WithDriver::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(Documents, OpenDocJoinsFolderAndFileWithOrWithoutTheFinalSeparator) {
  fixtures::TempDir dir;
  std::filesystem::create_directory(dir / "docs");
  std::ofstream(dir / "docs/manual.pdf") << "%PDF";
  OpenDoc("manual.pdf", dir / "docs");
  OpenDoc("manual.pdf", dir / "docs/");
  ASSERT_EQ(opened.size(), 2u);
  // The / binds tighter than +, so each path is joined first. The target has a single separator in
  // both calls, while the folder is passed on just as it was given.
  EXPECT_EQ(opened[0], dir / "docs/manual.pdf" + " in " + dir / "docs");
  EXPECT_EQ(opened[1], dir / "docs/manual.pdf" + " in " + dir / "docs/");

  driver->ExpectMessageBox(forms::vbOK, "Missing File:");
  OpenDoc("missing.pdf", dir / "docs");
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(driver->MessageBoxes().back().prompt,
            "Unable to find the following file:\r\n\r\n" + dir / "docs/missing.pdf" + "\r\n\r\nBailing out...");
}

TEST_F(Documents, WriteTextFileAsksBeforeReplacingAndNeverLosesTheOldText) {
  fixtures::TempDir dir;
  const std::string path = dir / "Error_Log.txt";
  struct Case {
    bool overwrite;
    int answer;  // 0: no question expected
    bool written;
  } cases[] = {
      {true, 0, true},
      {false, forms::vbCancel, false},
      {false, forms::vbOK, true},
  };
  // Each round starts again from "old". A queued answer that is never asked for fails in TearDown,
  // so the first case also depends on queuing none.
  for (const Case& c : cases) {
    std::ofstream(path) << "old";
    if (c.answer) driver->ExpectMessageBox(c.answer, "File Exists:");
    EXPECT_EQ(WriteTextFile(path, "new", c.overwrite), c.written);
    EXPECT_EQ(Read(path), c.written ? "new\r\n" : "old");
  }
  EXPECT_TRUE(WriteTextFile(dir / "fresh.txt", "a\r\nb", false));
  // One line end is added after the text, and the break inside it stays as it was.
  EXPECT_EQ(Read(dir / "fresh.txt"), "a\r\nb\r\n");

  // A hidden file is an existing file too.
  std::ofstream(dir / ".hidden") << "old";
  driver->ExpectMessageBox(forms::vbCancel, "File Exists:");
  EXPECT_FALSE(WriteTextFile(dir / ".hidden", "new", false));
  EXPECT_EQ(Read(dir / ".hidden"), "old");
}

TEST_F(Documents, WriteTextFileLeavesAReadOnlyFileAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  fixtures::TempDir dir;
  const std::string path = dir / "locked.txt";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0444);
  // On POSIX systems deleting a file depends on its folder's permissions, not its own, so the
  // refusal has to come from a look at the file's own mode. The overwrite flag does not override
  // it.
  driver->ExpectMessageBox(forms::vbOK, "Unable to Delete File:");
  EXPECT_FALSE(WriteTextFile(path, "new", true));
  EXPECT_EQ(Read(path), "old");
}

TEST_F(Documents, MapDocumentPathIsTheLastPathOfTheApplication) {
  auto application = std::make_shared<host::Application>();
  EXPECT_EQ(GetMxDocPath(application), application->Paths().back());
  EXPECT_TRUE(driver->ErrorReports().empty());
  // A null application gives an empty path and one error report, not a crash.
  EXPECT_EQ(GetMxDocPath(nullptr), "");
  EXPECT_EQ(driver->ErrorReports().size(), 1u);
}

// The tools propose their outputs in the document's folder; a document never
// saved has none, and the temporary folder stands in without an error report.
TEST_F(Documents, MapDocumentFolderFallsBackToTheTemporaryFolderForAnUnsavedDocument) {
  auto application = std::make_shared<host::Application>();
  ASSERT_EQ(GetMxDocPath(application), "");
  EXPECT_EQ(MapDocumentFolder(application), os::TempFolder());
  EXPECT_NE(MapDocumentFolder(application), os::SessionTempFolder());
  application->Document()->SetPath("/data/maps/corridor.json");
  // The folder keeps its final slash, so a file name can be appended directly.
  EXPECT_EQ(MapDocumentFolder(application), "/data/maps/");
  EXPECT_TRUE(driver->ErrorReports().empty());
}

TEST_F(Documents, WriteTextFileIntoAMissingFolderIsAReportedError) {
  // With overwrite set no question is due, so the failure shows only as false and a single error
  // report.
  EXPECT_FALSE(WriteTextFile("/no/such/folder/out.txt", "x", true));
  EXPECT_EQ(driver->ErrorReports().size(), 1u);
}

}  // namespace
}  // namespace quarnel
