/*
 * Thin wrappers over POSIX calls; CloseFile ignores negative descriptors, so the -1 of a failed
 * open may reach it.
 */
#include "platform/host/data/table/RawFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace host
