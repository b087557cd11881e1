#pragma once
// Pass 2 of the land-facet run: every cell of the stacked raster classified
// and the land-facet raster written row by row and saved under the output
// name, with the cells' rows handed to the cell statistics table.

#include <memory>
#include <string>

namespace host {
class Raster;
class RasterDataset;
class Workspace;
}  // namespace host

namespace quarnel {

class CellStatisticsTable;
class PassProgress;
struct LandFacetInputs;
struct LandFacetState;

// The rasters a run writes into its output folder: the temporary grid of
// the cell pass and the output itself. Whatever the run wrote is removed
// on every way out but a finished run, which keeps the output.
class LandFacetOutputs {
 public:
  LandFacetOutputs(std::shared_ptr<host::Workspace> workspace, std::string folder)
      : workspace_(std::move(workspace)), folder_(std::move(folder)) {}
  LandFacetOutputs(const LandFacetOutputs&) = delete;
  LandFacetOutputs& operator=(const LandFacetOutputs&) = delete;
  ~LandFacetOutputs();

  // "temp", or "temp_2", "temp_3", ...: the first name that is free,
  // claimed for this run until the grid is gone.
  std::string NewTemporaryName();
  // The temporary grid the pass writes, held until it is deleted.
  void WroteTemporary(std::string name, std::shared_ptr<host::RasterDataset> grid) {
    temporary_ = std::move(name);
    temporaryGrid_ = std::move(grid);
  }
  void WroteOutput(std::string name) { output_ = std::move(name); }
  // Deletes the temporary grid now, through the dataset the pass wrote: the
  // cells it holds are dropped, never written out under its name.
  void DropTemporary();
  void KeepOutput() { keep_ = true; }

 private:
  // Deletes `name` through `dataset` when given, else as opened by name.
  void Delete(const std::string& name, std::shared_ptr<host::RasterDataset> dataset);
  // The same where it exists; never throws.
  void Remove(const std::string& name, std::shared_ptr<host::RasterDataset> dataset = nullptr);
  std::shared_ptr<host::Workspace> workspace_;
  std::string folder_;
  std::string temporary_, output_, claimed_;
  std::shared_ptr<host::RasterDataset> temporaryGrid_;
  bool keep_ = false;
};

// Classifies every cell and returns the saved output dataset, opened again
// by name. A cell is classified when every band holds data there and the
// template's value is one of the category's; it gets its first cluster when
// it lies in an evaluation bin and its confusion index is at most the
// threshold, and NoData (-9999) otherwise. A Stop ends the pass by
// PassStopped.
std::shared_ptr<host::RasterDataset> ClassifyLandFacetCells(const LandFacetInputs& inputs, LandFacetState& state,
                                                            const std::shared_ptr<host::Raster>& stack,
                                                            PassProgress& progress, CellStatisticsTable& table,
                                                            LandFacetOutputs& outputs);

}  // namespace quarnel
