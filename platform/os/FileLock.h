#pragma once
// A file held by one process at a time: an advisory lock on the hidden file
// "<folder>/.<name>.lock" beside it (symbolic links followed, so every path
// to one file meets the same lock). The kernel lets the lock go when its
// holder ends, however it ends, so a crashed holder blocks no one: a lock
// file it left behind is taken over by the next process.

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
  // file for the one refused. False when the other held it throughout.
  // Where no lock file can be made (a folder this process may not write),
  // nothing can replace the file either: that counts as held.
  bool Acquire(const std::string& holder, std::chrono::milliseconds patience);
  // Lets go and removes the lock file; nothing when not held.
  void Release();

  // After a refused Acquire: the other process, "process <pid> (<holder>)",
  // or "another process" when it has not said yet.
  const std::string& OtherHolder() const { return other_; }
  const std::string& LockPath() const { return lockPath_; }

 private:
  enum class Attempt { Held, Busy, Removed, Unguarded };
  Attempt TryOnce(const std::string& holder);

  std::string lockPath_;
  int fd_ = -1;
  std::string other_;
};

}  // namespace os
