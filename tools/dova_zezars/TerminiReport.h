#pragma once
// The three rich-text reports of a termini run: failure, no polygons, success.

#include <string>

#include "platform/os/DateTime.h"

namespace quarnel {

struct TerminiRequest;

std::string TerminiFailureReport();
std::string TerminiNoPolygonsReport();
// Every value taken from the request is escaped for rich text (a path's
// separators and braces included).
std::string TerminiSuccessReport(const TerminiRequest& request, const os::DateTime& began,
                                 const os::DateTime& completed);

}  // namespace quarnel
