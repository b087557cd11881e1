// The JPEG and JPEG 2000 writer: the bands stream into a scratch GeoTIFF,
// which GDAL's driver for the format copies (CreateCopy) under a hidden
// name beside the output; the copy takes the output's name once complete.

#include <gdal_priv.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/SaveWriter.h"
#include "platform/host/data/raster/SavedBands.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"

namespace host {

namespace {

// JPEG holds bytes only; JPEG 2000 any integers (32-bit ones narrowed: see
// Narrow).
constexpr SaveFormat kCopiedFormats[] = {
    {"JPG", "JPEG", PixelTypesOf({pixel_type::U8})},
    {"JP2", "JP2OpenJPEG", kIntegerPixelTypes},
};

// The copy's creation options: lossless where the format can be.
std::vector<std::string> CopyOptions(const SaveFormat& format) {
  if (std::string(format.key) == "JPG") return {"QUALITY=100", "INTERNAL_MASK=YES"};
  return {"REVERSIBLE=YES", "QUALITY=100"};
}

std::string ScratchPath(const std::string& stem) {
  static std::atomic<int> serial{0};
  return JoinPath(SessionTempWorkspace()->PathName(), stem + "_" + std::to_string(++serial) + ".tif");
}

void RemoveScratch(const std::string& path) {
  CplCapture quiet;
  if (GDALDriver* d = GetGDALDriverManager()->GetDriverByName("GTiff")) d->Delete(path.c_str());
  if (os::PathExists(path)) os::DeleteFile(path);
}

// The scratch GeoTIFF the driver copies (open, its cells flushed), the sums
// of its bands and their NoData values.
struct Scratch {
  GDALDataset* dataset = nullptr;
  std::string path;
  std::vector<StoredSums> acc;
  std::vector<double> noData;
};

Scratch WriteScratch(const SavePlan& plan) {
  Scratch scratch;
  scratch.path = ScratchPath("save");
  scratch.noData = plan.noData;
  scratch.dataset = CreateSavedDataset("GTiff", scratch.path, plan.grid, static_cast<int32_t>(plan.bands.size()),
                                       plan.type, plan.noData, TiffOptions(plan.type, false));
  try {
    scratch.acc = StreamInto(plan.bands, plan.type, scratch.dataset, plan.noData, plan.key);
  } catch (...) {
    GDALClose(scratch.dataset);
    RemoveScratch(scratch.path);
    throw;
  }
  scratch.dataset->FlushCache(false);
  return scratch;
}

// The smallest integer type the JPEG 2000 codec reads back that holds every
// band's values and still has one value free for NoData; error 20012 when
// there is none.
int32_t NarrowJp2Type(const std::vector<StoredSums>& acc, int32_t type, double& noData) {
  double low = 0, high = 0;
  bool any = false;
  for (const auto& a : acc) {
    if (a.sums.Count() == 0) continue;
    low = any ? std::min(low, a.sums.Minimum()) : a.sums.Minimum();
    high = any ? std::max(high, a.sums.Maximum()) : a.sums.Maximum();
    any = true;
  }
  struct Candidate {
    int32_t type;
    double first, last;
  };
  for (const Candidate c : {Candidate{pixel_type::U8, 0, 255}, Candidate{pixel_type::U16, 0, 65535},
                            Candidate{pixel_type::S16, -32768, 32767}}) {
    if (low < c.first || high > c.last) continue;
    if (high < c.last) {
      noData = c.last;
      return c.type;
    }
    if (low > c.first) {
      noData = c.first;
      return c.type;
    }
  }
  CannotStore("JP2", type);
}

// The scratch raster's cells in the narrowed type, in a second scratch
// GeoTIFF (open, for the format's driver to copy).
GDALDataset* NarrowedScratch(const SavePlan& plan, const std::string& scratch, std::vector<StoredSums>& acc,
                             std::vector<double>& noData) {
  double narrowNoData = 0;
  const int32_t narrow = NarrowJp2Type(acc, plan.type, narrowNoData);
  auto source = OpenRasterFile(nullptr, FileNameOf(scratch), scratch);
  std::vector<BandSource> bands;
  for (int32_t i = 0; i < source->BandCount(); ++i) bands.push_back({source, i});
  noData.assign(bands.size(), narrowNoData);
  const std::string path = ScratchPath("narrow");
  GDALDataset* out = CreateSavedDataset("GTiff", path, plan.grid, static_cast<int32_t>(bands.size()), narrow, noData,
                                        TiffOptions(narrow, false));
  try {
    acc = StreamInto(bands, narrow, out, noData, "JP2");
  } catch (...) {
    GDALClose(out);
    RemoveScratch(path);
    throw;
  }
  out->FlushCache(false);
  return out;
}

// GDAL's JPEG 2000 codec writes 32-bit cells it cannot read back; the cells
// go into the smallest type that holds them, still losslessly, in a scratch
// file that replaces the first.
void Narrow(const SavePlan& plan, Scratch& scratch) {
  GDALClose(scratch.dataset);
  GDALDataset* narrowed = nullptr;
  try {
    narrowed = NarrowedScratch(plan, scratch.path, scratch.acc, scratch.noData);
  } catch (...) {
    RemoveScratch(scratch.path);
    throw;
  }
  RemoveScratch(scratch.path);
  scratch.dataset = narrowed;
  scratch.path = narrowed->GetDescription();
}

// The format's driver copies the scratch file under `partial`, and the
// scratch file goes; the copy is reopened (for its sidecar).
GDALDataset* CopyScratch(const SavePlan& plan, const SaveFormat& format, Scratch& scratch, const std::string& partial) {
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format.driver);
  std::vector<std::string> options = CopyOptions(format);
  std::vector<char*> opts;
  for (auto& o : options) opts.push_back(o.data());
  opts.push_back(nullptr);
  GDALDataset* out =
      driver ? driver->CreateCopy(partial.c_str(), scratch.dataset, FALSE, opts.data(), nullptr, nullptr) : nullptr;
  GDALClose(scratch.dataset);
  RemoveScratch(scratch.path);
  if (!out) {
    DiscardPartial(format.driver, partial);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + plan.path + "'", &capture);
  }
  GDALClose(out);
  out = GDALDataset::Open(partial.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!out) {
    DiscardPartial(format.driver, partial);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot read back '" + plan.path + "'", &capture);
  }
  return out;
}

