/*
 * Resamples a raster onto another grid, reprojecting where the spatial references differ, one
 * strip of target rows at a time. MakeWarp checks the request and builds a node; the node's
 * Compute hands a file straight to GDAL, or for a computed input first finds the input rows the
 * strip needs and copies them into an in-memory dataset. Both routes end in Warp, which has GDAL
 * fill a Float64 tile where a sentinel marks cells without a value. SuggestWarpGrid derives a
 * target grid for callers that have only a spatial reference. The node's fields are settled in its
 * constructor and only read afterwards.
 */
#include "platform/host/engine/Warp.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"

namespace host::engine {
namespace {

// The NoData value of the warper's Float64 tiles; no cell value reaches it.
constexpr double kSentinel = -1.7976931348623157e308;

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

// Source rows beyond the ones the sampled centres fall in that a kernel reads.
int32_t KernelRows(WarpResample r) { return r == WarpResample::Cubic ? 2 : r == WarpResample::Bilinear ? 1 : 0; }

// Row firstRow becomes row 0 of the tile, so the top edge moves down with it: YMax 100, cy 10 and
// firstRow 3 give a top of 70. The row step is negative because rows run south.
void GeoTransformOf(const GridSpec& g, int32_t firstRow, double gt[6]) {
  gt[0] = g.XMin;
  gt[1] = g.cx;
  gt[2] = 0;
  gt[3] = g.YMax - firstRow * g.cy;
  gt[4] = 0;
  gt[5] = -g.cy;
}

// An in-memory Float64 band holding rows [firstRow, firstRow + rows) of `g`,
// with the sentinel as its NoData value.
GDALDatasetH MakeTileDataset(const GridSpec& g, int32_t firstRow, int32_t rows) {
  // The caller owns the dataset and must close it, also when an error is thrown.
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", g.cols, rows, 1, GDT_Float64, nullptr);
  if (!ds) throw Error(err::WriteFailed, "RasterEngine", "Cannot create a reprojection tile");
  double gt[6];
  GeoTransformOf(g, firstRow, gt);
  GDALSetGeoTransform(ds, gt);
  GDALSetProjection(ds, g.SR.c_str());
  GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), kSentinel);
  return ds;
}

// The transformer from `from`'s pixel/line space to `to`'s, or null.
void* GridTransformer(const GridSpec& from, const GridSpec& to) {
  double sgt[6], dgt[6];
  GeoTransformOf(from, 0, sgt);
  GeoTransformOf(to, 0, dgt);
  return GDALCreateGenImgProjTransformer3(from.SR.c_str(), sgt, to.SR.c_str(), dgt);
}

void CheckJoinable(const std::string& from, const std::string& to) {
  // Two empty references count as the same and pass, so the first message means that exactly one
  // side lacks a reference.
  if (RelateSpatialReferences(from, to) == SRRelation::Impossible)
    throw Error(err::ProjectionImpossible, "RasterEngine",
                from.empty() || to.empty() ? "A raster without a spatial reference cannot be projected"
                                           : "No transformation joins the spatial references");
}

class WarpNode final : public Node {
 public:
  // The base class is built before input_ takes over the pointer, so its arguments may still read
  // `input`. The input's NoData is kept only while the pixel type is unchanged. A file source is
  // not passed on as an input node, because GDAL reads that file directly through the handle for
  // path_.
  WarpNode(NodePtr input, GridSpec target, WarpResample resample, int32_t type)
      : Node(std::move(target), type, type == input->PixelType() ? input->NoData() : kFloatNoData, 0,
             SourcePath(input).empty() ? std::vector<NodePtr>{input} : std::vector<NodePtr>{}),
        input_(std::move(input)),
        resample_(resample),
        path_(SourcePath(input_)),
        band_(SourceBand(input_)) {
    FixKernelScale();
  }
  const char* Kind() const override { return "Resample"; }
  std::string FileRead() const override { return path_; }
  // The warped tile in doubles, the nearest pass of interpolating kernels,
  // and for results the input rows copied out for the warper.
  int64_t ScratchBytes(int32_t rows) const override {
    const int64_t cells = static_cast<int64_t>(rows) * Grid().cols;
    return 16 * cells + (path_.empty() ? 8LL * rows * input_->Grid().cols : 0);
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    out.Resize(r0, r1, Grid().cols);
    if (!path_.empty()) {
      // GDAL counts bands from 1, while band_ is 0-based.
      Warp(static_cast<GDALDatasetH>(ctx.Handle(path_)), band_ + 1, r0, r1, out);
      return;
    }
    int32_t s0 = 0, s1 = 0;
    SourceRows(r0, r1, s0, s1);
    // No input row lies under this strip, so the whole tile is NoData and GDAL is not called.
    if (s0 >= s1) {
      std::fill(out.values.begin(), out.values.end(), NoData());
      std::fill(out.valid.begin(), out.valid.end(), uint8_t{0});
      return;
    }
    // The rows the tile needs, as a small in-memory dataset in the input's
    // spatial reference.
    const GridSpec& sg = input_->Grid();
    const TilePtr in = ctx.Rows(input_, s0, s1);
    GDALDatasetH src = MakeTileDataset(sg, s0, s1 - s0);
    GDALRasterBandH band = GDALGetRasterBand(src, 1);
    std::vector<double> cells(static_cast<size_t>(s1 - s0) * sg.cols);
    const size_t first = in->Index(0, s0);
    // Invalid cells take the sentinel, which the tile dataset declares as its NoData value, so the
    // warper leaves them out of its kernels.
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = in->valid[first + k] ? in->values[first + k] : kSentinel;
    const bool written = GDALRasterIO(band, GF_Write, 0, 0, sg.cols, s1 - s0, cells.data(), sg.cols, s1 - s0,
                                      GDT_Float64, 0, 0) == CE_None;
    // The dataset is a bare GDAL handle, so each way out of this block has to close it; the write
    // failure is thrown inside for that reason.
    try {
      if (!written) throw Error(err::WriteFailed, "RasterEngine", "Cannot fill a reprojection tile");
      Warp(src, 1, r0, r1, out);
    } catch (...) {
      GDALClose(src);
      throw;
    }
    GDALClose(src);
  }

