#pragma once
// POSIX file helpers for the grid writer. Every failure is host::Error 20004
// naming the path and the system's reason.

#include <cstdint>
#include <string>
#include <vector>

namespace host::grid {

[[noreturn]] void ThrowWriteError(const std::string& path, int errorNumber);

// A new file (never an existing one) written front to back.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // closes without checks; call Close() to see failures
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Append(const uint8_t* data, size_t size);
  void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
  void WriteAt(int64_t offset, const uint8_t* data, size_t size);
  void Close();
  int64_t Size() const { return size_; }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

void WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Case-insensitive (ASCII) lookup of an entry in a directory; empty when none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name);

bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// Removes a file or a whole tree; false when something could not be removed.
bool RemoveTree(const std::string& path) noexcept;

}  // namespace host::grid
