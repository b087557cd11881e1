#pragma once
// The host's editor (found through FindExtension("esriEditor.Editor")): the
// edit session state the system asks for.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Workspace;

class Editor : public os::Object {
 public:
  std::string ClassName() const override { return "Editor"; }
  int32_t EditState() const { return workspace_ ? 1 : 0; }  // 0 not editing, 1 editing
  std::shared_ptr<host::Workspace> EditWorkspace() const { return workspace_; }
  void StartEditing(std::shared_ptr<host::Workspace> workspace);  // already editing: error 5
  void StopEditing(bool save);

 private:
  std::shared_ptr<host::Workspace> workspace_;
};

}  // namespace host
