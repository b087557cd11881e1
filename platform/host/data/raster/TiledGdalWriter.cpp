// The tiled GeoTIFF and IMAGINE writer: the bands stream into a dataset GDAL
// makes under a hidden name, which takes the output's name once complete.

#include <gdal_priv.h>

#include <optional>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/SaveWriter.h"
#include "platform/host/data/raster/SavedBands.h"

namespace host {

namespace {

constexpr SaveFormat kTiledFormats[] = {
    {"TIFF", "GTiff", kEveryPixelType},
    {"IMAGINE Image", "HFA", kEveryPixelType},
};

// GeoTIFF's blocks are tiles deflated on all workers; IMAGINE's driver makes
// blocks of its own.
std::vector<std::string> TiledOptions(const SaveFormat& format, int32_t type) {
  return std::string(format.driver) == "GTiff" ? TiffOptions(type, true) : std::vector<std::string>{};
}

// The statistics of the saved bands, for the session (KnownStatistics).
// Floating-point cells saved as they were keep the source's equal bins as
// well (an integer band's are counted in the pass).
void RememberSavedStatistics(const SavePlan& plan, const std::vector<StoredSums>& acc,
                             const std::vector<std::vector<uint64_t>>& equalBins) {
  const bool integer = IsIntegerPixelType(plan.type);
  for (size_t k = 0; k < acc.size(); ++k) {
    const BandSource& source = plan.bands[k];
    const bool floats = !integer && !IsIntegerPixelType(source.dataset->BandPixelType(source.band));
    auto carried = acc[k].changed || !floats ? std::nullopt : source.dataset->KnownStatistics(source.band);
    const bool same = carried && carried->count == acc[k].sums.Count() && !carried->histogram.empty();
    RememberStatistics(plan.path, static_cast<int32_t>(k), same ? *carried : acc[k].sums.Result(equalBins[k]));
  }
}

void WriteTiled(const SavePlan& plan, const SaveFormat& format) {
  const std::string driver = format.driver;
  const std::string partial = PartialPathFor(plan.folder, plan.name);
  GDALDataset* ds = CreateSavedDataset(driver, partial, plan.grid, static_cast<int32_t>(plan.bands.size()), plan.type,
                                       plan.noData, TiledOptions(format, plan.type));
  std::vector<StoredSums> acc;
  std::vector<std::vector<uint64_t>> equalBins;
  try {
    acc = StreamInto(plan.bands, plan.type, ds, plan.noData, plan.key, &equalBins);
    StoreStatistics(ds, acc, IsIntegerPixelType(plan.type));
  } catch (...) {
    CplCapture quiet;  // (what the close fails to write as well)
    GDALClose(ds);
    DiscardPartial(driver, partial);
    throw;
  }
  {
    // The last compressed blocks reach the file as it closes.
    CplCapture capture;
    GDALClose(ds);
    if (capture.HadFailure() || capture.HadSidecarFailure()) {
      DiscardPartial(driver, partial);
      ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + plan.path + "'", &capture);
    }
  }
  MovePartialInto(driver, partial, plan.path);
  RememberSavedStatistics(plan, acc, equalBins);
}

}  // namespace

const SaveWriter& TiledGdalWriter() {
  static const SaveWriter writer{"tiled GDAL", kTiledFormats, WriteTiled};
  return writer;
}

}  // namespace host
