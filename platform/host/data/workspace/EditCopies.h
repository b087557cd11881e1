#pragma once
// The file copies behind an edit session: the first write of the session to
// a dataset of the edit workspace copies the dataset's files (a file
// geodatabase: its whole folder) into the session temp folder, so that
// stopping without saving can put them back.

#include <map>
#include <string>
#include <vector>

namespace host {

class Table;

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

  // Called before every write to a table's data source at `sourcePath` (the
  // file or geodatabase folder it was opened on).
  static void BeforeWrite(const Table& table, const std::string& sourcePath);

 private:
  struct Copy {
    std::string key;     // the geodatabase folder, or the folder and the file stem
    std::string folder;  // where the dataset's files are
    std::string stem;    // empty for a geodatabase
    bool wholeFolder = false;
    std::vector<std::string> files;  // names copied (not for a geodatabase)
    std::string copyFolder;
  };
  void CopyOnce(const std::string& sourcePath);
  void End();

  bool active_ = false;
  std::string workspacePath_;       // as given
  std::string workspaceCanonical_;  // links resolved
  std::string sessionFolder_;
  std::vector<Copy> copies_;
  std::map<std::string, bool> decided_;  // source paths already handled
};

}  // namespace host
