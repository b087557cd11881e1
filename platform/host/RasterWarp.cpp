/*
 * Resamples one raster band onto a requested grid, reprojecting when the coordinate systems
 * differ, and returns the result as a new dataset in the session's temporary workspace. Arguments
 * and coordinate systems are checked before a file is created. The output is then prepared with
 * no-data, filled by GDAL's warper, closed and reopened read-only for the caller.
 */
#include "platform/host/RasterWarp.h"

#include <gdal_priv.h>
#include <gdalwarper.h>

#include <atomic>

#include "platform/host/GdalSupport.h"
#include "platform/host/RasterFile.h"
#include "platform/host/RasterFormat.h"
#include "platform/host/SpatialReference.h"
#include "platform/host/WorkspaceFactory.h"

namespace host {

std::shared_ptr<RasterDataset> WarpToGrid(const std::shared_ptr<RasterDataset>& source, int32_t band,
                                          const RasterGrid& grid, int32_t resample) {
  if (!source) throw Error(err::ObjectNotSet, "RasterDataset");
  if (band < 0 || band >= source->BandCount()) throw Error(err::SubscriptOutOfRange, "RasterDataset");
  if (resample < 0 || resample > 2) throw Error(err::InvalidArgument, "RasterDataset");
  // Written as !(x > 0) so that a NaN cell size is rejected too.
  if (grid.cols <= 0 || grid.rows <= 0 || !(grid.cellX > 0) || !(grid.cellY > 0))
    throw Error(err::InvalidArgument, "RasterDataset", "Invalid target grid");
  source->Flush();
  auto* src = static_cast<GDALDataset*>(source->GdalHandle());
  if (!src) throw Error(err::CannotOpen, "RasterDataset", "Cannot open '" + source->Name() + "' as a raster dataset");
  auto srcSr = source->SpatialReference();
  auto dstSr = grid.sr ? grid.sr : srcSr;
  // A grid without a reference takes the source's, so the first test catches a referenced grid
  // over an unreferenced source. Unknown systems pass only when both sides are equal, since no
  // transformation can be derived from them.
  if ((srcSr == nullptr) != (dstSr == nullptr) ||
      (srcSr && !srcSr->IsEqual(*dstSr) &&
       (TryQuery<UnknownCoordinateSystem>(srcSr) || TryQuery<UnknownCoordinateSystem>(dstSr))))
    throw Error(err::ProjectionImpossible, "RasterDataset",
                "Cannot project between '" + (srcSr ? srcSr->Name() : std::string("None")) + "' and '" +
                    (dstSr ? dstSr->Name() : std::string("None")) + "'");
  int32_t type = source->BandPixelType(band);
  // Bilinear and cubic blend neighbouring cells into fractions, which an integer type would lose;
  // nearest neighbour copies values and keeps the type.
  if (resample != 0 && IsIntegerPixelType(type)) type = pixel_type::Float;
  auto nd = source->BandNoData(band);
  // The source's no-data value is kept only if the output type can hold it.
  double noData = nd && FitsPixelType(type, *nd) ? *nd : DefaultNoDataFor(type);

  static std::atomic<int> serial{0};
  // The atomic counter gives each warp in this process its own file name, even across threads.
  std::string path = JoinPath(SessionTempWorkspace()->PathName(), "warp_" + std::to_string(++serial) + ".tif");
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  const char* options[] = {"TILED=YES", "BIGTIFF=IF_SAFER", nullptr};
  GDALDataset* dst = driver->Create(path.c_str(), grid.cols, grid.rows, 1, static_cast<GDALDataType>(GdalTypeOf(type)),
                                    const_cast<char**>(options));
  if (!dst) ThrowError(err::WriteFailed, "RasterDataset", "Cannot create '" + path + "'", &capture);
  // The origin is the top left corner and rows run downwards, hence yMax and the negative cell
  // height.
  double gt[6] = {grid.xMin, grid.cellX, 0, grid.yMax, 0, -grid.cellY};
  dst->SetGeoTransform(gt);
  if (dstSr) dst->SetSpatialRef(&dstSr->Ogr());
  dst->GetRasterBand(1)->SetNoDataValue(noData);
  dst->GetRasterBand(1)->Fill(noData);

  GDALWarpOptions* wo = GDALCreateWarpOptions();
  wo->hSrcDS = src;
  wo->hDstDS = dst;
  wo->nBandCount = 1;
  // These arrays come from CPLMalloc because GDALDestroyWarpOptions releases them with GDAL's own
  // allocator.
  wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  // GDAL numbers bands from 1, the caller from 0.
  wo->panSrcBands[0] = band + 1;
  wo->panDstBands[0] = 1;
  wo->eResampleAlg = resample == 0 ? GRA_NearestNeighbour : resample == 1 ? GRA_Bilinear : GRA_Cubic;
  // Without a source no-data value, no source cell is masked by value.
  if (nd) {
    wo->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    wo->padfSrcNoDataReal[0] = *nd;
  }
  wo->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
  wo->padfDstNoDataReal[0] = noData;
  // Each chunk starts out as no-data, so cells the source doesn't reach keep that value.
  wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "NO_DATA");
  std::string srcWkt = srcSr ? srcSr->ExportToWkt() : "";
  std::string dstWkt = dstSr ? dstSr->ExportToWkt() : "";
  if (srcSr && dstSr) {
    wo->pTransformerArg = GDALCreateGenImgProjTransformer2(src, dst, nullptr);
  } else {
    // With no reference on either side, the two geotransforms alone relate the pixels.
    const char* topt[] = {"SRC_METHOD=GEOTRANSFORM", "DST_METHOD=GEOTRANSFORM", nullptr};
    wo->pTransformerArg = GDALCreateGenImgProjTransformer2(src, dst, const_cast<char**>(topt));
  }
  wo->pfnTransformer = GDALGenImgProjTransform;
  // Stays a failure if the transformer cannot be created or the warper rejects the options.
  CPLErr result = CE_Failure;
  if (wo->pTransformerArg) {
    GDALWarpOperation op;
    if (op.Initialize(wo) == CE_None) result = op.ChunkAndWarpImage(0, 0, grid.cols, grid.rows);
    // The warp options don't own the transformer, so it is released separately.
    GDALDestroyGenImgProjTransformer(wo->pTransformerArg);
  }
  wo->hSrcDS = nullptr;
  GDALDestroyWarpOptions(wo);
  // Closing writes out buffered blocks, which must happen before the file is reopened; doing it
  // ahead of the result check also releases the dataset when the warp failed.
  GDALClose(dst);
  if (result != CE_None)
    ThrowError(err::ProjectionImpossible, "RasterDataset", "Cannot warp '" + source->Name() + "' onto the grid",
               &capture);
  GDALDataset* reopened = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!reopened) ThrowError(err::WriteFailed, "RasterDataset", "Cannot read back '" + path + "'", &capture);
  return std::make_shared<FileRasterDataset>(SessionTempWorkspace(), FileNameOf(path), path, reopened, false, true);
}

}  // namespace host
