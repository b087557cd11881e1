#pragma once
// Leaves of the graph: bands of raster files and cells held in memory.

#include <optional>
#include <string>
#include <vector>

#include "platform/host/engine/Node.h"
#include "platform/os/Files.h"

namespace host::engine {

// A band of a raster file (bandIndex 0-based). The file is opened here once
// to read its grid, pixel type and NoData; each evaluation worker then reads
// through its own read-only handle. A cell is NoData when GDAL's mask says
// so, when it equals the band's NoData value in the band's type, or when it
// is NaN. Bands without a NoData value report kFloatNoData (float types) or
// kIntNoData (integer types) as theirs. Errors: 20003 (cannot open), 9
// (no such band), 5 (unsupported pixel type).
//
// Every read is of the one file: `opened` is the file as its dataset opened
// it (else as it is opened here), and a path that names another file when
// it is opened here, or when a worker opens its handle, is error 20003
// naming the change (a DEM renamed over between two passes of a run would
// otherwise give cells of two files).
NodePtr MakeFileSource(const std::string& path, int32_t bandIndex,
                       std::optional<os::FileIdentity> opened = std::nullopt);

// Cells held in memory (a materialised result); values.size() and
// valid.size() must equal grid.CellCount().
NodePtr MakeMemorySource(GridSpec grid, int32_t pixelType, double noData, std::vector<double> values,
                         std::vector<uint8_t> valid);

// Every raster file the graph under root reads, once each.
std::vector<std::string> FilesRead(const NodePtr& root);

// The file and band behind a file source, or empty for other nodes.
std::string SourcePath(const NodePtr& node);
int32_t SourceBand(const NodePtr& node);

}  // namespace host::engine
