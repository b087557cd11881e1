#include "tools/tpi/SavedOutput.h"

#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"

namespace quarnel {

SavedOutput::~SavedOutput() {
  if (!workspace_) return;
  try {
    auto dataset = host::Query<host::RasterWorkspace>(workspace_)->OpenRasterDataset(fileName_);
    if (dataset->CanDelete()) dataset->Delete();
  } catch (...) {
    // The error that ended the run is the one to report.
  }
}

void SavedOutput::Hold(std::shared_ptr<host::Workspace> workspace, std::string fileName) {
  workspace_ = std::move(workspace);
  fileName_ = std::move(fileName);
}

void SavedOutput::Keep() {
  workspace_.reset();
  fileName_.clear();
}

}  // namespace quarnel
