// quarnel-host against hostile files around a document, as a user (or
// another user of a shared folder) meets them: a lock file that is a link,
// a folder or a pipe; a side copy's name taken by a link; a killed holder's
// half-written save; the sidecars of a layer that are pipes; file names in
// Latin-1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/HostProgramFixture.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using apptest::ReadAll;
using apptest::Result;
using apptest::WriteAll;
namespace fs = std::filesystem;

fs::file_type TypeOf(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type();
}

class DocumentLock : public apptest::HostProgram {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 2;
    spec.height = 2;
    fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  }
};

// A lock name that is a hard link, a link, a folder or a pipe is neither
// used nor written through: new, add and run refuse at once, naming it, and
// neither the file it leads to nor the document changes. Before, a hard link
// had the other file overwritten with the pid, and the rest ran unguarded,
// two processes writing one document.
TEST_F(DocumentLock, ALockFileThatCannotBeTrustedIsRefusedAndNothingIsWrittenThroughIt) {
  const std::string doc = dir / "map.qmd";
  ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif"}).status, 0);
  const std::string kept = ReadAll(doc);
  const std::string lock = LockFile(doc);
  const std::string victim = dir / "precious.txt";
  const std::string planted = dir / "planted.txt";
  struct Case {
    std::string label;
    std::function<void()> make;
    std::string reason;
    fs::file_type type;
  } cases[] = {
      {"a hard link to another file", [&] { fs::create_hard_link(victim, lock); }, "is a hard link",
       fs::file_type::regular},
      {"a link to another file", [&] { fs::create_symlink(victim, lock); }, "is a symbolic link",
       fs::file_type::symlink},
      {"a link to nothing yet", [&] { fs::create_symlink(planted, lock); }, "is a symbolic link",
       fs::file_type::symlink},
      {"a folder", [&] { fs::create_directory(lock); }, "is a folder", fs::file_type::directory},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, "is a pipe (FIFO)", fs::file_type::fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteAll(victim, "another program's data\n");
    c.make();
    const std::vector<std::vector<std::string>> forms = {
        {"add", doc, "--raster", dir / "dem.tif"},
        {"run", doc, "--command", "TestExt.cmdReport", "--library", QUARNEL_TEST_EXTENSION},
        {"new", doc, "--force"},
    };
    for (const auto& args : forms) {
      SCOPED_TRACE(args[0]);
      Result r = Run(args);
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find("its lock file '" + lock + "' " + c.reason), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("remove '" + lock + "'"), std::string::npos) << r.err;
      EXPECT_EQ(ReadAll(doc), kept);
      EXPECT_EQ(ReadAll(victim), "another program's data\n");
      EXPECT_FALSE(fs::exists(planted));
      EXPECT_EQ(TypeOf(lock), c.type);
    }
    fs::remove(lock);
  }
  // The lock file gone, the document is the user's again.
  EXPECT_EQ(Run({"add", doc, "--raster", dir / "dem.tif"}).status, 0);
  EXPECT_EQ(TypeOf(lock), fs::file_type::not_found);
}

// The side copy of a document another program changed takes no name that is
// a link, one to nothing included, and writes through none.
TEST_F(DocumentLock, ASideCopyTakesNoNameThatIsALink) {
  const std::string doc = EmptyDocument();
  StartHeld(doc, "run", "mine");
  auto theirs = nlohmann::json::parse(ReadAll(doc));
  theirs["maps"][0]["name"] = "Edited elsewhere";
  WriteAll(doc, theirs.dump(2) + "\n");
  const std::string stem = dir / fs::path(doc).stem().string();
  const std::string victim = dir / "precious.txt";
  WriteAll(victim, "another program's data\n");
  fs::create_symlink(dir / "planted.qmd", stem + ".unsaved.qmd");
  fs::create_symlink(victim, stem + ".unsaved-2.qmd");
  Open("run");
  Result r = Finished("run");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string side = stem + ".unsaved-3.qmd";
  EXPECT_NE(r.err.find("saved as '" + side + "' instead"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "planted.qmd"));
  EXPECT_EQ(ReadAll(victim), "another program's data\n");
  EXPECT_EQ(TypeOf(stem + ".unsaved.qmd"), fs::file_type::symlink);
  EXPECT_EQ(TypeOf(side), fs::file_type::regular);
  EXPECT_EQ(Run({"layers", side}).out, "group: mine\n");
  EXPECT_EQ(ReadAll(doc), theirs.dump(2) + "\n");
}

// A holder killed while it saved leaves ".<name>.tmp-<pid>-<n>"; the next
// holder removes it, and leaves a live process's and what only looks alike.
TEST_F(DocumentLock, TheNextHolderRemovesAKilledHoldersHalfWrittenSave) {
  const std::string doc = EmptyDocument();
  StartHeld(doc, "killed", "never");
  const std::string holder = ReadAll(LockFile(doc)).substr(0, ReadAll(LockFile(doc)).find('\n'));
  const std::string name = fs::path(doc).filename().string();
  // The save it had begun when it was killed.
  const std::string dead = dir / ("." + name + ".tmp-" + holder + "-0");
  WriteAll(dead, std::string(1 << 20, 'x'));
  ASSERT_EQ(kill(static_cast<pid_t>(std::stol(holder)), SIGKILL), 0);
  EXPECT_NE(Finished("killed").status, 0);
  const std::string live = dir / ("." + name + ".tmp-" + std::to_string(getpid()) + "-0");
  const std::string alike = dir / ("." + name + ".tmp-" + holder + "-0.bak");
  const std::string other = dir / (".other.qmd.tmp-" + holder + "-0");
  for (const auto& path : {live, alike, other}) WriteAll(path, "kept");
  Result r = Run({"add", doc, "--raster", dir / "dem.tif"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dead));
  for (const auto& path : {live, alike, other}) EXPECT_EQ(ReadAll(path), "kept") << path;
}

