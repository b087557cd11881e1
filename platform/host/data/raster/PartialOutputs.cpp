/*
 * Keeps unfinished datasets under hidden names that carry the writer's process id, then renames or
 * deletes them. PartialPathFor makes the name, and MovePartialInto ends a successful write while
 * DiscardPartial ends a failed one. The name is all that passes between runs: RemoveStalePartials
 * reads the process id back from it and deletes entries whose process is gone.
 */
#include "platform/host/data/raster/PartialOutputs.h"

#include <gdal_priv.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/host/Error.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/os/Files.h"
#include "platform/os/Processes.h"

namespace host {
namespace {

// The tokens after which the writers of this platform put their process id.
constexpr const char* kLeftoverTokens[] = {".quarnel-partial-", ".quarnel-deleted-"};

// The process id in a leftover's name; 0 when the name is not one.
int64_t LeftoverProcess(const std::string& name) {
  if (name.empty() || name[0] != '.') return 0;
  for (const char* token : kLeftoverTokens) {
    const auto at = name.find(token);
    if (at == std::string::npos) continue;
    const char* digits = name.c_str() + at + std::char_traits<char>::length(token);
    char* end = nullptr;
    // Parsing stops at the first non-digit, so ".TPI.quarnel-partial-4321-0.tif" gives 4321. With
    // no digits after the token, end equals digits and the next token is tried.
    const long long pid = std::strtoll(digits, &end, 10);
    if (end != digits && pid > 0) return pid;
  }
  return 0;
}

}  // namespace

std::string PartialPathFor(const std::string& folder, const std::string& name) {
  // One counter serves the whole process and is atomic, so threads saving the same name into one
  // folder still get different paths.
  static std::atomic<unsigned> serial{0};
  const std::string extension = ExtensionOf(name);
  return JoinPath(folder, "." + StemOf(name) + ".quarnel-partial-" + std::to_string(os::CurrentProcessId()) + "-" +
                              std::to_string(serial++) + (extension.empty() ? "" : "." + extension));
}

void DiscardPartial(const std::string& driverName, const std::string& partialPath) noexcept {
  try {
    CplCapture quiet;
    // The driver goes first because it knows the dataset's companion files; the plain removes
    // below catch what it leaves, or everything when the driver is not found.
    if (GDALDriver* d = GetGDALDriverManager()->GetDriverByName(driverName.c_str())) d->Delete(partialPath.c_str());
    std::error_code ec;
    std::filesystem::remove(partialPath, ec);
    std::filesystem::remove(partialPath + ".aux.xml", ec);
  } catch (...) {
    // Nothing more can be done for a leftover; the next save removes it.
  }
}

void MovePartialInto(const std::string& driverName, const std::string& partialPath, const std::string& finalPath) {
  if (os::PathExists(finalPath)) {
    DiscardPartial(driverName, partialPath);
    throw Error(err::AlreadyExists, "RasterDataset",
                "Dataset '" + FileNameOf(finalPath) + "' already exists in '" + FolderOf(finalPath) + "'");
  }
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
  if (!driver || driver->Rename(finalPath.c_str(), partialPath.c_str()) != CE_None) {
    DiscardPartial(driverName, partialPath);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot move the finished raster to '" + finalPath + "'", &capture);
  }
}

void RemoveStalePartials(const std::string& folder) noexcept {
  try {
    for (const std::string& name : os::ListEntries(folder)) {
      const int64_t pid = LeftoverProcess(name);
      // Zero protects ordinary files, and a running process may still be writing its partial.
      if (pid == 0 || os::ProcessIsRunning(pid)) continue;
      std::error_code ec;
      std::filesystem::remove_all(JoinPath(folder, name), ec);
    }
  } catch (...) {
    // A folder that cannot be listed keeps its leftovers.
  }
}

}  // namespace host