 private:
  void Warp(GDALDatasetH src, int32_t band, int32_t r0, int32_t r1, Tile& out) const {
    Run(src, band, r0, r1, AlgOf(resample_), out.values);
    // Run starts each target cell at the sentinel, so a cell still equal to it received no value.
    // The exact comparison works because the sentinel is stored and read back as a Float64.
    for (size_t k = 0; k < out.values.size(); ++k) out.valid[k] = out.values[k] != kSentinel;
    if (resample_ != WarpResample::Nearest) {
      // A cell whose centre falls in a NoData source cell stays NoData.
      CellVector<double> nearest(out.values.size());
      // An interpolating kernel fills such a cell from its valid neighbours, so a second pass with
      // nearest neighbour shows which centres fall on NoData.
      Run(src, band, r0, r1, GRA_NearestNeighbour, nearest);
      for (size_t k = 0; k < nearest.size(); ++k)
        if (nearest[k] == kSentinel) out.valid[k] = 0;
    }
    Finish(out);
  }

  // GDAL sizes interpolating kernels by the ratio of target to source cells
  // it finds in each chunk, so a value would depend on the strip height. One
  // ratio for the whole grid, taken where the input's centre lands, keeps
  // every cell the same however the rows are split.
  void FixKernelScale() {
    if (resample_ == WarpResample::Nearest) return;
    const GridSpec& g = Grid();
    const GridSpec& sg = input_->Grid();
    void* tr = GridTransformer(sg, g);
    // Whenever no ratio can be found the scales stay 0, and Run then leaves the choice to GDAL.
    if (!tr) return;
    double x = sg.cols / 2.0, y = sg.rows / 2.0, z = 0.0;
    int ok = 0;
    // FALSE maps input to target pixels and TRUE maps back: the input's centre is carried to the
    // target grid, then that point and its neighbours one column and one row on are carried back.
    GDALGenImgProjTransform(tr, FALSE, 1, &x, &y, &z, &ok);
    if (ok) {
      double px[3] = {x, x + 1, x}, py[3] = {y, y, y + 1}, pz[3] = {0, 0, 0};
      int good[3] = {0, 0, 0};
      GDALGenImgProjTransform(tr, TRUE, 3, px, py, pz, good);
      const double dx = std::fabs(px[1] - px[0]), dy = std::fabs(py[2] - py[0]);
      // dx and dy are input cells per target cell, and GDAL wants the inverse: going from 10 m to
      // 30 m cells gives dx = 3 and an XSCALE of 1/3.
      if (good[0] && good[1] && good[2] && dx > 0 && dy > 0 && std::isfinite(dx) && std::isfinite(dy))
        xScale_ = 1.0 / dx, yScale_ = 1.0 / dy;
    }
    GDALDestroyGenImgProjTransformer(tr);
  }

