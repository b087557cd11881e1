#pragma once
// Saving a raster or raster dataset under a new name in a folder, in one of
// the output formats (see RasterFormat).

#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace host {

class RasterDataset;
class Workspace;

class RasterSaveAs {
 public:
  virtual ~RasterSaveAs() = default;
  // The new dataset. An existing name → error 20002; a pixel type the format
  // cannot store → error 20012 before anything is written; a geodatabase →
  // error 20011.
  virtual std::shared_ptr<RasterDataset> SaveAs(const std::string& name, const std::shared_ptr<Workspace>& workspace,
                                                const std::string& formatKey) = 0;
};

// Storage settings are accepted and ignored: the grid is always the source's.
class RasterStorageSettings : public Object {
 public:
  std::string ClassName() const override { return "RasterStorageSettings"; }
  double CellSize = 0;
};

}  // namespace host
