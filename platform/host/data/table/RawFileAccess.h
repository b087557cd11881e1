#pragma once
// Reads and writes at given offsets of a file, straight through the
// operating system: no buffer of the C library between, and no seek. For
// the appenders, which write records in large pieces and headers in place.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/Files.h"

namespace host {

// A descriptor for reading and writing `path`, closed on exec (-1 when the
// file cannot be opened so).
int OpenForUpdate(const std::string& path);
void CloseFile(int fd);
// The file's size in bytes (-1 when it cannot be had).
int64_t FileSize(int fd);
// Whole reads and writes (os/Files.h).
using os::ReadAt;
using os::WriteAt;

}  // namespace host
