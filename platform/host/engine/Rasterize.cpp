#include "platform/host/engine/Rasterize.h"

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#include <ogr_geometry.h>

#include <algorithm>
#include <memory>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

struct Prepared {
  BurnFeature feature;
  OGREnvelope envelope;
  bool linear = false;  // lines burn every cell they touch
};

std::unique_ptr<OGRGeometry> FromWkb(const std::string& wkb) {
  OGRGeometry* g = nullptr;
  if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size()) != OGRERR_NONE || !g) return nullptr;
  return std::unique_ptr<OGRGeometry>(g);
}

class RasterizeNode final : public Node {
 public:
  RasterizeNode(GridSpec grid, std::vector<Prepared> features, int32_t type)
      : Node(std::move(grid), type, type == pixel::Int32 ? kIntNoData : kFloatNoData, 0, {}),
        features_(std::move(features)) {}
  const char* Kind() const override { return "Rasterize"; }

  void Compute(EvalContext&, int32_t r0, int32_t r1, Tile& out) const override {
    const GridSpec& g = Grid();
    out.Resize(r0, r1, g.cols);
    std::fill(out.valid.begin(), out.valid.end(), uint8_t{0});
    const double top = g.YMax - r0 * g.cy, bottom = g.YMax - r1 * g.cy;
    // Band 1 the value, band 2 the coverage (1 valid, 2 null).
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDatasetH ds = GDALCreate(mem, "", g.cols, r1 - r0, 2, GDT_Float64, nullptr);
    if (!ds) throw Error(err::WriteFailed, "RasterEngine", "Cannot create a rasterisation tile");
    double gt[6] = {g.XMin, g.cx, 0, top, 0, -g.cy};
    GDALSetGeoTransform(ds, gt);
    int bands[2] = {1, 2};
    for (bool linear : {false, true}) {
      std::vector<std::unique_ptr<OGRGeometry>> owned;
      std::vector<OGRGeometryH> geoms;
      std::vector<double> burn;
      for (const Prepared& p : features_) {
        if (p.linear != linear || p.envelope.MaxY < bottom || p.envelope.MinY > top) continue;
        owned.push_back(FromWkb(p.feature.wkb));
        geoms.push_back(OGRGeometry::ToHandle(owned.back().get()));
        burn.push_back(p.feature.value);
        burn.push_back(p.feature.null ? 2.0 : 1.0);
      }
      if (geoms.empty()) continue;
      char* opts[] = {const_cast<char*>(linear ? "ALL_TOUCHED=TRUE" : "ALL_TOUCHED=FALSE"), nullptr};
      if (GDALRasterizeGeometries(ds, 2, bands, static_cast<int>(geoms.size()), geoms.data(), nullptr, nullptr,
                                  burn.data(), opts, nullptr, nullptr) != CE_None) {
        GDALClose(ds);
        throw Error(err::WriteFailed, "RasterEngine", "Rasterisation failed");
      }
    }
    std::vector<double> cover(out.values.size());
    CPLErr e1 = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, g.cols, r1 - r0, out.values.data(), g.cols,
                             r1 - r0, GDT_Float64, 0, 0);
    CPLErr e2 = GDALRasterIO(GDALGetRasterBand(ds, 2), GF_Read, 0, 0, g.cols, r1 - r0, cover.data(), g.cols, r1 - r0,
                             GDT_Float64, 0, 0);
    GDALClose(ds);
    if (e1 != CE_None || e2 != CE_None) throw Error(err::WriteFailed, "RasterEngine", "Rasterisation failed");
    for (size_t k = 0; k < cover.size(); ++k) out.valid[k] = cover[k] == 1.0;
    Finish(out);
  }

 private:
  std::vector<Prepared> features_;
};

}  // namespace

NodePtr MakeRasterize(GridSpec grid, std::vector<BurnFeature> features, int32_t pixelType) {
  GDALAllRegister();
  if (grid.Empty()) throw Error(err::EngineInvalid, "RasterEngine", "The output grid has no cells");
  std::stable_sort(features.begin(), features.end(),
                   [](const BurnFeature& a, const BurnFeature& b) { return a.oid < b.oid; });
  std::vector<Prepared> prepared;
  for (auto& f : features) {
    auto g = FromWkb(f.wkb);
    if (!g) throw Error(err::InvalidArgument, "RasterEngine", "Unreadable feature geometry");
    if (g->IsEmpty()) continue;
    Prepared p;
    g->getEnvelope(&p.envelope);
    const auto flat = wkbFlatten(g->getGeometryType());
    p.linear = flat == wkbLineString || flat == wkbMultiLineString;
    p.feature = std::move(f);
    prepared.push_back(std::move(p));
  }
  return std::make_shared<RasterizeNode>(std::move(grid), std::move(prepared),
                                         pixelType == pixel::Int32 ? pixel::Int32 : pixel::Float32);
}

}  // namespace host::engine
