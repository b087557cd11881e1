// One holder at a time for a file, named to the one refused; a holder that
// dies, or a lock file left behind, blocks no one.
#include "platform/os/FileLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using std::chrono::milliseconds;

TEST(FileLock, OneHolderAtATimeNamedToTheOneRefused) {
  fixtures::TempDir dir;
  const std::string doc = dir / "map.json";
  std::ofstream(doc) << "{}";
  std::filesystem::create_symlink(doc, dir / "link.json");

  os::FileLock first(doc);
  ASSERT_TRUE(first.Acquire("quarnel-host run map.json", milliseconds(0)));
  EXPECT_EQ(first.LockPath(), dir / ".map.json.lock");
  // Through a link to the same file: the same lock.
  os::FileLock second(dir / "link.json");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Acquire("quarnel-host add link.json", milliseconds(300)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));  // it waited before giving up
  EXPECT_EQ(second.OtherHolder(), "process " + std::to_string(getpid()) + " (quarnel-host run map.json)");

  first.Release();
  EXPECT_FALSE(std::filesystem::exists(dir / ".map.json.lock"));
  EXPECT_TRUE(second.Acquire("quarnel-host add link.json", milliseconds(0)));
  EXPECT_EQ(os::ReadFile(dir / ".map.json.lock"), std::to_string(getpid()) + "\nquarnel-host add link.json\n");
}

// The kernel lets a lock go with its process; the file it leaves is taken over.
TEST(FileLock, AHolderKilledOrALockFileLeftBehindBlocksNoOne) {
  fixtures::TempDir dir;
  const std::string doc = dir / "map.json";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os::FileLock lock(doc);
    const char held = lock.Acquire("the child", milliseconds(0)) ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  {
    os::FileLock refused(doc);
    EXPECT_FALSE(refused.Acquire("the parent", milliseconds(0)));
    EXPECT_EQ(refused.OtherHolder(), "process " + std::to_string(child) + " (the child)");
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(std::filesystem::exists(dir / ".map.json.lock"));
  os::FileLock after(doc);
  EXPECT_TRUE(after.Acquire("the parent", milliseconds(0)));
  after.Release();

  std::ofstream(dir / ".map.json.lock") << "999999\nlong gone\n";
  os::FileLock again(doc);
  EXPECT_TRUE(again.Acquire("the parent", milliseconds(0)));
  EXPECT_EQ(os::ReadFile(dir / ".map.json.lock"), std::to_string(getpid()) + "\nthe parent\n");
}

// A lock name this program did not make and cannot trust guards nothing:
// refused at once, nothing written through it, and the reason given.
TEST(FileLock, ALockNameThatIsNoPlainFileOfOneNameIsRefusedAndNotWritten) {
  fixtures::TempDir dir;
  const std::string doc = dir / "map.json";
  const std::string lock = dir / ".map.json.lock";
  std::ofstream(dir / "other.txt") << "kept";
  std::filesystem::create_hard_link(dir / "other.txt", lock);
  os::FileLock linked(doc);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(linked.Acquire("x", milliseconds(2000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));  // no waiting on what will not change
  EXPECT_EQ(linked.Untrusted(), "is a hard link, one of 2 names of one file");
  EXPECT_EQ(linked.OtherHolder(), "");
  EXPECT_EQ(os::ReadFile(dir / "other.txt"), "kept");
  linked.Release();
  EXPECT_TRUE(std::filesystem::exists(lock));
}

// Another user's lock file is locked, never written; a lock file that
// another took the name of while held is left to it.
TEST(FileLock, AnotherUsersLockFileIsLockedNotWrittenAndANameTakenMeanwhileIsLeft) {
  fixtures::TempDir dir;
  const std::string doc = dir / "map.json";
  const std::string lock = dir / ".map.json.lock";
  if (::geteuid() == 0) {
    std::ofstream(lock) << "999999\nsomeone else\n";
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    os::FileLock theirs(doc);
    EXPECT_TRUE(theirs.Acquire("x", milliseconds(0)));
    EXPECT_EQ(os::ReadFile(lock), "999999\nsomeone else\n");
    theirs.Release();
  }
  os::FileLock mine(doc);
  ASSERT_TRUE(mine.Acquire("x", milliseconds(0)));
  std::filesystem::rename(lock, dir / "moved.lock");
  std::ofstream(lock) << "not the lock";
  mine.Release();
  EXPECT_EQ(os::ReadFile(lock), "not the lock");
}

// No lock file can be made where the folder is missing: nothing can be
// written there either, so the caller goes on.
TEST(FileLock, WhereNoLockFileCanBeMadeItCountsAsHeld) {
  fixtures::TempDir dir;
  os::FileLock lock(dir / "missing/map.json");
  EXPECT_TRUE(lock.Acquire("x", milliseconds(0)));
  lock.Release();
}

}  // namespace
