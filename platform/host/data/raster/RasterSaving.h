#pragma once
// The save and create paths shared by SaveAs and the raster folder workspace.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class RasterDataset;
class Workspace;

struct BandSource {
  std::shared_ptr<RasterDataset> dataset;
  int32_t band = 0;
};

// The folder of a workspace that may hold rasters (error 20011 otherwise).
std::string SaveFolderOf(const std::shared_ptr<Workspace>& workspace);
// Format, pixel type, name and existence checks, before anything is written.
void CheckSaveTarget(const std::string& folder, const std::string& name, const std::string& key, int32_t pixelType);
std::shared_ptr<RasterDataset> SaveBands(const std::vector<BandSource>& bands, std::optional<int32_t> pixelType,
                                         const std::string& name, const std::shared_ptr<Workspace>& workspace,
                                         const std::string& key);

}  // namespace host
