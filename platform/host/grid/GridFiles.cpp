/*
 * Creates files that must not exist yet, writes them through a raw descriptor, and looks up or
 * removes directory entries. OutputFile opens its file on construction; Append passes the running
 * size to WriteAt as the offset, so a separate WriteAt can patch earlier bytes without moving the
 * end. Close comes last, because the destructor drops any error the system reports on closing.
 * WriteNewFile runs these steps for one whole buffer.
 */
#include "platform/host/grid/GridFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/Error.h"

namespace host::grid {

void ThrowWriteError(const std::string& path, int errorNumber) {
  throw Error(err::WriteFailed, "GridWriter", "Cannot write '" + path + "': " + std::strerror(errorNumber));
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowWriteError(path_, errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Append(const uint8_t* data, size_t size) {
  WriteAt(size_, data, size);
  size_ += static_cast<int64_t>(size);
}

void OutputFile::WriteAt(int64_t offset, const uint8_t* data, size_t size) {
  // pwrite may store fewer bytes than asked, so each pass moves on by what was written. An
  // interrupted call is repeated, and zero progress becomes EIO instead of an endless loop.
  while (size > 0) {
    const ssize_t written = ::pwrite(fd_, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowWriteError(path_, errno);
    }
    if (written == 0) ThrowWriteError(path_, EIO);
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
}

void OutputFile::Close() {
  const int fd = fd_;
  // Cleared before closing, so the destructor cannot close the same descriptor again when this
  // throws.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) ThrowWriteError(path_, errno);
}

void WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file(path);
  file.Append(bytes);
  file.Close();
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName == name) {
      found = entryName;
      break;
    }
    // Remembers the first match in another case but reads on, because an exact match found later
    // wins.
    if (found.empty() && EqualsIgnoringCase(entryName, name)) found = entryName;
  }
  ::closedir(dir);
  return found;
}

bool RemoveTree(const std::string& path) noexcept {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

}  // namespace host::grid
