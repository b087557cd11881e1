#pragma once
// Exact statistics a save computed while it wrote a file, kept for the
// session: computing them again for the saved file (as every tool does right
// after saving) need not read the file back. An entry holds only while the
// file keeps the size and modification time it had when the save finished.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/data/raster/RasterStatistics.h"

namespace host {

// `stats` are what ComputeBandStatistics would find in the file, with or
// without the histogram (histogram empty: it still needs a look at the cells).
void RememberStatistics(const std::string& path, int32_t band, const StatsResult& stats);
std::optional<StatsResult> RecallStatistics(const std::string& path, int32_t band);

}  // namespace host
