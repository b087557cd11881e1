/*
 * Gives a file a partial name beside its final one and renames it when it is complete. The caller
 * runs Create, writes to the partial path, then calls Publish; the destructor discards whatever
 * was not published. Companion files are found by listing the folder for the partial stem.
 */
#include "common/PartialFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Paths.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace quarnel {
namespace {

constexpr const char* kPartialFilesSource = "Quarnel.PartialFiles";

// The name without its last extension; a leading "." is no extension.
std::string StemOfName(const std::string& name) {
  // Partial names begin with ".", so a dot at position 0 must not cut the whole name away.
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// finalPath needs a folder part: for a bare "a.csv" ReturnDir would give "a.csv/" as the folder.
PartialFile::PartialFile(std::string finalPath) : final_(std::move(finalPath)) {
  folder_ = ReturnDir(final_);
  if (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  partial_ = host::PartialPathFor(folder_, ReturnFilename(final_));
}

PartialFile::~PartialFile() {
  if (!published_) Discard();
}

std::string PartialFile::PartialStem() const { return StemOfName(ReturnFilename(partial_)); }

void PartialFile::Create() {
  const int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    throw os::Error(os::err::WriteFailed, kPartialFilesSource,
                    "Cannot create '" + final_ + "': " + std::strerror(errno));
  ::close(fd);
}

void PartialFile::Publish() {
  if (!os::RenameUnlessTaken(partial_, final_))
    throw os::Error(os::err::AlreadyExists, kPartialFilesSource,
                    "'" + final_ + "' already exists; the new table was not written over it");
  // Set before the companions move, so an error while listing the folder no longer makes the
  // destructor discard.
  published_ = true;
  // The companions follow; one whose name is taken stays behind and goes.
  const std::string stem = PartialStem() + ".";
  const std::string finalStem = StemOfName(ReturnFilename(final_));
  for (const std::string& entry : os::ListEntries(folder_)) {
    // The stem's closing "." keeps a partial file numbered 1 from matching the files of number 12.
    if (entry.compare(0, stem.size(), stem) != 0) continue;
    const std::string from = folder_ + "/" + entry;
    // Starting at stem.size() - 1 keeps the dot, so the companion ending in ".cpg" of "t.dbf"
    // becomes "t.cpg".
    if (!os::RenameUnlessTaken(from, folder_ + "/" + finalStem + entry.substr(stem.size() - 1))) ::unlink(from.c_str());
  }
}

void PartialFile::Discard() noexcept {
  try {
    ::unlink(partial_.c_str());
    const std::string stem = PartialStem() + ".";
    for (const std::string& entry : os::ListEntries(folder_))
      if (entry.compare(0, stem.size(), stem) == 0) ::unlink((folder_ + "/" + entry).c_str());
  } catch (...) {
    // A folder that cannot be listed keeps its leftovers for the next run.
  }
}

}  // namespace quarnel
