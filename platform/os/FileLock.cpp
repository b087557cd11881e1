#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/Files.h"

namespace os {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{100};
constexpr size_t kMaxHolderBytes = 4096;
// Never through a link, never blocking on a pipe, never taking a terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

std::string LockPathFor(const std::string& path) {
  const std::string target = FollowLinks(AbsolutePath(path));
  const std::string folder = PathFolder(target);
  return (folder.empty() ? std::string() : folder + "/") + "." + PathName(target) + ".lock";
}

// What a lock name that is not a plain file of one name is, or "" when it is one.
std::string WhatIsWrong(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (S_ISFIFO(st.st_mode)) return "is a pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) return "is a socket";
  if (!S_ISREG(st.st_mode)) return "is a device";
  if (st.st_nlink > 1) return "is a hard link, one of " + std::to_string(st.st_nlink) + " names of one file";
  return "";
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The holder a lock file names, as its holder wrote it.
std::string HolderText(int fd) {
  char buffer[kMaxHolderBytes];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return "another process";
  std::string text(buffer, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  const size_t newline = text.find('\n');
  if (newline == std::string::npos) return "process " + text;
  return "process " + text.substr(0, newline) + " (" + text.substr(newline + 1) + ")";
}

// Only called on a lock file that is held, is this process's own and has
// one name: what it held before (a dead holder's name) is all it loses.
void WriteAll(int fd, const std::string& text) {
  if (::ftruncate(fd, 0) != 0) return;  // the lock holds without the holder's name
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

FileLock::FileLock(const std::string& path) : lockPath_(LockPathFor(path)) {}

FileLock::~FileLock() { Release(); }

FileLock::Attempt FileLock::Distrust(std::string why) {
  untrusted_ = std::move(why);
  return Attempt::Untrusted;
}

FileLock::Attempt FileLock::TryOnce(const std::string& holder) {
  // Looked at before it is opened, so that a device or a pipe under the
  // lock's name is never opened at all.
  struct stat named {};
  const bool exists = ::lstat(lockPath_.c_str(), &named) == 0;
  if (exists) {
    if (std::string why = WhatIsWrong(named); !why.empty()) return Distrust(why);
  }
  bool writable = true;
  int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
  // Another user's lock file may be ours to lock though not to write.
  if (fd < 0 && errno == EACCES && exists) {
    fd = ::open(lockPath_.c_str(), O_RDONLY | kOpenFlags);
    writable = false;
  }
  if (fd < 0) {
    const int code = errno;
    if (code == ELOOP) return Distrust("is a symbolic link");
    if (code == EISDIR) return Distrust("is a folder");
    // No lock file and none can be made: the folder is missing or closed to
    // this process, so it cannot replace the file either.
    if (!exists && (code == ENOENT || code == ENOTDIR || code == EACCES || code == EROFS)) return Attempt::Unguarded;
    if (code == ENOENT) return Attempt::Removed;  // its holder removed it just now
    return Distrust(std::string("cannot be opened (") + std::strerror(code) + ")");
  }
  // What was opened is what counts: the name may have changed since it was
  // looked at. Nothing has been written to it yet.
  struct stat held {};
  if (::fstat(fd, &held) != 0) {
    const int code = errno;
    ::close(fd);
    return Distrust(std::string("cannot be examined (") + std::strerror(code) + ")");
  }
  if (held.st_nlink == 0) {  // removed by its holder between the open and now
    ::close(fd);
    return Attempt::Removed;
  }
  if (std::string why = WhatIsWrong(held); !why.empty()) {
    ::close(fd);
    return Distrust(why);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EWOULDBLOCK || code == EINTR) other_ = HolderText(fd);
    ::close(fd);
    if (code == EWOULDBLOCK || code == EINTR) return Attempt::Busy;
    return Distrust(std::string("cannot be locked (") + std::strerror(code) + ")");
  }
  // The holder that let go just now removes its lock file: a lock on that
  // removed file guards nothing, so the next try makes a fresh one.
  if (::lstat(lockPath_.c_str(), &named) != 0 || !SameFile(held, named)) {
    ::close(fd);
    return Attempt::Removed;
  }
  if (writable && held.st_uid == ::geteuid()) WriteAll(fd, std::to_string(::getpid()) + "\n" + holder + "\n");
  fd_ = fd;
  return Attempt::Held;
}

bool FileLock::Acquire(const std::string& holder, std::chrono::milliseconds patience) {
  if (fd_ >= 0) return true;
  other_.clear();
  untrusted_.clear();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A lock file removed under each try (its holders letting go in turn) is
  // tried again at once, a bounded number of times.
  int removed = 0;
  while (true) {
    switch (TryOnce(holder)) {
      case Attempt::Held:
      case Attempt::Unguarded:
        other_.clear();
        return true;
      case Attempt::Untrusted:
        other_.clear();
        return false;
      case Attempt::Removed:
        if (++removed < 1000) continue;
        break;
      case Attempt::Busy:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRetryInterval);
  }
  if (other_.empty()) other_ = "another process";
  return false;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  // Removed while still held, so that no one locks the file on its way out;
  // only while the name is still this lock's (never what took its place).
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) == 0 && ::lstat(lockPath_.c_str(), &named) == 0 && SameFile(held, named))
    ::unlink(lockPath_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace os