  // The input rows [s0, s1) that target rows [r0, r1) read: the source rows
  // of a lattice of target points, widened by the largest step between
  // neighbouring samples (the most a row between them can stray) and by the
  // kernel's reach.
  void SourceRows(int32_t r0, int32_t r1, int32_t& s0, int32_t& s1) const {
    const GridSpec& g = Grid();
    const GridSpec& sg = input_->Grid();
    void* tr = GridTransformer(sg, g);
    if (!tr) throw Error(err::ProjectionImpossible, "RasterEngine", "No transformation joins the spatial references");
    // About 64 columns are sampled on each row line, plus the right edge: 640 columns give a
    // spacing of 10 and 65 points a line. Row lines run from r0 to r1 inclusive, so both edges of
    // the strip are covered.
    const int32_t xs = std::max(1, g.cols / 64);
    std::vector<double> px, py;
    for (int32_t y = r0; y <= r1; ++y) {
      for (int32_t x = 0; x < g.cols; x += xs) px.push_back(x), py.push_back(y);
      px.push_back(g.cols), py.push_back(y);
    }
    const int32_t perRow = static_cast<int32_t>(px.size() / (r1 - r0 + 1));
    std::vector<double> pz(px.size(), 0.0);
    std::vector<int> ok(px.size(), 0);
    GDALGenImgProjTransform(tr, TRUE, static_cast<int>(px.size()), px.data(), py.data(), pz.data(), ok.data());
    GDALDestroyGenImgProjTransformer(tr);
    double lo = HUGE_VAL, hi = -HUGE_VAL, step = 0.0;
    for (size_t k = 0; k < py.size(); ++k) {
      // Points that cannot be transformed are left out, so a strip partly outside the projection's
      // domain still gets rows from the rest.
      if (!ok[k] || !std::isfinite(py[k])) continue;
      lo = std::min(lo, py[k]), hi = std::max(hi, py[k]);
      // The first point of a line has no left neighbour; the entry before it is the far end of the
      // previous line.
      if (k % perRow && ok[k - 1]) step = std::max(step, std::fabs(py[k] - py[k - 1]));
      if (k >= static_cast<size_t>(perRow) && ok[k - perRow]) step = std::max(step, std::fabs(py[k] - py[k - perRow]));
    }
    s0 = s1 = 0;
    // True when no point could be transformed: lo and hi keep their starting values and the range
    // stays empty.
    if (!(lo <= hi)) return;
    // With lo 120.4, hi 180.2, step 1.3 and a bilinear kernel the margin is 2 + 2 + 1 = 5, giving
    // rows [115, 186).
    const double margin = 2.0 + std::ceil(step) + KernelRows(resample_);
    // Clamping comes before the cast so that huge coordinates fit an int32_t. A range wholly above
    // or below the input collapses to s0 == s1, which Compute treats as empty.
    s0 = static_cast<int32_t>(std::clamp(std::floor(lo - margin), 0.0, static_cast<double>(sg.rows)));
    s1 = static_cast<int32_t>(std::clamp(std::ceil(hi + margin), 0.0, static_cast<double>(sg.rows)));
  }

  // Warps one band into `values`, which must already hold (r1 - r0) * cols cells. `src` stays the
  // caller's; the target dataset is created and closed here, before any failure of the warp is
  // thrown.
  void Run(GDALDatasetH src, int32_t band, int32_t r0, int32_t r1, GDALResampleAlg alg,
           CellVector<double>& values) const {
    const GridSpec& g = Grid();
    GDALDatasetH dst = MakeTileDataset(g, r0, r1 - r0);
    GDALWarpOptions* wo = GDALCreateWarpOptions();
    wo->hSrcDS = src;
    wo->hDstDS = dst;
    wo->nBandCount = 1;
    // GDALDestroyWarpOptions releases these arrays with GDAL's own deallocator, so they must come
    // from CPLMalloc and not from new.
    wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    wo->panSrcBands[0] = band;
    wo->panDstBands[0] = 1;
    wo->eResampleAlg = alg;
    wo->eWorkingDataType = GDT_Float64;
    wo->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    wo->padfDstNoDataReal[0] = kSentinel;
    int has = 0;
    const double srcNd = GDALGetRasterNoDataValue(GDALGetRasterBand(src, band), &has);
    if (has) {
      wo->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
      wo->padfSrcNoDataReal[0] = srcNd;
    }
    // Without this, target cells that no source cell reaches would not hold the sentinel that Warp
    // tests for.
    wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "NO_DATA");
    if (alg != GRA_NearestNeighbour && xScale_ > 0) {
      // 17 significant digits carry a double through text unchanged, so every strip gets exactly
      // the same ratio.
      wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "XSCALE", CPLSPrintf("%.17g", xScale_));
      wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "YSCALE", CPLSPrintf("%.17g", yScale_));
    }
    wo->pTransformerArg = GDALCreateGenImgProjTransformer2(src, dst, nullptr);
    wo->pfnTransformer = GDALGenImgProjTransform;
    bool ok = wo->pTransformerArg != nullptr;
    if (ok) {
      GDALWarpOperationH op = GDALCreateWarpOperation(wo);
      ok = op && GDALChunkAndWarpImage(op, 0, 0, g.cols, r1 - r0) == CE_None;
      // The operation uses the transformer without owning it, so it has to go first.
      if (op) GDALDestroyWarpOperation(op);
      GDALDestroyGenImgProjTransformer(wo->pTransformerArg);
    }
    wo->hSrcDS = nullptr;
    wo->hDstDS = nullptr;
    GDALDestroyWarpOptions(wo);
    ok = ok && GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, g.cols, r1 - r0, values.data(), g.cols, r1 - r0,
                            GDT_Float64, 0, 0) == CE_None;
    GDALClose(dst);
    if (!ok) throw Error(err::ProjectionImpossible, "RasterEngine", "Cannot reproject \"" + Name() + "\"");
  }

  std::string Name() const { return path_.empty() ? std::string("an analysis result") : path_; }

  NodePtr input_;
  WarpResample resample_;
  std::string path_;
  int32_t band_;
  double xScale_ = 0.0, yScale_ = 0.0;  // 0: GDAL's own per chunk
};

}  // namespace

