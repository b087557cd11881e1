#pragma once
// A file held by one process at a time: an advisory lock on the hidden file
// "<folder>/.<name>.lock" beside it (the file's own symbolic links followed,
// so every path to one file meets the same lock). The kernel lets the lock
// go when its holder ends, however it ends, so a crashed holder blocks no
// one: a lock file it left behind is taken over by the next process.
//
// Only a lock file this program can trust is used: a regular file with one
// name, opened without following a link, written only once held and only
// when it is the process's own. A lock name that is a link, a hard link to
// another file, a folder, a pipe or a device guards nothing and is never
// written through: the lock is refused, as a held one is.

#include <chrono>
#include <string>

namespace os {

class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock, trying again for up to `patience` while another process
  // holds it; `holder` (what this process is doing) is written into the lock
  // file for the one refused. False when the other held it throughout, or
  // at once when the lock file cannot be trusted (Untrusted() says why).
  // Where no lock file can be made (a missing folder, or one this process
  // may not write), nothing can replace the file either: that counts as held.
  bool Acquire(const std::string& holder, std::chrono::milliseconds patience);
  // Lets go and removes the lock file; nothing when not held.
  void Release();

  // After a refused Acquire: the other process, "process <pid> (<holder>)",
  // or "another process" when it has not said yet; empty when the lock
  // file could not be trusted.
  const std::string& OtherHolder() const { return other_; }
  // After a refused Acquire: what is wrong with the lock file ("is a
  // symbolic link"), or empty when another process holds it.
  const std::string& Untrusted() const { return untrusted_; }
  const std::string& LockPath() const { return lockPath_; }

 private:
  enum class Attempt { Held, Busy, Removed, Unguarded, Untrusted };
  Attempt TryOnce(const std::string& holder);
  Attempt Distrust(std::string why);

  std::string lockPath_;
  int fd_ = -1;
  std::string other_;
  std::string untrusted_;
};

}  // namespace os
