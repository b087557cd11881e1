/*
 * Checks how path strings are split, clipped and given a new extension, and how files are told
 * from folders on a real disk. The string rules run from tables of cases. Paths with nothing to
 * split run under the driver fixture, because the error reports it records are what is checked.
 * The existence cases first build a temporary folder with a file, a hidden file and a subfolder in
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/Paths.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

// The "C:/" row is two rules at once: without its final separator it is "C:", which has no
// separator left, so it counts as a folder and gets "/" back, while the name stays "C:".
TEST(ReturnDirAndReturnFilename, SplitAtTheLastSeparatorOnly) {
  struct Case {
    std::string path, dir, name;
  } cases[] = {
      {"/data/dem.tif", "/data/", "dem.tif"},
      {"/data/", "/", "data"},  // a final separator starts no empty part
      {"C:/", "C:/", "C:"},
      {"dem.tif", "dem.tif/", "dem.tif"},  // no separator: taken as a folder
      {"//server/share/dem.tif", "//server/share/", "dem.tif"},
      // Folder names keep their blanks and apostrophes exactly.
      {"/data/ my data /dem.tif", "/data/ my data /", "dem.tif"},
      {"/data/o'brien's maps/dem.tif", "/data/o'brien's maps/", "dem.tif"},
      {"/data/user's files/dem.tif", "/data/user's files/", "dem.tif"},
      {"/a//b", "/a//", "b"},
      // "\" is accepted on input.
      {"C:\\data\\dem.tif", "C:\\data\\", "dem.tif"},
      {"/data/sub\\dem.tif", "/data/sub\\", "dem.tif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReturnDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ReturnFilename(c.path), c.name) << c.path;
  }
}

// Only the last "." counts, so "a.b.c" keeps "a.b", and a "." with nothing after it is dropped as
// an empty extension.
TEST(ClipAndSetExtension, TakeTheExtensionFromTheLastComponentOnly) {
  struct Case {
    std::string path, clipped;
  } cases[] = {
      {"/data/dem.tif", "/data/dem"},
      {"a.b.c", "a.b"},
      {"dem", "dem"},
      {"dem.", "dem"},
      {"/my.data/dem", "/my.data/dem"},  // a "." in a folder name is no extension
      {"/my.data/dem.img", "/my.data/dem"},
      {"/data/.hidden", "/data/.hidden"},  // a leading "." is no extension
      {"/data/dem .tif", "/data/dem "},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipExtension(c.path), c.clipped) << c.path;

  // The extension is passed without its "."; it replaces one that is there and is appended where
  // there is none.
  EXPECT_EQ(SetExtension("/data/dem.tif", "img"), "/data/dem.img");
  EXPECT_EQ(SetExtension("/data/dem", "dbf"), "/data/dem.dbf");
  EXPECT_EQ(SetExtension("/my.data/Means", "dbf"), "/my.data/Means.dbf");
}

using PathErrors = testing::WithDriver;

TEST_F(PathErrors, APathWithoutPartsIsAReportedSubscriptError) {
  for (const std::string path : {"", "/", "//"}) {
    driver->ClearTranscript();
    // Counted after the clearing, so the difference below holds whether or not clearing also
    // empties the reports.
    const auto before = driver->ErrorReports().size();
    EXPECT_EQ(ReturnDir(path), "") << path;
    EXPECT_EQ(ReturnFilename(path), "") << path;
    ASSERT_EQ(driver->ErrorReports().size(), before + 2) << path;
    // Each of the two calls adds one report, so the last one belongs to ReturnFilename.
    EXPECT_NE(driver->ErrorReports().back().find("Subscript out of range"), std::string::npos);
    EXPECT_NE(driver->ErrorReports().back().find("ReturnFilename"), std::string::npos);
  }
  // An empty path still gets its extension; the report names ClipExtension, which shows that
  // SetExtension clips first.
  EXPECT_EQ(SetExtension("", "dbf"), ".dbf");
  EXPECT_NE(driver->ErrorReports().back().find("ClipExtension"), std::string::npos);
}

TEST(ExistenceTests, TellFilesFromFolders) {
  fixtures::TempDir dir;
  const std::string file = dir / "a.txt";
  const std::string hidden = dir / ".hidden";
  std::ofstream(file) << "x";
  std::ofstream(hidden) << "x";
  std::filesystem::create_directory(dir / "sub");

  // The hidden file is the odd case: it exists for ExistFileDir, yet FileExists does not count it
  // as a file.
  struct Case {
    std::string path;
    bool file, exists;
  } cases[] = {
      {file, true, true}, {hidden, false, true}, {dir / "sub", false, true}, {dir / "missing.txt", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(ExistFileDir(c.path), c.exists) << c.path;
  }
}

TEST(TempPathLocation, EndsInASeparatorAndExists) {
  const std::string temp = TempPathLocation();
  // Must stop the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(ExistFileDir(temp));
  // A full path comes back unchanged, its final separator included, and so does one that does not
  // exist.
  EXPECT_EQ(GetFullFileString(temp), temp);
  EXPECT_EQ(GetFullFileString("/no/such/path"), "/no/such/path");
}

}  // namespace
}  // namespace quarnel
