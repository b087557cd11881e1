#pragma once
// The named working values of one land-facet run. The stages of the run
// keep them up to date, and the error log of a failed run prints every one
// of them under its name, in a fixed order.

#include <cstdint>
#include <set>
#include <string>

#include "platform/os/DateTime.h"

namespace quarnel {

struct LandFacetState {
  // The cells the pass found valid (no log entry): none makes the report say
  // so.
  int64_t cellsClassified = 0;
  std::string strBaseString;
  int64_t lngIndex = 0;   // the variable aligned last (from 0)
  int64_t lngIndex2 = 0;  // the evaluation point of the last bin built
  int64_t lngIndex3 = 0;  // and its variable
  os::DateTime datTimeBegan{};
  std::string strSlopeClassName;
  std::string strSlopeClassFieldName;
  std::string strSlopeClassAttValue;
  std::string strOutputSaveFormat;
  std::string strOutputSaveFormatForReport;
  std::string strOutputRasterName;
  std::string strExtension;
  int64_t ubound_dblSlopeVals = -1;  // the upper bound of dblSlopeVals; -1 while it is empty
  std::string strCentroidsInput;
  std::string strBinWidthInput;
  std::string strParamsInput;
  std::string strEvalInput;
  int64_t ubound_dblCentroidVals = -1;  // the upper bound of dblCentroidVals; -1 while it is empty
  int64_t ubound_dblBinWidthVals = -1;  // the upper bound of dblBinWidthVals; -1 while it is empty
  int64_t ubound_dblParamsVals = -1;    // the upper bound of dblParamsVals; -1 while it is empty
  int64_t ubound_dblEvalVals = -1;      // the upper bound of dblEvalVals; -1 while it is empty
  int64_t lngVariableCount = 0;
  int64_t lngClusterCount = 0;
  int64_t ubound_dblBins = -1;           // the upper bound of dblBins; -1 while it is empty
  int64_t ubound_dblHalfBinWidths = -1;  // the upper bound of dblHalfBinWidths; -1 while it is empty
  double dblTempVal = 0;
  double dblBinHalfWidth = 0;
  std::string strVariableName;
  std::string strLayerName;
  std::string strFieldName;
  double dblPhi = 0;
  double dblThreshold = 0;
  std::string strTemplateName;
  std::string strInputName;
  std::string strOutputFormat;
  std::string strFullFilename;
  std::string strFullFilePath;
  std::string strWsName;
  int64_t lngTransformCount = 0;
  int64_t lngTransformCounter = 0;
  os::DateTime theTimeBegan{};
  os::DateTime dateRunningTime{};
  std::string strHeader;
  std::string strMessage;
  std::string theDetailedDescription;
  std::string theProgressSpecific;
  std::string strAddName;
  double dblCellSize = 0;
  std::string strTempName;
  int64_t lngFieldIndex = 0;
  int64_t lngFormatStyle = 0;
  int64_t lngFileNumber = 0;
  std::string strRow;  // the comma-delimited table's row written last
  std::string strTestOutput;
  std::string strPathName;
  std::string strFirstClusterName;
  std::string strSecondClusterName;
  std::string strConfusionIndexName;
  std::string strOutlierIndexName;
  int64_t lngXIndex = 0;
  int64_t lngYIndex = 0;
  int64_t lngHighClusterIndex = 0;
  int64_t lngSecondClusterIndex = 0;
  int64_t lngConfusionIndex = 0;
  int64_t lngOutlierIndex = 0;
  int64_t lngHeight = 0;
  int64_t lngWidth = 0;
  double dblNoData = 0;
  double dblX = 0;
  double dblY = 0;
  int64_t lngNumBands = 0;
  int64_t lngRowCounter = 0;
  double dblVal = 0;
  int64_t lngFocalRow = 0;
  int64_t lngLastColumn = 0;
  int64_t lngOut = 0;
  os::DateTime datRunningTime{};
  int64_t ubound_dblXCoords = -1;      // the upper bound of dblXCoords; -1 while it is empty
  int64_t ubound_dblYCoords = -1;      // the upper bound of dblYCoords; -1 while it is empty
  int64_t ubound_dblLayerVector = -1;  // the upper bound of dblLayerVector; -1 while it is empty
  int64_t ubound_dblMemberships = -1;  // the upper bound of dblMemberships; -1 while it is empty
  int64_t lngHighestMembership = 0;
  int64_t lngSecondMembership = 0;
  double dblConfusionIndex = 0;
  int64_t lngValue = 0;
  int64_t lngValueIndex = 0;
  int64_t lngNameIndex = 0;
  int64_t NumOfValues = 0;
  int64_t lngRedStart = 0;
  int64_t lngRedEnd = 0;
  int64_t lngGreenStart = 0;
  int64_t lngGreenEnd = 0;
  int64_t lngBlueStart = 0;
  int64_t lngBlueEnd = 0;
  int64_t lngRedInterval = 0;
  int64_t lngGreenInterval = 0;
  int64_t lngBlueInterval = 0;
  int64_t lngOID = 0;

  // The object references the run holds at the moment, by the names the log
  // prints; every other reference shows as nothing.
  std::set<std::string> held;
  void Hold(const char* name) { held.insert(name); }
  void Drop(const char* name) { held.erase(name); }
};

}  // namespace quarnel