SRRelation RelateSpatialReferences(const std::string& from, const std::string& to) {
  // Equal text is settled without parsing, and this includes two empty references.
  if (from == to) return SRRelation::Same;
  if (from.empty() || to.empty()) return SRRelation::Impossible;
  OGRSpatialReference a, b;
  if (a.importFromWkt(from.c_str()) != OGRERR_NONE || b.importFromWkt(to.c_str()) != OGRERR_NONE)
    return SRRelation::Impossible;
  // Geographic references that differ only in latitude/longitude order count as the same, since
  // grids here hold x and y in a fixed order.
  const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                           nullptr};
  if (a.IsSame(&b, options)) return SRRelation::Same;
  // A local coordinate system has no known position on the earth, so nothing can tie it to another
  // reference. Projectable does not promise a transformation; its absence surfaces as an error
  // when a transformer is created.
  if (a.IsLocal() || b.IsLocal()) return SRRelation::Impossible;
  return SRRelation::Projectable;
}

GridSpec SuggestWarpGrid(const NodePtr& input, const std::string& wkt, double cellSize) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  const GridSpec& sg = input->Grid();
  if (sg.Empty()) throw Error(err::EngineInvalid, "RasterEngine", "A constant raster has no extent");
  CheckJoinable(sg.SR, wkt);
  // A dataset without bands stands for the input: GDAL needs only its size,
  // geotransform and spatial reference.
  GDALAllRegister();
  GDALDatasetH src = GDALCreate(GDALGetDriverByName("MEM"), "", sg.cols, sg.rows, 0, GDT_Byte, nullptr);
  if (!src) throw Error(err::WriteFailed, "RasterEngine", "Cannot describe the raster to reproject");
  double sgt[6];
  GeoTransformOf(sg, 0, sgt);
  GDALSetGeoTransform(src, sgt);
  GDALSetProjection(src, sg.SR.c_str());
  // There is no target dataset to take a reference from, so it is passed as an option.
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
  // Cells are square: without a requested size, the mean of GDAL's suggested width and height is
  // used.
  const double res = cellSize > 0 ? cellSize : (std::fabs(gt[1]) + std::fabs(gt[5])) / 2.0;
  GridSpec g;
  g.XMin = ext[0];
  g.YMax = ext[3];
  g.cx = g.cy = res;
  // The small allowance absorbs rounding, so 100.0000001 cells stay 100 instead of becoming 101. A
  // real fraction still adds a cell, and the grid then reaches past the right or bottom edge of
  // the extent.
  g.cols = std::max(1, static_cast<int32_t>(std::ceil((ext[2] - ext[0]) / res - 1e-6)));
  g.rows = std::max(1, static_cast<int32_t>(std::ceil((ext[3] - ext[1]) / res - 1e-6)));
  g.SR = wkt;
  return g;
}

NodePtr MakeWarp(NodePtr input, GridSpec target, WarpResample resample) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (input->Grid().Empty()) throw Error(err::EngineInvalid, "RasterEngine", "A constant raster has no extent");
  if (target.Empty()) throw Error(err::EngineInvalid, "RasterEngine", "The target grid has no cells");
  CheckJoinable(input->Grid().SR, target.SR);
  int32_t type = input->PixelType();
  // Interpolation yields fractions that an integer type cannot hold. The type is worked out before
  // `input` is moved away below.
  if (resample != WarpResample::Nearest && IsIntegerType(type)) type = pixel::Float32;
  return std::make_shared<WarpNode>(std::move(input), std::move(target), resample, type);
}

}  // namespace host::engine
