#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/os/Files.h"

namespace os {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{100};
constexpr size_t kMaxHolderBytes = 4096;

std::string LockPathFor(const std::string& path) {
  const std::string target = FollowLinks(AbsolutePath(path));
  const std::string folder = PathFolder(target);
  return (folder.empty() ? std::string() : folder + "/") + "." + PathName(target) + ".lock";
}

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

FileLock::Attempt FileLock::TryOnce(const std::string& holder) {
  int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Another user's lock file may be ours to lock though not to write.
  if (fd < 0 && errno == EACCES) fd = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Attempt::Unguarded;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EWOULDBLOCK || code == EINTR) other_ = HolderText(fd);
    ::close(fd);
    return code == EWOULDBLOCK || code == EINTR ? Attempt::Busy : Attempt::Unguarded;
  }
  // The holder that let go just now removes its lock file: a lock on that
  // removed file guards nothing, so the next try makes a fresh one.
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0 || ::stat(lockPath_.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);
    return Attempt::Removed;
  }
  WriteAll(fd, std::to_string(::getpid()) + "\n" + holder + "\n");
  fd_ = fd;
  return Attempt::Held;
}

bool FileLock::Acquire(const std::string& holder, std::chrono::milliseconds patience) {
  if (fd_ >= 0) return true;
  other_.clear();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    switch (TryOnce(holder)) {
      case Attempt::Held:
      case Attempt::Unguarded:
        other_.clear();
        return true;
      case Attempt::Removed:
        continue;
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
  // Removed while still held, so that no one locks the file on its way out.
  ::unlink(lockPath_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace os
