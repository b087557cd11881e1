#pragma once
// The termini computation: inside each of two wildland blocks, the connected
// areas of analysis values above a threshold, kept when large enough against
// the block's largest, written to a polygon shapefile with their block's
// number and added to the map.

#include <string>

#include "common/ToolContext.h"

namespace quarnel {

struct TerminiRequest;

// Returns the rich-text report: the success report, the no-polygons report
// when neither block holds a candidate, or the failure report after an error
// (reported) or a cancelled choice of output name (not reported). However the
// run ends, no temporary polygons, no partial output and no progress bar are
// left behind.
std::string CalcLandFacetTermini(const ToolContext& context, const TerminiRequest& request);

}  // namespace quarnel
