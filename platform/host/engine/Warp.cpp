#include "platform/host/engine/Warp.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Resample.h"
#include "platform/host/engine/Source.h"

namespace host::engine {
namespace {

GDALResampleAlg AlgOf(WarpResample r) {
  switch (r) {
    case WarpResample::Bilinear:
      return GRA_Bilinear;
    case WarpResample::Cubic:
      return GRA_Cubic;
    default:
      return GRA_NearestNeighbour;
  }
}

class WarpNode final : public Node {
 public:
  WarpNode(NodePtr input, GridSpec target, WarpResample resample, int32_t type)
      : Node(std::move(target), type, type == input->PixelType() ? input->NoData() : kFloatNoData, 0, {}),
        input_(std::move(input)),
        resample_(resample),
        path_(SourcePath(input_)),
        band_(SourceBand(input_)) {}
  const char* Kind() const override { return "Resample"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const GridSpec& g = Grid();
    out.Resize(r0, r1, g.cols);
    auto* src = static_cast<GDALDatasetH>(ctx.Handle(path_));
    Run(src, r0, r1, AlgOf(resample_), out.values);
    for (size_t k = 0; k < out.values.size(); ++k) out.valid[k] = out.values[k] != kSentinel;
    if (resample_ != WarpResample::Nearest) {
      // A cell whose centre falls in a NoData source cell stays NoData.
      std::vector<double> nearest(out.values.size());
      Run(src, r0, r1, GRA_NearestNeighbour, nearest);
      for (size_t k = 0; k < nearest.size(); ++k)
        if (nearest[k] == kSentinel) out.valid[k] = 0;
    }
    Finish(out);
  }

 private:
  static constexpr double kSentinel = -1.7976931348623157e308;

  void Run(GDALDatasetH src, int32_t r0, int32_t r1, GDALResampleAlg alg, std::vector<double>& values) const {
    const GridSpec& g = Grid();
    GDALDatasetH dst = GDALCreate(GDALGetDriverByName("MEM"), "", g.cols, r1 - r0, 1, GDT_Float64, nullptr);
    double gt[6] = {g.XMin, g.cx, 0, g.YMax - r0 * g.cy, 0, -g.cy};
    GDALSetGeoTransform(dst, gt);
    GDALSetProjection(dst, g.SR.c_str());
    GDALSetRasterNoDataValue(GDALGetRasterBand(dst, 1), kSentinel);
    GDALWarpOptions* wo = GDALCreateWarpOptions();
    wo->hSrcDS = src;
    wo->hDstDS = dst;
    wo->nBandCount = 1;
    wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panSrcBands[0] = band_ + 1;
    wo->panDstBands[0] = 1;
    wo->eResampleAlg = alg;
    wo->eWorkingDataType = GDT_Float64;
    wo->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    wo->padfDstNoDataReal[0] = kSentinel;
    int has = 0;
    const double srcNd = GDALGetRasterNoDataValue(GDALGetRasterBand(src, band_ + 1), &has);
    if (has) {
      wo->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
      wo->padfSrcNoDataReal[0] = srcNd;
    }
    wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "NO_DATA");
    wo->pTransformerArg = GDALCreateGenImgProjTransformer2(src, dst, nullptr);
    wo->pfnTransformer = GDALGenImgProjTransform;
    bool ok = wo->pTransformerArg != nullptr;
    if (ok) {
      GDALWarpOperationH op = GDALCreateWarpOperation(wo);
      ok = op && GDALChunkAndWarpImage(op, 0, 0, g.cols, r1 - r0) == CE_None;
      if (op) GDALDestroyWarpOperation(op);
      GDALDestroyGenImgProjTransformer(wo->pTransformerArg);
    }
    wo->hSrcDS = nullptr;
    wo->hDstDS = nullptr;
    GDALDestroyWarpOptions(wo);
    ok = ok && GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, g.cols, r1 - r0, values.data(), g.cols, r1 - r0,
                            GDT_Float64, 0, 0) == CE_None;
    GDALClose(dst);
    if (!ok) throw Error(err::ProjectionImpossible, "RasterEngine", "Cannot reproject \"" + path_ + "\"");
  }

  NodePtr input_;
  WarpResample resample_;
  std::string path_;
  int32_t band_;
};

}  // namespace

GridSpec SuggestWarpGrid(const NodePtr& input, const std::string& wkt, double cellSize) {
  const std::string path = SourcePath(input);
  if (path.empty())
    throw Error(err::InvalidArgument, "RasterEngine", "Only rasters read from files can be reprojected");
  GDALDatasetH src = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) throw Error(err::CannotOpen, "RasterEngine", "Cannot open raster \"" + path + "\"");
  char** opts = CSLSetNameValue(nullptr, "DST_SRS", wkt.c_str());
  void* tr = GDALCreateGenImgProjTransformer2(src, nullptr, opts);
  CSLDestroy(opts);
  double gt[6];
  int px = 0, ln = 0;
  double ext[4];
  const bool ok = tr && GDALSuggestedWarpOutput2(src, GDALGenImgProjTransform, tr, gt, &px, &ln, ext, 0) == CE_None;
  if (tr) GDALDestroyGenImgProjTransformer(tr);
  GDALClose(src);
  if (!ok) throw Error(err::ProjectionImpossible, "RasterEngine", "No transformation to the spatial reference");
  const double res = cellSize > 0 ? cellSize : (std::fabs(gt[1]) + std::fabs(gt[5])) / 2.0;
  GridSpec g;
  g.XMin = ext[0];
  g.YMax = ext[3];
  g.cx = g.cy = res;
  g.cols = std::max(1, static_cast<int32_t>(std::ceil((ext[2] - ext[0]) / res - 1e-6)));
  g.rows = std::max(1, static_cast<int32_t>(std::ceil((ext[3] - ext[1]) / res - 1e-6)));
  g.SR = wkt;
  return g;
}

NodePtr MakeWarp(NodePtr input, GridSpec target, WarpResample resample) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (SourcePath(input).empty())
    throw Error(err::InvalidArgument, "RasterEngine", "Only rasters read from files can be reprojected");
  int32_t type = input->PixelType();
  if (resample != WarpResample::Nearest && IsIntegerType(type)) type = pixel::Float32;
  return std::make_shared<WarpNode>(std::move(input), std::move(target), resample, type);
}

}  // namespace host::engine