class HostileFiles : public apptest::HostProgram {
 protected:
  void WriteRaster(const std::string& path) {
    fixtures::RasterSpec spec;
    spec.width = 2;
    spec.height = 2;
    fixtures::WriteFloatTiff(path, spec, {1, 2, 3, 4});
  }
  void WriteShapefile(const std::string& path) {
    fixtures::WritePolygonShapefile(path, {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
                                    {{"Zone", fixtures::FieldSpec::Integer}}, {{1}});
  }
  // Puts a pipe in place of a file, keeping the file aside.
  void Pipe(const std::string& path) {
    fs::rename(path, path + ".kept");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  void Unpipe(const std::string& path) {
    fs::remove(path);
    if (fs::exists(path + ".kept")) fs::rename(path + ".kept", path);
  }
};

// GDAL and OGR open a layer's sidecars with it; a pipe there held new, add,
// layers and run in that open for ever, with the document held. new and add
// refuse the layer naming the pipe; layers and run take it as invalid.
TEST_F(HostileFiles, SidecarsThatArePipesAreRefusedNotWaitedOn) {
  WriteRaster(dir / "dem.tif");
  WriteShapefile(dir / "zones.shp");
  const std::string doc = dir / "map.qmd";
  struct Case {
    std::string label;
    std::string pipe;
    std::vector<std::string> layer;
  } cases[] = {
      {"a raster's .aux.xml", dir / "dem.tif.aux.xml", {"--raster", dir / "dem.tif"}},
      {"a shapefile's .dbf", dir / "zones.dbf", {"--features", dir / "zones.shp"}},
      {"a shapefile's .shx", dir / "zones.shx", {"--features", dir / "zones.shp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (fs::exists(c.pipe)) {
      Pipe(c.pipe);
    } else {
      ASSERT_EQ(mkfifo(c.pipe.c_str(), 0600), 0);
    }
    std::vector<std::string> made = {"new", doc, "--force"};
    made.insert(made.end(), c.layer.begin(), c.layer.end());
    Result r = Run(made);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("'" + c.pipe + "', which is read with it, is a pipe (FIFO)"), std::string::npos) << r.err;
    ASSERT_EQ(Run({"new", doc, "--force"}).status, 0);
    std::vector<std::string> added = {"add", doc};
    added.insert(added.end(), c.layer.begin(), c.layer.end());
    r = Run(added);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.pipe), std::string::npos) << r.err;

    // A layer of the document whose sidecar became a pipe since.
    Unpipe(c.pipe);
    ASSERT_EQ(Run(added).status, 0);
    if (fs::exists(c.pipe)) {
      Pipe(c.pipe);
    } else {
      ASSERT_EQ(mkfifo(c.pipe.c_str(), 0600), 0);
    }
    r = Run({"layers", doc});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(invalid)"), std::string::npos) << r.out;
    r = RunCommand(doc, "TestExt.cmdReport", kPressExit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Run 1\nLayers: 1\n");
    Unpipe(c.pipe);
    EXPECT_EQ(Run({"layers", doc}).out.find("(invalid)"), std::string::npos);
  }
}

// Names in Latin-1 (as an old archive or a Windows share has them): new and
// add said they wrote the layers, but the document held U+FFFD in place of
// the bytes and the layers were invalid from then on. The paths keep their
// bytes, escaped, the layer names read as cp1252, and every layer opens
// again after add and after a run saved the document.
TEST_F(HostileFiles, FileNamesInLatin1KeepTheirBytesInTheDocument) {
  const std::string folder = dir / "caf\xE9";
  fs::create_directory(folder);
  WriteRaster(folder + "/caf\xE9.tif");
  WriteShapefile(dir / "r\xE9gions.shp");
  fixtures::WriteDbf(dir / "moyennes_\xE9t\xE9.dbf", {{"Value", fixtures::FieldSpec::Real}}, {{1.0}});
  WriteRaster(dir / "caf\xE9 100%.tif");
  const std::string doc = dir / "map.qmd";
  Result made = Run({"new", doc, "--raster", folder + "/caf\xE9.tif", "--features", dir / "r\xE9gions.shp", "--table",
                     dir / "moyennes_\xE9t\xE9.dbf"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("raster: caf\u00e9 ["), std::string::npos) << made.out;
  Result added = Run({"add", doc, "--raster", dir / "caf\xE9 100%.tif"});
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(RunCommand(doc, "TestExt.cmdReport", kPressExit).status, 0);

  const std::string expected = "raster: caf\u00e9 100% [" + dir.path() + "/caf\xE9 100%.tif]\n" +
                               "raster: caf\u00e9 [" + folder + "/caf\xE9.tif]\n" + "feature: r\u00e9gions [" +
                               dir.path() + "/r\xE9gions]\n" + "table: moyennes_\u00e9t\u00e9 [" + dir.path() +
                               "/moyennes_\xE9t\xE9]\n";
  EXPECT_EQ(Run({"layers", doc}).out, expected);
  const auto json = nlohmann::json::parse(ReadAll(doc));
  const auto& source = json["maps"][0]["layers"][0]["dataSource"];
  EXPECT_EQ(source["dataset"], "caf%E9 100%25.tif");
  EXPECT_EQ(source["escaped"], true);
  EXPECT_EQ(json["maps"][0]["layers"][1]["dataSource"]["workspace"], dir.path() + "/caf%E9");
}

}  // namespace