// The statistics and value table go into the copy's .aux.xml as it closes,
// with JPEG 2000's NoData, which its codec does not keep.
void StoreCopiedStatistics(const SavePlan& plan, const SaveFormat& format, const Scratch& scratch, GDALDataset* out,
                           const std::string& partial) {
  CplCapture sidecar;
  if (plan.key == "JP2")
    for (size_t k = 0; k < scratch.noData.size(); ++k)
      out->GetRasterBand(static_cast<int>(k) + 1)->SetNoDataValue(scratch.noData[k]);
  StoreStatistics(out, scratch.acc, IsIntegerPixelType(plan.type));
  GDALClose(out);
  if (sidecar.HadFailure() || sidecar.HadSidecarFailure()) {
    DiscardPartial(format.driver, partial);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + plan.path + ".aux.xml'", &sidecar);
  }
}

void WriteCopied(const SavePlan& plan, const SaveFormat& format) {
  Scratch scratch = WriteScratch(plan);
  if (plan.key == "JP2" && (plan.type == pixel_type::U32 || plan.type == pixel_type::S32)) Narrow(plan, scratch);
  const std::string partial = PartialPathFor(plan.folder, plan.name);
  GDALDataset* out = CopyScratch(plan, format, scratch, partial);
  StoreCopiedStatistics(plan, format, scratch, out, partial);
  MovePartialInto(format.driver, partial, plan.path);
}

}  // namespace

const SaveWriter& CopiedSaveWriter() {
  static const SaveWriter writer{"scratch copy", kCopiedFormats, WriteCopied};
  return writer;
}

}  // namespace host
