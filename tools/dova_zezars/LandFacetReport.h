#pragma once
// The texts a land-facet run returns: the rich-text report of a finished
// run, the failure text and the cancel text.

#include <cstdint>
#include <string>

#include "platform/os/DateTime.h"

namespace quarnel {

struct LandFacetInputs;

std::string LandFacetFailureText();

// Every value from the records is escaped for rich text; the four file
// summaries of the R results are rich text already and go in as they are.
// A run that classified no cell says so in the report's first line.
std::string LandFacetReport(const LandFacetInputs& inputs, const os::DateTime& began, const os::DateTime& completed,
                            int64_t cellsClassified);

}  // namespace quarnel
