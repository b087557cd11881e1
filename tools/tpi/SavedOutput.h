#pragma once
// The raster a run has saved, until the run has done what completes it (its
// statistics and histogram, a class raster's names in its table): a run that
// fails on the way removes it again, so nothing is left under the output's
// name, as when the save itself fails.

#include <memory>
#include <string>

namespace host {
class Workspace;
}

namespace quarnel {

class SavedOutput {
 public:
  SavedOutput() = default;
  // Removes the raster held, quietly; declared before anything that holds
  // the dataset, it runs after they have let it go.
  ~SavedOutput();
  SavedOutput(const SavedOutput&) = delete;
  SavedOutput& operator=(const SavedOutput&) = delete;

  // The raster `fileName` just saved in the folder workspace.
  void Hold(std::shared_ptr<host::Workspace> workspace, std::string fileName);
  // The run is past the steps that can leave the raster incomplete.
  void Keep();

 private:
  std::shared_ptr<host::Workspace> workspace_;
  std::string fileName_;
};

}  // namespace quarnel
