#include "platform/host/data/workspace/EditCopies.h"

#include <gdal_priv.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/OgrTable.h"
#include "platform/host/data/workspace/WorkspaceKinds.h"
#include "platform/os/Files.h"

namespace host {

namespace {

// The sessions under way (UI thread only, like every table object).
std::vector<EditCopies*>& Sessions() {
  static std::vector<EditCopies*> sessions;
  return sessions;
}

// The files that make up one shapefile or dBASE table.
bool InShapefileFamily(const std::string& name) {
  static const std::set<std::string> extensions = {"shp", "shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx"};
  return extensions.count(ToLower(ExtensionOf(name))) > 0;
}

bool IsTextFile(const std::string& name) {
  const std::string ext = ToLower(ExtensionOf(name));
  return ext == "csv" || ext == "txt";
}

bool IsGeoPackage(const std::string& name) { return ToLower(ExtensionOf(name)) == "gpkg"; }

// What identifies a dataset's files: a geodatabase folder, a text file or
// GeoPackage, or the folder and stem of a shapefile or dBASE table (its .shp
// and .dbf are one dataset).
std::string KeyOf(const std::string& sourcePath) {
  if (os::IsDirectory(sourcePath) || IsTextFile(sourcePath) || IsGeoPackage(sourcePath))
    return CanonicalPath(sourcePath);
  return JoinPath(CanonicalPath(FolderOf(sourcePath)), StemOf(FileNameOf(sourcePath)));
}

// The files of a folder tree, relative to its root.
std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

void CopyTree(const std::string& from, const std::string& to) {
  for (const auto& name : FilesUnder(from)) {
    const std::string target = JoinPath(to, name);
    os::CreateFolder(FolderOf(target));
    os::CopyFile(JoinPath(from, name), target, true);
  }
}

}  // namespace

EditCopies::~EditCopies() {
  try {
    End();
  } catch (...) {
  }
}

void EditCopies::Begin(const std::string& workspacePath) {
  End();
  static int serial = 0;
  workspacePath_ = workspacePath;
  workspaceCanonical_ = CanonicalPath(workspacePath);
  sessionFolder_ = JoinPath(AbsolutePath(os::SessionTempFolder()), "edits-" + std::to_string(++serial));
  active_ = true;
  Sessions().push_back(this);
}

void EditCopies::End() {
  // A session that ends neither saved nor discarded keeps its writes, in a
  // GeoPackage as in files.
  try {
    EndTransactions(true);
  } catch (...) {
  }
  std::erase(Sessions(), this);
  active_ = false;
  copies_.clear();
  decided_.clear();
  if (!sessionFolder_.empty() && os::PathExists(sessionFolder_)) os::DeleteTree(sessionFolder_);
  sessionFolder_.clear();
}

void EditCopies::Keep() {
  if (active_ && !copies_.empty()) {
    std::set<std::string> keys;
    for (const auto& copy : copies_) keys.insert(copy.key);
    // Saved edits are on disk when the session ends.
    try {
      CommitOgrLayers([&](const std::string& path) { return keys.count(KeyOf(path)) > 0; });
      EndTransactions(true);
    } catch (...) {
      // A package whose transaction did not commit holds none of it: its
      // handles open again on what it holds.
      try {
        ReopenPackages();
      } catch (...) {
      }
      End();
      throw;
    }
  }
  End();
}

void EditCopies::EndTransactions(bool commit) {
  std::string failure;
  for (auto& copy : copies_) {
    if (!copy.transaction) continue;
    copy.transaction = false;
    // A handle closed meanwhile took its transaction with it (SQLite rolls
    // back what a closed connection did not commit).
    if (!copy.package || !copy.package->source) continue;
    CplCapture capture;
    const OGRErr done =
        commit ? copy.package->source->CommitTransaction() : copy.package->source->RollbackTransaction();
    if (done != OGRERR_NONE && failure.empty())
      failure = capture.Describe(std::string(commit ? "Cannot commit" : "Cannot roll back") + " the edits to '" +
                                 copy.key + "'") +
                (commit ? "; they were rolled back" : "");
  }
  if (!failure.empty()) throw Error(err::WriteFailed, "Editor", failure);
}

void EditCopies::ReopenPackages() {
  std::set<std::string> keys;
  for (const auto& copy : copies_)
    if (copy.package) keys.insert(copy.key);
  if (keys.empty()) return;
  ReopenOgrLayersAround([&](const std::string& path) { return keys.count(KeyOf(path)) > 0; },
                        [&] {
                          for (const auto& copy : copies_)
                            if (copy.package) copy.package->source.reset();
                          for (const auto& copy : copies_)
                            if (copy.package) ReopenGeodatabaseSource(*copy.package, copy.key);
                        });
}

void EditCopies::BeforeWrite(const Table& table, const std::string& sourcePath) {
  if (Sessions().empty() || sourcePath.empty()) return;
  const auto workspace = table.Workspace();
  if (!workspace) return;
  for (EditCopies* session : Sessions()) {
    if (session->decided_.count(sourcePath)) continue;
    const std::string& path = workspace->PathName();
    if (path == session->workspacePath_ || CanonicalPath(path) == session->workspaceCanonical_) {
      session->CopyOnce(sourcePath);
    }
    session->decided_[sourcePath] = true;
  }
}

void EditCopies::CopyOnce(const std::string& sourcePath) {
  // In-memory data has no files to keep.
  if (!os::PathExists(sourcePath)) return;
  const std::string key = KeyOf(sourcePath);
  for (const auto& copy : copies_)
    if (copy.key == key) return;
  // Writes made before the session belong in the copy.
  CommitOgrLayers([&](const std::string& path) { return KeyOf(path) == key; });
  Copy copy;
  copy.key = key;
  if (IsGeoPackage(sourcePath)) {
    copy.package = LiveGeodatabaseSource(key);
    CplCapture capture;
    if (!copy.package || !copy.package->source || copy.package->source->StartTransaction(FALSE) != OGRERR_NONE)
      ThrowError(err::WriteFailed, "Editor", "Cannot start the edit session's transaction in '" + sourcePath + "'",
                 &capture);
    copy.transaction = true;
    copies_.push_back(std::move(copy));
    return;
  }
  copy.copyFolder = JoinPath(sessionFolder_, std::to_string(copies_.size() + 1));
  os::CreateFolder(copy.copyFolder);
  if (os::IsDirectory(sourcePath)) {
    copy.folder = key;
    copy.wholeFolder = true;
    CopyTree(key, copy.copyFolder);
  } else {
    copy.folder = FolderOf(key);
    if (IsTextFile(sourcePath)) {
      copy.files.push_back(FileNameOf(key));
    } else {
      copy.stem = FileNameOf(key);
      for (const auto& name : os::ListFiles(copy.folder))
        if (StemOf(name) == copy.stem && InShapefileFamily(name)) copy.files.push_back(name);
    }
    for (const auto& name : copy.files)
      os::CopyFile(JoinPath(copy.folder, name), JoinPath(copy.copyFolder, name), true);
  }
  copies_.push_back(std::move(copy));
}

void EditCopies::Restore() {
  if (!active_) return;
  std::set<std::string> keys;
  for (const auto& copy : copies_) keys.insert(copy.key);
  std::vector<std::pair<std::shared_ptr<LayerSource>, std::string>> geodatabases;
  for (const auto& copy : copies_) {
    if (copy.package)
      geodatabases.emplace_back(copy.package, copy.key);
    else if (copy.wholeFolder)
      if (auto shared = LiveGeodatabaseSource(copy.key)) geodatabases.emplace_back(shared, copy.key);
  }
  auto putBack = [&] {
    // Closing the handle would roll the transaction back too; a failed
    // rollback leaves that to it.
    try {
      EndTransactions(false);
    } catch (...) {
    }
    for (auto& [shared, path] : geodatabases) shared->source.reset();
    for (const auto& copy : copies_) {
      if (copy.package) continue;
      if (copy.wholeFolder) {
        CopyTree(copy.copyFolder, copy.folder);
        const auto kept = FilesUnder(copy.copyFolder);
        for (const auto& name : FilesUnder(copy.folder))
          if (!std::binary_search(kept.begin(), kept.end(), name)) os::DeleteFile(JoinPath(copy.folder, name));
        continue;
      }
      for (const auto& name : copy.files)
        os::CopyFile(JoinPath(copy.copyFolder, name), JoinPath(copy.folder, name), true);
      if (copy.stem.empty()) continue;
      // Files the session added to the dataset (an index, a code page) go.
      for (const auto& name : os::ListFiles(copy.folder))
        if (StemOf(name) == copy.stem && InShapefileFamily(name) &&
            std::find(copy.files.begin(), copy.files.end(), name) == copy.files.end())
          os::DeleteFile(JoinPath(copy.folder, name));
    }
  };
  auto reopenGeodatabases = [&] {
    for (auto& [shared, path] : geodatabases) ReopenGeodatabaseSource(*shared, path);
  };
  try {
    ReopenOgrLayersAround([&](const std::string& path) { return keys.count(KeyOf(path)) > 0; },
                          [&] {
                            try {
                              putBack();
                            } catch (...) {
                              reopenGeodatabases();
                              throw;
                            }
                            reopenGeodatabases();
                          });
  } catch (...) {
    // The copies stay in the session temp folder (deleted at shut-down), so
    // that nothing is lost; no transaction is committed on the way out.
    try {
      EndTransactions(false);
    } catch (...) {
    }
    sessionFolder_.clear();
    End();
    throw;
  }
  End();
}

}  // namespace host
