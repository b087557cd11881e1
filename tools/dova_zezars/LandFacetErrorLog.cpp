#include "tools/dova_zezars/LandFacetErrorLog.h"

#include "common/Documents.h"
#include "common/Paths.h"
#include "common/UniqueNames.h"
#include "platform/forms/MessageBox.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/dova_zezars/LandFacetState.h"

namespace quarnel {
namespace {

// A date never set shows midnight, as an empty date does.
std::string DateText(const os::DateTime& d) {
  if (d == os::DateTime{}) return os::LongTime(d);
  return os::GeneralDate(d);
}

const char* const kObjects[] = {
    "pThisExt.frmImportStep1Return",
    "pThisExt.frmImportStep2Return",
    "pThisExt.frmImportStep3Return",
    "pTempConversionRasterDataset",
    "pTempRastDataset",
    "pTempRast2",
    "pGeomDef",
    "pStatsBand",
    "pStatsBandColl",
    "pStats",
    "pSubArray",
    "pSlopeClassBand",
    "pSlopeVals",
    "pForm2Params",
    "pCentroidData",
    "pBinWidthData",
    "pParamsData",
    "pEvalData",
    "pRasterLayer",
    "pRasterBand",
    "pUnknown",
    "pTemplateBand",
    "pTemplateRaster",
    "pTemplateDataset",
    "pTemplateProps",
    "pTemplateSpRef",
    "pTemplatePnt",
    "strInputBand",
    "pRastMakerOp",
    "pRastAnEnv",
    "pEnv",
    "pOneDataset",
    "pTempRaster",
    "pMathOp",
    "pMathEnv",
    "pInBandColl",
    "pAddBand",
    "pNewBand",
    "pNewDataset",
    "pNewBandColl",
    "pInProps",
    "pOutputFNames",
    "pConOp",
    "pTempAnEnv",
    "pFeatGeoDataset",
    "pTempBand",
    "pRastProps",
    "pPnt",
    "pPixBlock",
    "pTopLeft",
    "pRastCursor",
    "pInputRaster",
    "pTempProps",
    "pTempPixBlock",
    "pTemporaryRaster",
    "pTempPoint",
    "pTempOrigin",
    "pFuzzyOutput",
    "pOutDS",
    "pOutRasterEdit",
    "pRasterStorDef",
    "pRasterDef",
    "pOriginPoint",
    "pOutPnt",
    "pOutProps",
    "pOutBandColl",
    "pTempOutBandColl",
    "pOutBand",
    "pRastDatasetEdit",
    "pTempOutRaster",
    "pOutputPixBlock",
    "pOutputRaster",
    "pOutputRaster2",
    "pRawPixel",
    "pOutPixelBlock",
    "pBands",
    "pOutputRastProps",
    "frmProgress",
    "pApp",
    "pThisExt",
    "pMxDoc",
    "pForm1Params",
    "pWS",
    "pOutputRastWS",
    "pOutputRastWsEx",
    "pLayerVarsArray",
    "psbar",
    "pPro",
    "pAddLayer",
    "pAddFeatLayer",
    "pFeatClassDesc",
    "pFeatClass",
    "pField",
    "pInRaster",
    "pRastWS",
    "pWsFact",
    "pAddFieldNames",
    "pFieldEdit",
    "pAddFields",
    "pTable",
    "pFieldIndexes",
    "pClusterFieldNames",
    "pClusterIndices",
    "pVariableFieldNames",
    "pVariableIndices",
    "pCursor",
    "pBuffer",
    "pClone",
    "pSpRef",
    "pNewLayer",
    "pStretchRen",
    "pRasRen",
    "pRedColor",
    "pYellowColor",
    "pGreenColor",
    "pRamp1",
    "pRamp2",
    "pMultiRamp",
    "pNameField",
    "pNameFieldEdit",
    "pRastTableCursor",
    "pRastRow",
    "pLandFacetLayer",
    "pColor1",
    "pColor2",
    "pColor3",
    "pColor4",
    "pColor5",
    "pCatRaster",
    "pFSymbol",
    "pUVRen",
    "pColor",
};

}  // namespace

std::string LandFacetErrorLogText(const LandFacetState& s, const clsExtension* extension) {
  std::string log;
  const auto value = [&log](const char* name, const std::string& text) {
    log.append("  ").append(name).append(" = ").append(text).append("\r\n");
  };
  value("strBaseString", s.strBaseString);
  value("lngIndex", std::to_string(s.lngIndex));
  value("lngIndex2", std::to_string(s.lngIndex2));
  value("lngIndex3", std::to_string(s.lngIndex3));
  value("datTimeBegan", DateText(s.datTimeBegan));
  value("strSlopeClassName", s.strSlopeClassName);
  value("strSlopeClassFieldName", s.strSlopeClassFieldName);
  value("strSlopeClassAttValue", s.strSlopeClassAttValue);
  value("strOutputSaveFormat", s.strOutputSaveFormat);
  value("strOutputSaveFormatForReport", s.strOutputSaveFormatForReport);
  value("strOutputRasterName", s.strOutputRasterName);
  value("strExtension", s.strExtension);
  value("ubound(dblSlopeVals)", std::to_string(s.ubound_dblSlopeVals));
  value("strCentroidsInput", s.strCentroidsInput);
  value("strBinWidthInput", s.strBinWidthInput);
  value("strParamsInput", s.strParamsInput);
  value("strEvalInput", s.strEvalInput);
  value("ubound(dblCentroidVals)", std::to_string(s.ubound_dblCentroidVals));
  value("ubound(dblBinWidthVals)", std::to_string(s.ubound_dblBinWidthVals));
  value("ubound(dblParamsVals)", std::to_string(s.ubound_dblParamsVals));
  value("ubound(dblEvalVals)", std::to_string(s.ubound_dblEvalVals));
  value("lngVariableCount", std::to_string(s.lngVariableCount));
  value("lngClusterCount", std::to_string(s.lngClusterCount));
  value("ubound(dblBins)", std::to_string(s.ubound_dblBins));
  value("ubound(dblHalfBinWidths)", std::to_string(s.ubound_dblHalfBinWidths));
  value("dblTempVal", os::FormatGeneral(s.dblTempVal));
  value("dblBinHalfWidth", os::FormatGeneral(s.dblBinHalfWidth));
  value("strVariableName", s.strVariableName);
  value("strLayerName", s.strLayerName);
  value("strFieldName", s.strFieldName);
  value("dblPhi", os::FormatGeneral(s.dblPhi));
  value("dblThreshold", os::FormatGeneral(s.dblThreshold));
  value("strTemplateName", s.strTemplateName);
  value("strInputName", s.strInputName);
  value("strOutputFormat", s.strOutputFormat);
  value("strFullFilename", s.strFullFilename);
  value("strFullFilePath", s.strFullFilePath);
  value("strWsName", s.strWsName);
  value("lngTransformCount", std::to_string(s.lngTransformCount));
  value("lngTransformCounter", std::to_string(s.lngTransformCounter));
  value("theTimeBegan", DateText(s.theTimeBegan));
  value("dateRunningTime", DateText(s.dateRunningTime));
  value("strHeader", s.strHeader);
  value("strMessage", s.strMessage);
  value("theDetailedDescription", s.theDetailedDescription);
  value("theProgressSpecific", s.theProgressSpecific);
  value("strAddName", s.strAddName);
  value("dblCellSize", os::FormatGeneral(s.dblCellSize));
  value("strTempName", s.strTempName);
  value("lngFieldIndex", std::to_string(s.lngFieldIndex));
  value("lngFormatStyle", std::to_string(s.lngFormatStyle));
  value("lngFileNumber", std::to_string(s.lngFileNumber));
  value("strRow", s.strRow);
  value("strTestOutput", s.strTestOutput);
  value("strPathName", s.strPathName);
  value("strFirstClusterName", s.strFirstClusterName);
  value("strSecondClusterName", s.strSecondClusterName);
  value("strConfusionIndexName", s.strConfusionIndexName);
  value("strOutlierIndexName", s.strOutlierIndexName);
  value("lngXIndex", std::to_string(s.lngXIndex));
  value("lngYIndex", std::to_string(s.lngYIndex));
  value("lngHighClusterIndex", std::to_string(s.lngHighClusterIndex));
  value("lngSecondClusterIndex", std::to_string(s.lngSecondClusterIndex));
  value("lngConfusionIndex", std::to_string(s.lngConfusionIndex));
  value("lngOutlierIndex", std::to_string(s.lngOutlierIndex));
  value("lngHeight", std::to_string(s.lngHeight));
  value("lngWidth", std::to_string(s.lngWidth));
  value("dblNoData", os::FormatGeneral(s.dblNoData));
  value("dblX", os::FormatGeneral(s.dblX));
  value("dblY", os::FormatGeneral(s.dblY));
  value("lngNumBands", std::to_string(s.lngNumBands));
  value("lngRowCounter", std::to_string(s.lngRowCounter));
  value("dblVal", os::FormatGeneral(s.dblVal));
  value("lngFocalRow", std::to_string(s.lngFocalRow));
  value("lngLastColumn", std::to_string(s.lngLastColumn));
  value("lngOut", std::to_string(s.lngOut));
  value("datRunningTime", DateText(s.datRunningTime));
  value("ubound(dblXCoords)", std::to_string(s.ubound_dblXCoords));
  value("ubound(dblYCoords)", std::to_string(s.ubound_dblYCoords));
  value("ubound(dblLayerVector)", std::to_string(s.ubound_dblLayerVector));
  value("ubound(dblMemberships)", std::to_string(s.ubound_dblMemberships));
  value("lngHighestMembership", std::to_string(s.lngHighestMembership));
  value("lngSecondMembership", std::to_string(s.lngSecondMembership));
  value("dblConfusionIndex", os::FormatGeneral(s.dblConfusionIndex));
  value("lngValue", std::to_string(s.lngValue));
  value("lngValueIndex", std::to_string(s.lngValueIndex));
  value("lngNameIndex", std::to_string(s.lngNameIndex));
  value("NumOfValues", std::to_string(s.NumOfValues));
  value("lngRedStart", std::to_string(s.lngRedStart));
  value("lngRedEnd", std::to_string(s.lngRedEnd));
  value("lngGreenStart", std::to_string(s.lngGreenStart));
  value("lngGreenEnd", std::to_string(s.lngGreenEnd));
  value("lngBlueStart", std::to_string(s.lngBlueStart));
  value("lngBlueEnd", std::to_string(s.lngBlueEnd));
  value("lngRedInterval", std::to_string(s.lngRedInterval));
  value("lngGreenInterval", std::to_string(s.lngGreenInterval));
  value("lngBlueInterval", std::to_string(s.lngBlueInterval));
  value("lngOID", std::to_string(s.lngOID));
  for (const char* name : kObjects) {
    bool nothing = s.held.count(name) == 0;
    const std::string_view n(name);
    if (n == "pThisExt.frmImportStep1Return") nothing = !extension || !extension->frmImportStep1Return();
    if (n == "pThisExt.frmImportStep2Return") nothing = !extension || !extension->frmImportStep2Return();
    if (n == "pThisExt.frmImportStep3Return") nothing = !extension || !extension->frmImportStep3Return();
    if (n == "pThisExt") nothing = extension == nullptr;
    // The run never keeps the meter in this reference.
    if (n == "frmProgress") nothing = false;
    log.append("  ").append(name).append(" is Nothing = ").append(nothing ? "True" : "False").append("\r\n");
  }
  return log;
}

std::string LandFacetErrorLogPath(const std::string& documentPath, const std::string& fallbackFolder) {
  std::string folder = documentPath.empty() ? std::string() : ReturnDir(documentPath);
  if (folder.empty() || folder == "/") folder = fallbackFolder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return MakeUniqueShapeFilename(folder + "Error_Log.txt");
}

void WriteLandFacetErrorLog(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  if (WriteTextFile(path, text, true)) forms::MsgBox("Error Log saved to " + path, forms::vbOKOnly);
}

}  // namespace quarnel
