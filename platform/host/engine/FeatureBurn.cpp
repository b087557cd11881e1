/*
 * Burns vector features into strips of raster rows with GDAL. Construction checks each geometry,
 * orders the features by object ID and indexes their boxes; a request for a strip then picks the
 * features whose boxes meet it and rasterises them into an in-memory dataset. Burn reads a value
 * and a coverage band from it, Cover a single coverage band, and both close it afterwards.
 */
#include "platform/host/engine/FeatureBurn.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/host/Error.h"
#include "platform/host/engine/Progress.h"

namespace host::engine {
namespace {

// GDAL's rasteriser calls this between features: a stop ends the burn, and
// on the thread that watches the progress the caller hears of it. Nothing
// is thrown through GDAL: what the callback throws is kept and rethrown
// once GDAL has returned.
struct BurnProgress {
  const std::function<bool()>* stopped = nullptr;
  std::exception_ptr thrown;
  bool stop = false;
};

// Returning FALSE makes GDAL abandon the burn; the flag or exception left in `arg` tells the
// caller why. The stop test comes first, so a stopped burn reports no further progress.
int CPL_STDCALL OnBurnProgress(double done, const char*, void* arg) {
  auto* p = static_cast<BurnProgress*>(arg);
  if (*p->stopped && (*p->stopped)()) {
    p->stop = true;
    return FALSE;
  }
  try {
    ReportProgress(done);
  } catch (...) {
    p->thrown = std::current_exception();
    return FALSE;
  }
  return TRUE;
}

std::unique_ptr<OGRGeometry> FromWkb(const std::string& wkb) {
  OGRGeometry* g = nullptr;
  if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size()) != OGRERR_NONE || !g) return nullptr;
  return std::unique_ptr<OGRGeometry>(g);
}

}  // namespace

// The sort is stable, so features sharing an object ID keep their given order and the later one is
// burnt last. Empty geometries are dropped, so positions in the result can differ from those in
// the input, while an unreadable geometry fails the whole call.
std::vector<FeatureBurner::Prepared> FeatureBurner::Prepare(std::vector<BurnFeature> features) {
  std::stable_sort(features.begin(), features.end(),
                   [](const BurnFeature& a, const BurnFeature& b) { return a.oid < b.oid; });
  std::vector<Prepared> prepared;
  prepared.reserve(features.size());
  for (auto& f : features) {
    auto g = FromWkb(f.wkb);
    if (!g) throw Error(err::InvalidArgument, "RasterEngine", "Unreadable feature geometry");
    if (g->IsEmpty()) continue;
    OGREnvelope e;
    g->getEnvelope(&e);
    Prepared p;
    p.box = {e.MinX, e.MinY, e.MaxX, e.MaxY};
    // Flattening removes the Z and M variants, so a 3D line counts as a line too.
    const auto flat = wkbFlatten(g->getGeometryType());
    p.linear = flat == wkbLineString || flat == wkbMultiLineString;
    p.feature = std::move(f);
    prepared.push_back(std::move(p));
  }
  return prepared;
}

// Box k belongs to feature k: the indexes the tree returns are used directly on features_.
std::vector<StrTree::Box> FeatureBurner::BoxesOf(const std::vector<Prepared>& features) {
  std::vector<StrTree::Box> boxes;
  boxes.reserve(features.size());
  for (const auto& p : features) boxes.push_back(p.box);
  return boxes;
}

FeatureBurner::FeatureBurner(std::vector<BurnFeature> features)
    : features_(Prepare(std::move(features))), tree_(BoxesOf(features_)) {}

