/*
 * Runs the path, file, text and registry functions of os against real files in a temporary folder
 * made afresh for each test that writes. Most tests lay out plain files, links, pipes or folders,
 * call one function, and then read the folder back to see both the result and what was left alone.
 * Failures are expected as os::Error, in places with a given number. Some tests change state that
 * belongs to the whole process, namely environment variables, the umask and the single Registry,
 * so the order of setting, reseeding and putting back matters there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/Registry.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// Creates the file or empties an existing one first. Binary mode keeps the bytes as given, and a
// path that cannot be opened raises nothing here.
void Touch(const std::string& path, const std::string& bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

// FileExists and ListFiles pass over folders and names that start with a dot, while PathExists
// also takes folders and ListEntries names everything made here. Both lists come back sorted,
// although b.txt is made before a.txt.
TEST(Files, ExistsListsAndHiddenFiles) {
  fixtures::TempDir dir;
  const std::string d = dir.path();
  Touch(d + "/b.txt");
  Touch(d + "/a.txt");
  Touch(d + "/.hidden");
  mkdir((d + "/sub").c_str(), 0755);
  EXPECT_TRUE(os::FileExists(d + "/a.txt"));
  EXPECT_FALSE(os::FileExists(d + "/.hidden"));
  EXPECT_FALSE(os::FileExists(d + "/sub"));
  EXPECT_FALSE(os::FileExists(d + "/*.txt"));  // no wildcards
  EXPECT_TRUE(os::PathExists(d + "/sub"));
  EXPECT_TRUE(os::IsDirectory(d + "/sub"));
  EXPECT_EQ(os::ListFiles(d), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(os::ListEntries(d), (std::vector<std::string>{".hidden", "a.txt", "b.txt", "sub"}));
  // Folders survive this call. ListFiles does not name hidden files, so the check after it says
  // nothing about .hidden.
  os::DeleteFilesIn(d);
  EXPECT_TRUE(os::ListFiles(d).empty());
  EXPECT_TRUE(os::IsDirectory(d + "/sub"));
  try {
    os::DeleteFile(d + "/missing");
    // Reached only if DeleteFile did not throw; a missing file is an error, not a silent success.
    FAIL();
  } catch (const os::Error& e) {
    EXPECT_EQ(e.number, os::err::WriteFailed);
    EXPECT_NE(e.description.find("No such file"), std::string::npos);
  }
}

TEST(Files, AtomicWriteReplacesOrLeavesTheTargetAlone) {
  fixtures::TempDir dir;
  const std::string target = dir.path() + "/report.txt";
  os::WriteFileAtomic(target, "first");
  os::WriteFileAtomic(target, "second");
  EXPECT_EQ(os::ReadFile(target), "second");
  // A folder in the way of the rename: the write fails, the old text stays, no temporary is left.
  const std::string blocked = dir.path() + "/blocked";
  mkdir(blocked.c_str(), 0755);
  Touch(blocked + "/keep");
  EXPECT_THROW(os::WriteFileAtomic(blocked, "new"), os::Error);
  EXPECT_TRUE(os::IsDirectory(blocked));
  // ListEntries also names dot files, so a temporary left by the failed write would show up here.
  EXPECT_EQ(os::ListEntries(dir.path()), (std::vector<std::string>{"blocked", "report.txt"}));
  EXPECT_THROW(os::WriteFileAtomic(dir.path() + "/no/such/folder.txt", "x"), os::Error);
}

TEST(Files, AtomicWriteThroughALinkKeepsTheLinkAndTheTargetsRights) {
  fixtures::TempDir dir;
  const std::string real = dir.path() + "/real/doc.json";
  os::CreateFolder(dir.path() + "/real");
  Touch(real, "old");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so the check below can
  // tell kept rights from default ones.
  chmod(real.c_str(), 0640);
  const std::string link = dir.path() + "/doc.json";
  ASSERT_EQ(symlink("real/doc.json", link.c_str()), 0);
  // A plain rename onto this path would replace the link itself, so the write has to go to the
  // file the link leads to.
  os::WriteFileAtomic(link, "new");
  struct stat st {};
  // lstat describes the link itself, where stat would follow it and report the regular file behind
  // it.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(os::ReadFile(real), "new");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(os::ListEntries(dir.path() + "/real"), (std::vector<std::string>{"doc.json"}));
  // A link to a file not yet written creates that file; a new file takes the
  // usual rights under the umask.
  const std::string dangling = dir.path() + "/later.json";
  ASSERT_EQ(symlink("real/later.json", dangling.c_str()), 0);
  // The umask belongs to the whole process. Fixing it at 022 makes the expected mode 0666 less
  // 022, or 0644, wherever the test runs, and it is put back straight after the write.
  const mode_t mask = umask(022);
  os::WriteFileAtomic(dangling, "made");
  umask(mask);
  EXPECT_EQ(os::ReadFile(dir.path() + "/real/later.json"), "made");
  ASSERT_EQ(stat((dir.path() + "/real/later.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Files, RegularFilesAndStaleSessionFolders) {
  fixtures::TempDir dir;
  const std::string fifo = dir.path() + "/pipe";
  // A pipe with no writer would block whoever opened it to read, and /dev/zero has no end, so
  // neither may pass as a regular file. A hidden plain file does pass, unlike with FileExists.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Touch(dir.path() + "/.plain");
  EXPECT_TRUE(os::IsRegularFile(dir.path() + "/.plain"));
  EXPECT_FALSE(os::IsRegularFile(fifo));
  EXPECT_FALSE(os::IsRegularFile("/dev/zero"));
  EXPECT_FALSE(os::IsRegularFile(dir.path()));

  // Session folders of a process that died, of this process and look-alikes.
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves only to
  // tell whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  // A child that has exited and been waited for supplies a process number that no longer runs.
  // Without the waitpid it would stay a zombie, and its number would still count as in use.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string dead = dir.path() + "/quarnel-" + std::to_string(child) + "-0badcafe";
  const std::string mine = dir.path() + "/quarnel-" + std::to_string(getpid()) + "-12345678";
  // The process is just as dead, but the last part is not eight hexadecimal digits, so the folder
  // does not match the pattern and must stay.
  const std::string other = dir.path() + "/quarnel-" + std::to_string(child) + "-notahex0";
  // The inner folder makes each one non-empty, so removing the stale one has to go down into it.
  for (const auto& d : {dead, mine, other}) os::CreateFolder(d + "/tiles");
  EXPECT_EQ(os::RemoveStaleSessionFolders(), 1);
  EXPECT_FALSE(os::PathExists(dead));
  EXPECT_TRUE(os::IsDirectory(mine));
  EXPECT_TRUE(os::IsDirectory(other));
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// What a reader of a dataset opens with it: its sidecars by name, a folder
// dataset's entries; a pipe or device among them is named, nothing else.
TEST(Files, ANonFileCompanionIsFoundBesideADatasetOrInsideAFolderDataset) {
  fixtures::TempDir dir;
  const std::string d = dir.path();
  Touch(d + "/dem.tif");
  Touch(d + "/dem.tif.aux.xml");
  Touch(d + "/zones.shp");
  os::CreateFolder(d + "/grid");
  Touch(d + "/grid/hdr.adf");
  // With plain files alone the answer is empty, so a path returned in the cases below comes from
  // the pipe each one adds.
  EXPECT_EQ(os::NonFileCompanion(d + "/dem.tif"), "");
  EXPECT_EQ(os::NonFileCompanion(d + "/grid/"), "");
  struct Case {
    const char* label;
    std::string pipe;
    std::string dataset;
    bool found;
  } cases[] = {
      {"a raster's .aux.xml", "/dem.tif.aux.xml", "/dem.tif", true},
      {"a world file in capitals", "/DEM.TFW", "/dem.tif", true},
      {"an RPC file", "/dem_rpc.txt", "/dem.tif", true},
      {"a shapefile's .dbf", "/zones.dbf", "/zones.shp", true},
      {"a GRID's tile", "/grid/w001001.adf", "/grid", true},
      {"a GRID's colour map beside it", "/grid.clr", "/grid/", true},
      {"another dataset's", "/dem2.tif.aux.xml", "/dem.tif", false},
      {"a name that only begins alike", "/demography", "/dem.tif", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string pipe = d + c.pipe;
    // The first case's name is already taken by a plain file made above, and mkfifo fails on an
    // existing name. Removing a name that is not there is no error.
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The path comes back as spelt on disk, such as DEM.TFW, and a closing slash on the dataset is
    // dropped: /grid/ leads to /grid.clr.
    EXPECT_EQ(os::NonFileCompanion(d + c.dataset), c.found ? pipe : "");
    EXPECT_EQ(os::NonFileKind(pipe), "a pipe (FIFO)");
    // Left in place, this pipe could be the one found in a later case on the same dataset.
    std::filesystem::remove(pipe);
  }
  // Through a link, to a device.
  std::filesystem::create_symlink("/dev/zero", d + "/dem.tfw");
  EXPECT_EQ(os::NonFileCompanion(d + "/dem.tif"), d + "/dem.tfw");
  EXPECT_EQ(os::NonFileKind(d + "/dem.tfw"), "a device");
}

// A new file never replaces what has its name, a link to nothing included,
// and never writes through one; it leaves no temporary behind.
TEST(Files, ANewFileTakesOnlyAFreeName) {
  fixtures::TempDir dir;
  const std::string d = dir.path();
  os::WriteNewFile(d + "/fresh.json", "new");
  EXPECT_EQ(os::ReadFile(d + "/fresh.json"), "new");
  // The link's target does not exist, so an ordinary create would follow the link and make
  // planted.json.
  std::filesystem::create_symlink(d + "/planted.json", d + "/dangling.json");
  Touch(d + "/taken.json");
  for (const char* name : {"/dangling.json", "/taken.json", "/fresh.json"}) {
    SCOPED_TRACE(name);
    try {
      os::WriteNewFile(d + name, "again");
      ADD_FAILURE() << "written over";
    } catch (const os::Error& e) {
      EXPECT_EQ(e.number, os::err::AlreadyExists);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(d + "/planted.json"));
  EXPECT_EQ(os::ReadFile(d + "/fresh.json"), "new");
  // A leftover temporary would appear in this list. The link to nothing is not among the names
  // expected.
  EXPECT_EQ(os::ListEntries(d), (std::vector<std::string>{"fresh.json", "taken.json"}));
}

// Both slash and backslash separate folders, and the root keeps its slash as a folder. An
// extension starts at the last dot of the name alone, so the dot in a.b does not count, nor does
// the leading one of .profile.
TEST(Files, PathParts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/data/out/tpi.tif", "/data/out", "tpi.tif", "tif"},
      {"C:\\data\\dem.img", "C:\\data", "dem.img", "img"},
      {"dem", "", "dem", ""},
      {"/data/.profile", "/data", ".profile", ""},
      {"/data/a.b/c", "/data/a.b", "c", ""},
      {"/x", "/", "x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::PathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(os::PathName(c.path), c.name) << c.path;
    EXPECT_EQ(os::PathExtension(c.path), c.ext) << c.path;
  }
  // The closing slash lets a file name be appended directly.
  EXPECT_EQ(os::TempFolder().back(), '/');
}

// Relative paths as a command line takes them: from the working directory.
TEST(Files, AbsolutePathResolvesAgainstTheWorkingDirectory) {
  // The expected paths are built from the folder the test happens to run in. From /a/b, ../x gives
  // /a/x; directly under the root, the parent already ends in a slash and gets no second one.
  const std::string here = os::CurrentFolder();
  const std::string parent = os::PathFolder(here);
  struct Case {
    std::string path, absolute;
  } cases[] = {
      {"out/tpi", here + "/out/tpi"},
      {"tpi", here + "/tpi"},
      {"./out/../tpi.tif", here + "/tpi.tif"},
      {"../x", parent + (parent == "/" ? "" : "/") + "x"},
      {"out/", here + "/out/"},
      {".", here},
      {"/data/out", "/data/out"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(os::AbsolutePath(c.path), c.absolute) << c.path;
}

// CR LF, LF and a lone CR each end one line. An end at the close of the text starts no further
// line, but an empty line in between is kept.
TEST(TextFiles, LineEndsAndEncodings) {
  fixtures::TempDir dir;
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"", {}},
      {"caf\xc3\xa9\n", {"caf\xc3\xa9"}},                // UTF-8 kept
      {"caf\xe9 \x80\n", {"caf\xc3\xa9 \xe2\x82\xac"}},  // not UTF-8: read as cp1252
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/t.txt";
    os::WriteTextFile(path, c.bytes);
    // The stored bytes are unchanged; line ends and encoding are interpreted only when lines are
    // read.
    EXPECT_EQ(os::ReadFile(path), c.bytes);
    EXPECT_EQ(os::ReadTextLines(path), c.lines) << c.bytes;
  }
  // Larger than the blocks a file is read in, lines ending in LF and CR LF.
  std::string big;
  std::vector<std::string> bigLines;
  for (int i = 0; big.size() < 200000; ++i) {
    bigLines.push_back(std::string(1 + i % 97, static_cast<char>('a' + i % 26)));
    big += bigLines.back() + (i % 2 ? "\r\n" : "\n");
  }
  const std::string path = dir.path() + "/big.txt";
  os::WriteTextFile(path, big);
  EXPECT_EQ(os::ReadFile(path), big);
  EXPECT_EQ(os::ReadTextLines(path), bigLines);
  EXPECT_THROW(os::ReadTextLines(dir.path() + "/missing.txt"), os::Error);
}

TEST(Registry, HostVersionDefaultsOverridesAndRemoval) {
  fixtures::TempDir dir;
  // Set before the first Reseed, so that a registry file in the user's own configuration cannot
  // affect the results.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  unsetenv("QUARNEL_HOST_VERSION");
  os::Registry& r = os::Registry::Instance();
  r.Reseed();
  EXPECT_EQ(os::HostVersionText(), "10.0");

  os::CreateFolder(dir.path() + "/quarnel");
  Touch(dir.path() + "/quarnel/registry.json",
        R"({"HKEY_LOCAL_MACHINE\\Software\\ESRI\\ArcGIS": {"RealVersion": "10.1"}})");
  r.Reseed();
  EXPECT_EQ(os::HostVersionText(), "10.1");
  // Key and value names match in any case, and a slash serves as well as a backslash.
  EXPECT_EQ(r.GetString("hkey_local_machine", "SOFTWARE/esri/arcgis", "realversion"), "10.1");

  // The environment wins over the file, which still says 10.1.
  setenv("QUARNEL_HOST_VERSION", "9.3", 1);
  r.Reseed();
  EXPECT_EQ(os::HostVersionText(), "9.3");

  // A removed value reads as absent and does not fall back to the default; the later Reseed brings
  // the default back.
  r.Remove("HKEY_LOCAL_MACHINE", "Software\\ESRI\\ArcGIS", "RealVersion");
  EXPECT_FALSE(os::HostVersionText().has_value());

  // A file that is not valid JSON raises nothing and leaves the default in force.
  Touch(dir.path() + "/quarnel/registry.json", "{not json");
  unsetenv("QUARNEL_HOST_VERSION");
  r.Reseed();
  EXPECT_EQ(os::HostVersionText(), "10.0");
  unsetenv("XDG_CONFIG_HOME");
  // The registry is shared by the process, so it is seeded again without this test's folder for
  // whatever runs next.
  r.Reseed();
}

}  // namespace
