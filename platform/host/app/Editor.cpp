/*
 * Runs one edit session at a time: starting begins file copies for the workspace's path, and
 * stopping either keeps what was written or restores from them.
 */
#include "platform/host/app/Editor.h"

#include "platform/host/CallLog.h"
#include "platform/host/data/Workspace.h"

namespace host {

void Editor::StartEditing(std::shared_ptr<host::Workspace> workspace) {
  if (!workspace) throw Error(err::ObjectNotSet, ClassName());
  if (workspace_) throw Error(err::InvalidArgument, ClassName(), "An edit session is already running");
  // Begin runs before workspace_ is set, so if it throws, no session counts as running.
  copies_.Begin(workspace->PathName());
  workspace_ = std::move(workspace);
  RecordCall(ClassName(), "StartEditing", workspace_->PathName());
}

void Editor::StopEditing(bool save) {
  if (!workspace_) return;
  RecordCall(ClassName(), "StopEditing", save ? "save" : "discard");
  workspace_.reset();
  if (save)
    copies_.Keep();
  else
    copies_.Restore();
}

}  // namespace host