// Returns an open dataset the caller must close, or null when no feature's box meets the rows.
void* FeatureBurner::Rasterised(const GridSpec& g, int32_t r0, int32_t r1, int bandCount, int gdalType,
                                const std::function<bool()>& stopped) const {
  // Rows count down from the top edge: with YMax 100, cy 10 and rows [2, 5), top is 80 and bottom
  // 50.
  const double top = g.YMax - r0 * g.cy, bottom = g.YMax - r1 * g.cy;
  // Only the features meeting the strip, in object ID order (the tree returns
  // ascending indexes), so the highest ID is burnt last.
  const std::vector<int32_t> hits = tree_.Query({g.XMin, bottom, g.XMax(), top});
  if (hits.empty()) return nullptr;
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", g.cols, r1 - r0, bandCount,
                               static_cast<GDALDataType>(gdalType), nullptr);
  if (!ds) throw Error(err::WriteFailed, "RasterEngine", "Cannot create a rasterisation tile");
  double gt[6] = {g.XMin, g.cx, 0, top, 0, -g.cy};
  GDALSetGeoTransform(ds, gt);
  int bands[2] = {1, 2};
  // ALL_TOUCHED holds for a whole GDAL call, so lines get a second one. They overwrite what the
  // first pass burnt: object ID order decides only within a pass, and a line of ID 3 covers a
  // polygon of ID 9.
  for (bool linear : {false, true}) {
    std::vector<std::unique_ptr<OGRGeometry>> owned;
    std::vector<OGRGeometryH> geoms;
    std::vector<double> burn;
    for (int32_t k : hits) {
      const Prepared& p = features_[k];
      if (p.linear != linear) continue;
      // GDAL gets bare handles, so `owned` must outlive the call. Prepare has already parsed these
      // same bytes successfully.
      owned.push_back(FromWkb(p.feature.wkb));
      geoms.push_back(OGRGeometry::ToHandle(owned.back().get()));
      // GDAL takes one value per band for each geometry in turn. With two bands, a feature of
      // value 7 adds 7, 1 and a null one adds its value, 2; with one band each adds 1, null or
      // not.
      if (bandCount == 2) burn.push_back(p.feature.value);
      burn.push_back(bandCount == 1 || !p.feature.null ? 1.0 : 2.0);
    }
    if (geoms.empty()) continue;
    char* opts[] = {const_cast<char*>(linear ? "ALL_TOUCHED=TRUE" : "ALL_TOUCHED=FALSE"), nullptr};
    BurnProgress progress;
    progress.stopped = &stopped;
    // A stop is GDAL's "User terminated" error: not a message for the user.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const CPLErr burnt = GDALRasterizeGeometries(ds, bandCount, bands, static_cast<int>(geoms.size()), geoms.data(),
                                                 nullptr, nullptr, burn.data(), opts, &OnBurnProgress, &progress);
    CPLPopErrorHandler();
    if (burnt != CE_None || progress.thrown || progress.stop) {
      GDALClose(ds);
      if (progress.thrown) std::rethrow_exception(progress.thrown);
      if (progress.stop) throw EvaluationStopped{};
      throw Error(err::WriteFailed, "RasterEngine", "Rasterisation failed");
    }
  }
  return ds;
}

void FeatureBurner::Burn(const GridSpec& g, int32_t r0, int32_t r1, CellVector<double>& values,
                         std::vector<double>& cover, const std::function<bool()>& stopped) const {
  const size_t n = static_cast<size_t>(r1 - r0) * g.cols;
  // Zeros stand when no feature meets the strip; a coverage of 0 marks a cell no feature reached.
  values.assign(n, 0.0);
  cover.assign(n, 0.0);
  // Band 1 the value, band 2 the coverage.
  auto* ds = static_cast<GDALDatasetH>(Rasterised(g, r0, r1, 2, GDT_Float64, stopped));
  if (!ds) return;
  const CPLErr e1 = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, g.cols, r1 - r0, values.data(), g.cols,
                                 r1 - r0, GDT_Float64, 0, 0);
  const CPLErr e2 = GDALRasterIO(GDALGetRasterBand(ds, 2), GF_Read, 0, 0, g.cols, r1 - r0, cover.data(), g.cols,
                                 r1 - r0, GDT_Float64, 0, 0);
  // Both results are checked only after closing, so a failed read does not leak the dataset.
  GDALClose(ds);
  if (e1 != CE_None || e2 != CE_None) throw Error(err::WriteFailed, "RasterEngine", "Rasterisation failed");
}

void FeatureBurner::Cover(const GridSpec& g, int32_t r0, int32_t r1, uint8_t* cover,
                          const std::function<bool()>& stopped) const {
  auto* ds = static_cast<GDALDatasetH>(Rasterised(g, r0, r1, 1, GDT_Byte, stopped));
  if (!ds) {
    std::fill_n(cover, static_cast<size_t>(r1 - r0) * g.cols, uint8_t{0});
    return;
  }
  const CPLErr e =
      GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, g.cols, r1 - r0, cover, g.cols, r1 - r0, GDT_Byte, 0, 0);
  GDALClose(ds);
  if (e != CE_None) throw Error(err::WriteFailed, "RasterEngine", "Rasterisation failed");
}

}  // namespace host::engine
