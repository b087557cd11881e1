// Saving rasters in the output formats: a save checks its target and plans
// what it writes before anything is written, then hands the bands to the
// writer of the format (SaveWriter.h), which streams their rows from the
// source (a file or an engine result) into the file with their statistics,
// the value attribute table of integer rasters and the source's grid.

#include "platform/host/data/raster/RasterSaveAs.h"

#include <algorithm>
#include <functional>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/data/raster/SaveWriter.h"
#include "platform/host/data/raster/StoredCells.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

std::string SaveFolderOf(const std::shared_ptr<Workspace>& workspace) {
  if (!workspace) throw Error(err::ObjectNotSet, "RasterDataset");
  if (TryQuery<DatabaseRasterWorkspace>(workspace) || workspace->Kind() == WorkspaceKind::FileGeodatabase ||
      workspace->Kind() == WorkspaceKind::InMemory)
    throw Error(err::RasterInGeodatabase, "RasterDataset",
                "Raster datasets cannot be stored in a geodatabase on this platform; choose a folder");
  return workspace->PathName();
}

void CheckSaveTarget(const std::string& folder, const std::string& name, const std::string& key, int32_t type) {
  if (key == "GDB")
    throw Error(err::RasterInGeodatabase, "RasterDataset",
                "Raster datasets cannot be stored in a geodatabase on this platform; choose a folder");
  if (!RasterFormat::IsKnown(key))
    throw Error(err::InvalidArgument, "RasterDataset", "Unknown raster format '" + key + "'");
  if (!RasterFormat::CanStore(key, type)) CannotStore(key, type);
  if (key == "GRID" && !grid::IsValidGridName(name))
    throw Error(err::InvalidDatasetName, "RasterDataset", "'" + name + "' is not a valid ESRI GRID name");
  if (name.empty() || name.find('/') != std::string::npos)
    throw Error(err::InvalidDatasetName, "RasterDataset",
                "'" + name + "' is not a valid " + RasterFormat::FormatNameOf(key) + " name");
  if (!os::IsDirectory(folder))
    throw Error(err::CannotOpen, "RasterDataset", "Cannot open '" + folder + "' as a raster folder");
  bool taken = os::PathExists(JoinPath(folder, name));
  if (!taken)
    for (const auto& e : os::ListEntries(folder)) taken = taken || IEquals(e, name);
  if (taken)
    throw Error(err::AlreadyExists, "RasterDataset", "Dataset '" + name + "' already exists in '" + folder + "'");
}

namespace {

// One pixel type that holds the cells of every band, so that a raster
// assembled from mixed bands (an integer category band beside float
// variables) does not have its float bands cut to the first band's integers.
int32_t CommonPixelType(const std::vector<BandSource>& bands) {
  const int32_t first = NormalisePixelType(bands[0].dataset->BandPixelType(bands[0].band));
  bool same = true, anyFloat = false, double64 = false, wide = false, unsigned32 = false, anySigned = false;
  for (const auto& b : bands) {
    const int32_t t = NormalisePixelType(b.dataset->BandPixelType(b.band));
    same = same && t == first;
    anyFloat = anyFloat || !IsIntegerPixelType(t);
    double64 = double64 || t == 10;
    wide = wide || t == 7 || t == 8;
    unsigned32 = unsigned32 || t == pixel_type::U32;
    anySigned = anySigned || t == pixel_type::S8 || t == pixel_type::S16 || t == pixel_type::S32;
  }
  if (same) return first;
  if (double64 || (anyFloat && wide)) return 10;  // 32-bit integers do not fit a float32
  if (anyFloat) return 9;
  // UInt32 values above 2^31 - 1 fit no signed 32-bit integer.
  if (unsigned32) return anySigned ? pixel_type::Double : pixel_type::U32;
  return 8;
}

// The NoData value each band is saved with: the source's, as the pixel type
// holds it, where it fits; the type's default otherwise. A GeoTIFF holds one
// NoData value for all of its bands: bands whose values differ (an integer
// band's -2147483648 beside a float band's lowest float) all take the type's
// default, so that no band's NoData cells are stored as data under the
// value another band declared.
std::vector<double> SavedNoData(const std::vector<BandSource>& bands, int32_t type, const std::string& key) {
  std::vector<double> noData;
  for (const auto& b : bands) {
    auto nd = b.dataset->BandNoData(b.band);
    noData.push_back(nd && FitsPixelType(type, *nd) ? StoredValue(type, *nd) : DefaultNoDataFor(type));
  }
  const bool oneForAll = key == "TIFF";
  if (oneForAll && std::adjacent_find(noData.begin(), noData.end(), std::not_equal_to<>()) != noData.end())
    noData.assign(noData.size(), DefaultNoDataFor(type));
  return noData;
}

// The checks a save makes before anything is written (the target, the
// pixel type, one grid for all bands, rows the engine holds), and what it
// writes.
SavePlan PlanSave(const std::vector<BandSource>& bands, std::optional<int32_t> pixelType, const std::string& name,
                  const std::shared_ptr<Workspace>& workspace, const std::string& key) {
  if (bands.empty()) throw Error(err::ObjectNotSet, "RasterDataset");
  SavePlan plan;
  plan.folder = SaveFolderOf(workspace);
  plan.type = pixelType ? NormalisePixelType(*pixelType) : CommonPixelType(bands);
  CheckSaveTarget(plan.folder, name, key, plan.type);
  plan.grid = bands[0].dataset->Grid();
  for (const auto& b : bands)
    if (b.dataset->Grid().cols != plan.grid.cols || b.dataset->Grid().rows != plan.grid.rows)
      throw Error(err::InvalidArgument, "Raster", "The bands do not share one grid");
  engine::RequireColumnsHeld(plan.grid.cols, "The raster '" + name + "'");
  plan.bands = bands;
  plan.noData = SavedNoData(bands, plan.type, key);
  plan.key = key;
  plan.name = name;
  plan.path = JoinPath(plan.folder, name);
  return plan;
}

}  // namespace

std::shared_ptr<RasterDataset> SaveBands(const std::vector<BandSource>& bands, std::optional<int32_t> pixelType,
                                         const std::string& name, const std::shared_ptr<Workspace>& workspace,
                                         const std::string& key) {
  const SavePlan plan = PlanSave(bands, pixelType, name, workspace, key);
  const auto [writer, format] = PickSaveWriter(plan.key, plan.type);
  RemoveStalePartials(plan.folder);
  writer.write(plan, format);
  return OpenRasterFile(workspace, name, plan.path);
}

std::shared_ptr<RasterDataset> RasterDataset::SaveAs(const std::string& name,
                                                     const std::shared_ptr<host::Workspace>& workspace,
                                                     const std::string& formatKey) {
  Flush();
  std::vector<BandSource> bands;
  for (int32_t i = 0; i < BandCount(); ++i) bands.push_back({shared_from_this(), i});
  return SaveBands(bands, std::nullopt, name, workspace, formatKey);
}

std::shared_ptr<host::RasterDataset> Raster::SaveAs(const std::string& name,
                                                    const std::shared_ptr<Workspace>& workspace,
                                                    const std::string& formatKey) {
  std::vector<BandSource> sources;
  for (const auto& b : bands_) {
    b->RasterDataset()->Flush();
    sources.push_back({b->RasterDataset(), b->Index()});
  }
  return SaveBands(sources, pixelType_, name, workspace, formatKey);
}

}  // namespace host
