#pragma once
// The host's editor (found through FindExtension("esriEditor.Editor")): an
// edit session on one workspace, whose writes stopping without saving undoes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"
#include "platform/host/data/workspace/EditCopies.h"

namespace host {

class Workspace;

class Editor : public os::Object {
 public:
  std::string ClassName() const override { return "Editor"; }
  int32_t EditState() const { return workspace_ ? 1 : 0; }  // 0 not editing, 1 editing
  std::shared_ptr<host::Workspace> EditWorkspace() const { return workspace_; }
  void StartEditing(std::shared_ptr<host::Workspace> workspace);  // already editing: error 5
  // Saving keeps the files as written; otherwise every dataset of the edit
  // workspace written in the session is put back as it was.
  void StopEditing(bool save);

 private:
  std::shared_ptr<host::Workspace> workspace_;
  EditCopies copies_;
};

}  // namespace host
