#pragma once
// The TPI tool's computation: the surface builders (TPI, standardized
// elevation, standardized TPI, slope) and Create_TPI, which saves the chosen
// surface, adds it to the map with a stretched colour ramp and returns the
// report. The slope-position tools reuse the builders and the saving steps.
//
// With z the elevation and mean_N, sd_N its focal mean and (population)
// standard deviation over the neighbourhood N (NeighborhoodChoice.h), each
// built from the host's analysis operators:
//
//   TPI                     = z - mean_N(z)
//   standardized elevation  = (z - mean_N(z)) / sd_N(z), and 0 where sd_N(z) = 0
//   standardized TPI        = (TPI - mean(TPI)) / sd(TPI)
//
// where mean(TPI) and sd(TPI) are taken over every cell of the whole TPI
// raster that holds data; a TPI that is the same everywhere (sd = 0) gives
// NoData. The focal statistics skip NoData neighbours, or give NoData where
// any neighbour is NoData when the request asks so (ExcludeIfAnyNull).

#include <memory>
#include <string>

#include "common/ToolContext.h"
#include "tools/tpi/TPIRequest.h"

namespace host {
class ConstantRasterMaker;
class MapDocument;
class NeighborhoodOperator;
class Raster;
class RasterDataset;
class RasterMathOperator;
class SpatialReference;
class StatusBar;
}  // namespace host

namespace quarnel {

// The module the TPI computations' errors name: the source of the errors
// they raise and the file their error reports give.
inline constexpr const char* kTPICodeSource = "Quarnel.TPI_Code";
inline constexpr const char* kTPICodeFile = "TPI_Code";

// Each builder writes its status message, builds the surface through the
// host's analysis operators, computes the statistics of band 0 and returns
// the dataset; on an error it reports it and returns null.
std::shared_ptr<host::RasterDataset> ReturnTPIDataset(const std::shared_ptr<host::Raster>& dem,
                                                      const std::shared_ptr<host::StatusBar>& statusBar,
                                                      const std::string& layerText,
                                                      const std::shared_ptr<host::NeighborhoodOperator>& focal,
                                                      const std::shared_ptr<host::Neighborhood>& neighborhood,
                                                      const std::shared_ptr<host::RasterMathOperator>& math,
                                                      bool excludeIfAnyNull, const std::string& prefix);

std::shared_ptr<host::RasterDataset> ReturnStandardizedElevationDataset(
    const std::shared_ptr<host::Raster>& dem, const std::shared_ptr<host::NeighborhoodOperator>& focal,
    const std::shared_ptr<host::StatusBar>& statusBar, const std::shared_ptr<host::ConstantRasterMaker>& constants,
    const std::shared_ptr<host::Neighborhood>& neighborhood, const std::string& layerText, bool excludeIfAnyNull,
    const std::string& prefix);

std::shared_ptr<host::RasterDataset> ReturnStandardizedTPIDataset(
    const std::shared_ptr<host::Raster>& dem, const std::shared_ptr<host::Neighborhood>& neighborhood,
    const std::string& label, const std::string& layerText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::NeighborhoodOperator>& focal,
    const std::shared_ptr<host::ConstantRasterMaker>& constants, bool excludeIfAnyNull);

std::shared_ptr<host::RasterDataset> ReturnSlopeDataset(const std::shared_ptr<host::Raster>& dem,
                                                        const std::shared_ptr<host::StatusBar>& statusBar,
                                                        const std::string& layerText);

// The DEM band as a one-band raster.
std::shared_ptr<host::Raster> BandAsRaster(const std::shared_ptr<host::RasterBand>& band);

// The analysis environment of the terrain tools, on the constant maker only:
// the DEM's cell size, extent and grid, and its spatial reference.
void SetTerrainEnvironment(host::ConstantRasterMaker& constants, const std::shared_ptr<host::Raster>& dem,
                           const std::shared_ptr<host::SpatialReference>& sr);

// The surface of request.TPIType, or null when the text names none.
std::shared_ptr<host::RasterDataset> BuildTPISurface(const TPIRequest& request,
                                                     const std::shared_ptr<host::Raster>& dem,
                                                     const std::shared_ptr<host::StatusBar>& statusBar,
                                                     const std::shared_ptr<host::NeighborhoodOperator>& focal,
                                                     const std::shared_ptr<host::RasterMathOperator>& math,
                                                     const std::shared_ptr<host::ConstantRasterMaker>& constants);

// Saves `surface` as request.OutputName + request.FileExtension in the
// request's folder with the request's format (as pixelType), then reopens
// it by that name; the reopened dataset is the output. A request for a
// geodatabase saves through the workspace instead.
std::shared_ptr<host::RasterDataset> SaveRequestedRaster(const TPIRequest& request,
                                                         const std::shared_ptr<host::RasterDataset>& surface,
                                                         int32_t pixelType);

// The report lines from the TPI type to the workspace, each ending in CR LF
// (the slope-position reports print the same block).
std::string TPIParameterLines(const TPIRequest& request, const std::string& workspacePath);

// The plain-text report, each line ending in CR LF.
std::string TPIReportText(const TPIRequest& request, const std::string& workspacePath, const std::string& timeLines);

// The computation: the report, or "Function failed..." on any failure.
std::string Create_TPI(const ToolContext& context, const TPIRequest& request);

}  // namespace quarnel
