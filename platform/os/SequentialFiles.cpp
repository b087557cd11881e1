/*
 * Writes numbered text files through per-file buffers, with a static map from file number to
 * OutputFile as the shared state. PrintLine adds to a buffer that is flushed at 64 KiB or on
 * closing, so a write error may surface some lines after the one that caused it. Files opened
 * while enough descriptors are held are parked: they reopen in append mode for each flush and
 * close again. Closing takes the file out of the map before the last flush, which frees the number
 * even if that flush throws.
 */
#include "platform/os/SequentialFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/os/Error.h"

namespace os {
namespace {

const char* const kSequentialFilesSource = "Quarnel.Platform.SequentialFiles";
constexpr size_t kBufferBytes = 64 * 1024;
// Descriptors kept open between writes; files beyond these reopen to write.
constexpr int32_t kHeldDescriptors = 48;

[[noreturn]] void FailOnFile(const std::string& what, const std::string& path, int code) {
  throw Error(err::WriteFailed, kSequentialFilesSource, what + " '" + path + "': " + std::strerror(code));
}

class OutputFile {
 public:
  OutputFile(std::string path, bool hold) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) FailOnFile("Cannot open for output", path_, errno);
    // The file has been created and emptied by now even when parked, so a bad path fails at
    // opening and later flushes can append.
    if (!hold) Release();
    buffer_.reserve(kBufferBytes);
  }
  // A file still open at exit keeps what was buffered, as far as it can.
  ~OutputFile() {
    try {
      Close();
    } catch (const Error&) {
    }
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Holds() const { return fd_ >= 0; }
  void Append(std::string_view text) {
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferBytes) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    // Remembered before fd_ changes, so that a parked file gives its descriptor back on success
    // and on a failed write alike.
    const bool parked = fd_ < 0;
    if (parked) {
      // No O_CREAT: a file removed since it was opened is a failure, not a
      // new file holding only the later lines.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd_ < 0) FailOnFile("Cannot write", path_, errno);
    }
    size_t done = 0;
    while (done < buffer_.size()) {
      // write may take less than it was given; done moves on by what was accepted, and the rest
      // goes in the next round.
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Saved first, because the close in Release may overwrite errno.
        int code = errno;
        // Part of the buffer may already be in the file; dropping it keeps a later Close from
        // writing those lines twice.
        buffer_.clear();
        if (parked) Release();
        FailOnFile("Cannot write", path_, code);
      }
      done += static_cast<size_t>(n);
    }
    buffer_.clear();
    if (parked) Release();
  }
  void Close() {
    // A failed flush is held back until the descriptor is closed, and it takes precedence over an
    // error from the close itself.
    std::optional<Error> failure;
    try {
      Flush();
    } catch (const Error& e) {
      failure = e;
    }
    if (fd_ >= 0) {
      const int rc = ::close(fd_);
      const int code = errno;
      fd_ = -1;
      if (rc != 0 && !failure)
        failure =
            Error(err::WriteFailed, kSequentialFilesSource, "Cannot close '" + path_ + "': " + std::strerror(code));
    }
    if (failure) throw *failure;
  }

 private:
  void Release() {
    ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

std::map<int32_t, std::unique_ptr<OutputFile>>& Files() {
  static std::map<int32_t, std::unique_ptr<OutputFile>> files;
  return files;
}

OutputFile& Open(int32_t fileNumber) {
  auto it = Files().find(fileNumber);
  if (it == Files().end())
    throw Error(err::InvalidArgument, kSequentialFilesSource,
                "File number " + std::to_string(fileNumber) + " is not open");
  return *it->second;
}

}  // namespace

int32_t FreeFile() {
  int32_t n = 1;
  for (const auto& [number, file] : Files()) {
    // The map is ordered, so the first mismatch is the lowest gap: with 1, 2 and 4 open, n is 3
    // when 4 comes up.
    if (number != n) break;
    ++n;
  }
  return n;
}

void OpenForOutput(int32_t fileNumber, const std::string& path) {
  if (fileNumber < 1) throw Error(err::InvalidArgument, kSequentialFilesSource, "File numbers start at 1");
  if (Files().count(fileNumber))
    throw Error(err::InvalidArgument, kSequentialFilesSource,
                "File number " + std::to_string(fileNumber) + " is already open");
  int32_t held = 0;
  for (const auto& [number, file] : Files()) held += file->Holds() ? 1 : 0;
  // The file is opened before the map gains an entry, so a failed open leaves the number free.
  // Whether it holds its descriptor is settled here for good; a parked file stays parked when
  // others close.
  Files().emplace(fileNumber, std::make_unique<OutputFile>(path, held < kHeldDescriptors));
}

bool IsFileOpen(int32_t fileNumber) { return Files().count(fileNumber) != 0; }

void PrintLine(int32_t fileNumber, std::string_view text) { Open(fileNumber).Append(text); }

void CloseFile(int32_t fileNumber) {
  auto it = Files().find(fileNumber);
  if (it == Files().end())
    throw Error(err::InvalidArgument, kSequentialFilesSource,
                "File number " + std::to_string(fileNumber) + " is not open");
  std::unique_ptr<OutputFile> file = std::move(it->second);
  Files().erase(it);
  file->Close();
}

void CloseAllFiles() {
  std::optional<Error> first;
  while (!Files().empty()) {
    try {
      // CloseFile erases the entry before it can throw, so each round shortens the map and the
      // loop ends.
      CloseFile(Files().begin()->first);
    } catch (const Error& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

}  // namespace os
