#include "platform/host/data/table/RawFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

int OpenForUpdate(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

int64_t FileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool ReadAt(int fd, void* data, size_t size, int64_t offset) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = pread(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool WriteAt(int fd, const void* data, size_t size, int64_t offset) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace host
