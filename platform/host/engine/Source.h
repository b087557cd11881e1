#pragma once
// Leaves of the graph: bands of raster files and cells held in memory.

#include <string>
#include <vector>

#include "platform/host/engine/Node.h"

namespace host::engine {

// A band of a raster file (bandIndex 0-based). The file is opened here once
// to read its grid, pixel type and NoData; each evaluation worker then reads
// through its own read-only handle. A cell is NoData when GDAL's mask says
// so, when it equals the band's NoData value in the band's type, or when it
// is NaN. Bands without a NoData value report kFloatNoData (float types) or
// kIntNoData (integer types) as theirs. Errors: 20003 (cannot open), 9
// (no such band), 5 (unsupported pixel type).
NodePtr MakeFileSource(const std::string& path, int32_t bandIndex);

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
