#include "common/ReplacedOutputs.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include "common/ErrorHandling.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "platform/os/Processes.h"

namespace quarnel {
namespace {

constexpr const char* kToken = ".quarnel-replaced-";

struct SetAside {
  std::shared_ptr<host::RasterWorkspace> workspace;
  std::string finalName;
  std::string asideName;
};

std::vector<SetAside>& Pending() {
  static std::vector<SetAside> pending;
  return pending;
}

// ".<stem>.quarnel-replaced-<pid>-<n><.extension>": hidden, so no listing
// shows it, and with the extension last, so the format's driver moves its
// companion files with it.
std::string AsideName(const std::string& name) {
  static unsigned serial = 0;
  const std::string extension = os::PathExtension(name);
  const std::string stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  return "." + stem + kToken + std::to_string(os::CurrentProcessId()) + "-" + std::to_string(serial++) +
         (extension.empty() ? "" : "." + extension);
}

// Deletes the set-aside dataset when its replacement exists, else renames it
// back.
void Settle(const SetAside& s) {
  // Gone with its folder, or settled by another process: nothing to do.
  if (!os::PathExists(s.workspace->PathName() + "/" + s.asideName)) return;
  auto aside = s.workspace->OpenRasterDataset(s.asideName);
  if (os::PathExists(s.workspace->PathName() + "/" + s.finalName))
    aside->Delete();
  else
    aside->Rename(s.finalName);
}

}  // namespace

bool SetAsideForReplacement(const std::shared_ptr<host::RasterDataset>& existing) {
  if (!existing || !existing->CanDelete()) return false;
  auto workspace = host::Query<host::RasterWorkspace>(existing->Workspace());
  SetAside s{workspace, existing->Name(), AsideName(existing->Name())};
  existing->Rename(s.asideName);
  Pending().push_back(std::move(s));
  return true;
}

void SettleReplacedOutputs() {
  std::vector<SetAside> pending;
  pending.swap(Pending());
  std::exception_ptr first;
  for (const auto& s : pending) {
    try {
      Settle(s);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void RecoverSetAsideOutputs(const std::string& folder) {
  std::shared_ptr<host::RasterWorkspace> workspace;
  std::exception_ptr first;
  for (const std::string& entry : os::ListEntries(folder)) {
    const auto at = entry.find(kToken);
    if (entry.empty() || entry[0] != '.' || at == std::string::npos) continue;
    const char* digits = entry.c_str() + at + std::char_traits<char>::length(kToken);
    char* end = nullptr;
    const long long pid = std::strtoll(digits, &end, 10);
    if (end == digits || *end != '-' || os::ProcessIsRunning(pid)) continue;
    // After "<pid>-<n>" comes at most the dataset's extension; a longer tail
    // is a companion file ("....tif.aux.xml"), which moves with its dataset.
    const size_t tail = entry.find('.', static_cast<size_t>(end - entry.c_str()));
    if (tail != std::string::npos && entry.find('.', tail + 1) != std::string::npos) continue;
    const std::string finalName = entry.substr(1, at - 1) + (tail == std::string::npos ? "" : entry.substr(tail));
    try {
      if (!workspace)
        workspace = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(folder, 0));
      Settle(SetAside{workspace, finalName, entry});
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace quarnel
