#pragma once
// What undoes an edit session: the first write of the session to a dataset
// of the edit workspace copies the dataset's files (a file geodatabase: its
// whole folder) into the session temp folder, so that stopping without
// saving can put them back. A GeoPackage is a database other programs may
// write to meanwhile, and is never put back from a copy: its first write
// starts a transaction in it instead, which saving commits and discarding
// rolls back, so that only the session's own writes go.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class Table;
struct LayerSource;

class EditCopies {
 public:
  EditCopies() = default;
  ~EditCopies();
  EditCopies(const EditCopies&) = delete;
  EditCopies& operator=(const EditCopies&) = delete;

  // Starts keeping copies of the datasets of the workspace at `workspacePath`.
  void Begin(const std::string& workspacePath);
  // Ends the session with the files as written: the copies go.
  void Keep();
  // Ends the session with every dataset written to as it was before its first
  // write. Handles open on them are closed first and opened again after, so
  // that later reads see the restored files. Error 20004 when a file cannot
  // be put back (the session ends all the same).
  void Restore();
  // Keep's error 20004 when a GeoPackage cannot commit: its writes are then
  // rolled back, and the message says so.

  // Called before every write to a table's data source at `sourcePath` (the
  // file or geodatabase folder it was opened on). Error 20004, and no write,
  // when a GeoPackage cannot start its transaction.
  static void BeforeWrite(const Table& table, const std::string& sourcePath);

 private:
  struct Copy {
    std::string key;     // the geodatabase folder, or the folder and the file stem
    std::string folder;  // where the dataset's files are
    std::string stem;    // empty for a geodatabase
    bool wholeFolder = false;
    std::vector<std::string> files;  // names copied (not for a geodatabase)
    std::string copyFolder;
    // A GeoPackage: no files copied; the transaction open on its handle,
    // which the session holds so that it stays open.
    bool transaction = false;
    std::shared_ptr<LayerSource> package;
  };
  void CopyOnce(const std::string& sourcePath);
  // Ends the GeoPackage transactions still open: committed or rolled back.
  void EndTransactions(bool commit);
  // After a rollback: the handles on the GeoPackages open again, so that
  // the tables' field lists are the packages' own.
  void ReopenPackages();
  void End();

  bool active_ = false;
  std::string workspacePath_;       // as given
  std::string workspaceCanonical_;  // links resolved
  std::string sessionFolder_;
  std::vector<Copy> copies_;
  std::map<std::string, bool> decided_;  // source paths already handled
};

}  // namespace host
