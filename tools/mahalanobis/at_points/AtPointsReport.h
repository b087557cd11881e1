#pragma once
// The rich-text report of a finished distances-at-points run.

#include <cstdint>
#include <string>

namespace quarnel {

struct AtPointsReportFields {
  std::string pointsLayer;
  bool onlySelected = false;
  int32_t pointCount = 0;
  std::string statisticsLines;  // the mean and covariance texts as "\par     " lines
  std::string inputLayers;      // "\par    1] RASTER:\b  ..." per variable
  bool exactCellValues = true;
  std::string outputOption;   // the output's rich-text option
  std::string problemReport;  // the missing-data list, or empty
  std::string timeBlock;      // the elapsed-time block
};

std::string ComposeAtPointsReport(const AtPointsReportFields& fields);

}  // namespace quarnel
