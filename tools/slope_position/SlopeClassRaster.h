#pragma once
// The slope-position classifications: the TPI surface of the chosen band
// (and, for 4 and 6 classes, its slope in degrees) divided by the request's
// thresholds into an integer raster of classes 1 to n, saved in the
// request's format, its attribute table given the class names as
// "Class_Name", drawn under "Slope Classes" with one colour per class, and a
// plain-text report. Each returns the report, or "Function failed..." after
// an error (which is reported first).

#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "tools/slope_position/SlopeRequests.h"

namespace host {
class RasterBand;
class RasterDataset;
class RasterLayer;
class Table;
}  // namespace host

namespace quarnel {

std::string Create_Sample_3_Class_SlopeClass(const ToolContext& context, const Slope3Request& request);
std::string Create_Sample_4_Class_SlopeClass(const ToolContext& context, const Slope4Request& request);
std::string Create_Sample_6_Class_SlopeClass(const ToolContext& context, const Slope6Request& request);

// The parts every class count shares.

// Adds the text field "Class_Name" (length 25) to the class raster's table
// and gives each row the name of its "VALUE" (1 to n), or "Unknown".
void WriteClassNames(host::Table& table, const std::vector<std::string>& names);

// The class layer: one unique-value class per table row, in table order,
// coloured by the row's class value; `colors` holds n + 1 packed RGB values,
// the last for "Unknown".
std::shared_ptr<host::RasterLayer> MakeClassLayer(const std::shared_ptr<host::RasterDataset>& dataset,
                                                  host::Table& table, const std::string& name,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<int32_t>& colors);

// The report; `timeLines` is the elapsed-time text.
std::string SlopeClassReportText(int classCount, const TPIRequest& request, const std::string& scheme,
                                 const std::string& workspacePath, const std::string& timeLines);

}  // namespace quarnel
