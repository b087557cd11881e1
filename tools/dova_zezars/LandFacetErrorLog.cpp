/*
 * Turns the state of a failed run into log text, picks a free file name for it and writes the
 * file. The text comes from two fixed tables: one pairs printed labels with member pointers into
 * LandFacetState, the other lists names to look up in the state's held set. The three public
 * functions do not call one another; the caller builds the path and the text and passes both to
 * the writer. The text has to be built while the extension still has its step records, because
 * three entries ask it for them directly.
 */
#include "tools/dova_zezars/LandFacetErrorLog.h"

#include <cstdint>
#include <variant>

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
  // Unset is recognised by comparing with a value-initialised DateTime, so no separate flag is
  // needed.
  if (d == os::DateTime{}) return os::LongTime(d);
  return os::GeneralDate(d);
}

// The working values in the order the log prints them.
using ValueField = std::variant<std::string LandFacetState::*, int64_t LandFacetState::*, double LandFacetState::*,
                                os::DateTime LandFacetState::*>;
// Pairs a printed label with a pointer to a member of LandFacetState. The entry holds no value of
// its own; it yields one only when applied to a particular state.
struct ValueEntry {
  const char* name;
  ValueField field;
};

// The order of the rows is the order of the lines in the log. A label is free text and need not
// match its member: "ubound(dblSlopeVals)" reads ubound_dblSlopeVals, a stored number, and no
// array is touched. A renamed member breaks the build here, while a changed label only changes the
// log. A member of a type outside the variant needs a new alternative there and a ValueText
// overload below.
const ValueEntry kValues[] = {
    {"strBaseString", &LandFacetState::strBaseString},
    {"lngIndex", &LandFacetState::lngIndex},
    {"lngIndex2", &LandFacetState::lngIndex2},
    {"lngIndex3", &LandFacetState::lngIndex3},
    {"datTimeBegan", &LandFacetState::datTimeBegan},
    {"strSlopeClassName", &LandFacetState::strSlopeClassName},
    {"strSlopeClassFieldName", &LandFacetState::strSlopeClassFieldName},
    {"strSlopeClassAttValue", &LandFacetState::strSlopeClassAttValue},
    {"strOutputSaveFormat", &LandFacetState::strOutputSaveFormat},
    {"strOutputSaveFormatForReport", &LandFacetState::strOutputSaveFormatForReport},
    {"strOutputRasterName", &LandFacetState::strOutputRasterName},
    {"strExtension", &LandFacetState::strExtension},
    {"ubound(dblSlopeVals)", &LandFacetState::ubound_dblSlopeVals},
    {"strCentroidsInput", &LandFacetState::strCentroidsInput},
    {"strBinWidthInput", &LandFacetState::strBinWidthInput},
    {"strParamsInput", &LandFacetState::strParamsInput},
    {"strEvalInput", &LandFacetState::strEvalInput},
    {"ubound(dblCentroidVals)", &LandFacetState::ubound_dblCentroidVals},
    {"ubound(dblBinWidthVals)", &LandFacetState::ubound_dblBinWidthVals},
    {"ubound(dblParamsVals)", &LandFacetState::ubound_dblParamsVals},
    {"ubound(dblEvalVals)", &LandFacetState::ubound_dblEvalVals},
    {"lngVariableCount", &LandFacetState::lngVariableCount},
    {"lngClusterCount", &LandFacetState::lngClusterCount},
    {"ubound(dblBins)", &LandFacetState::ubound_dblBins},
    {"ubound(dblHalfBinWidths)", &LandFacetState::ubound_dblHalfBinWidths},
    {"dblTempVal", &LandFacetState::dblTempVal},
    {"dblBinHalfWidth", &LandFacetState::dblBinHalfWidth},
    {"strVariableName", &LandFacetState::strVariableName},
    {"strLayerName", &LandFacetState::strLayerName},
    {"strFieldName", &LandFacetState::strFieldName},
    {"dblPhi", &LandFacetState::dblPhi},
    {"dblThreshold", &LandFacetState::dblThreshold},
    {"strTemplateName", &LandFacetState::strTemplateName},
    {"strInputName", &LandFacetState::strInputName},
    {"strOutputFormat", &LandFacetState::strOutputFormat},
    {"strFullFilename", &LandFacetState::strFullFilename},
    {"strFullFilePath", &LandFacetState::strFullFilePath},
    {"strWsName", &LandFacetState::strWsName},
    {"lngTransformCount", &LandFacetState::lngTransformCount},
    {"lngTransformCounter", &LandFacetState::lngTransformCounter},
    {"theTimeBegan", &LandFacetState::theTimeBegan},
    {"dateRunningTime", &LandFacetState::dateRunningTime},
    {"strHeader", &LandFacetState::strHeader},
    {"strMessage", &LandFacetState::strMessage},
    {"theDetailedDescription", &LandFacetState::theDetailedDescription},
    {"theProgressSpecific", &LandFacetState::theProgressSpecific},
    {"strAddName", &LandFacetState::strAddName},
    {"dblCellSize", &LandFacetState::dblCellSize},
    {"strTempName", &LandFacetState::strTempName},
    {"lngFieldIndex", &LandFacetState::lngFieldIndex},
    {"lngFormatStyle", &LandFacetState::lngFormatStyle},
    {"lngFileNumber", &LandFacetState::lngFileNumber},
    {"strRow", &LandFacetState::strRow},
    {"strTestOutput", &LandFacetState::strTestOutput},
    {"strPathName", &LandFacetState::strPathName},
    {"strFirstClusterName", &LandFacetState::strFirstClusterName},
    {"strSecondClusterName", &LandFacetState::strSecondClusterName},
    {"strConfusionIndexName", &LandFacetState::strConfusionIndexName},
    {"strOutlierIndexName", &LandFacetState::strOutlierIndexName},
    {"lngXIndex", &LandFacetState::lngXIndex},
    {"lngYIndex", &LandFacetState::lngYIndex},
    {"lngHighClusterIndex", &LandFacetState::lngHighClusterIndex},
    {"lngSecondClusterIndex", &LandFacetState::lngSecondClusterIndex},
    {"lngConfusionIndex", &LandFacetState::lngConfusionIndex},
    {"lngOutlierIndex", &LandFacetState::lngOutlierIndex},
    {"lngHeight", &LandFacetState::lngHeight},
    {"lngWidth", &LandFacetState::lngWidth},
    {"dblNoData", &LandFacetState::dblNoData},
    {"dblX", &LandFacetState::dblX},
    {"dblY", &LandFacetState::dblY},
    {"lngNumBands", &LandFacetState::lngNumBands},
    {"lngRowCounter", &LandFacetState::lngRowCounter},
    {"dblVal", &LandFacetState::dblVal},
    {"lngFocalRow", &LandFacetState::lngFocalRow},
    {"lngLastColumn", &LandFacetState::lngLastColumn},
    {"lngOut", &LandFacetState::lngOut},
    {"datRunningTime", &LandFacetState::datRunningTime},
    {"ubound(dblXCoords)", &LandFacetState::ubound_dblXCoords},
    {"ubound(dblYCoords)", &LandFacetState::ubound_dblYCoords},
    {"ubound(dblLayerVector)", &LandFacetState::ubound_dblLayerVector},
    {"ubound(dblMemberships)", &LandFacetState::ubound_dblMemberships},
    {"lngHighestMembership", &LandFacetState::lngHighestMembership},
    {"lngSecondMembership", &LandFacetState::lngSecondMembership},
    {"dblConfusionIndex", &LandFacetState::dblConfusionIndex},
    {"lngValue", &LandFacetState::lngValue},
    {"lngValueIndex", &LandFacetState::lngValueIndex},
    {"lngNameIndex", &LandFacetState::lngNameIndex},
    {"NumOfValues", &LandFacetState::NumOfValues},
    {"lngRedStart", &LandFacetState::lngRedStart},
    {"lngRedEnd", &LandFacetState::lngRedEnd},
    {"lngGreenStart", &LandFacetState::lngGreenStart},
    {"lngGreenEnd", &LandFacetState::lngGreenEnd},
    {"lngBlueStart", &LandFacetState::lngBlueStart},
    {"lngBlueEnd", &LandFacetState::lngBlueEnd},
    {"lngRedInterval", &LandFacetState::lngRedInterval},
    {"lngGreenInterval", &LandFacetState::lngGreenInterval},
    {"lngBlueInterval", &LandFacetState::lngBlueInterval},
    {"lngOID", &LandFacetState::lngOID},
};

// One overload for each alternative of ValueField. The visitor in LandFacetErrorLogText relies on
// overload resolution to pick the right one, so integers print as plain digits and dates go
// through DateText.
std::string ValueText(const std::string& text) { return text; }
std::string ValueText(int64_t number) { return std::to_string(number); }
std::string ValueText(double number) { return os::FormatGeneral(number); }
std::string ValueText(const os::DateTime& date) { return DateText(date); }

// These are lookup keys as well as labels: apart from the few names LandFacetErrorLogText answers
// itself, each is searched for in s.held by its exact text. The compiler cannot check the match,
// so a spelling that differs from the one held is logged as nothing.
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

// Prints the values first and the object references after them, each line indented by two spaces
// and ended by CR LF. With lngIndex at 3 and pWS not held, the lines read "lngIndex = 3" and "pWS
// is Nothing = True".
std::string LandFacetErrorLogText(const LandFacetState& s, const clsExtension* extension) {
  std::string log;
  for (const auto& entry : kValues) {
    // The lambda is instantiated once per member-pointer type, and the type of s.*field then
    // selects the ValueText overload.
    const std::string text = std::visit([&s](auto field) { return ValueText(s.*field); }, entry.field);
    log.append("  ").append(entry.name).append(" = ").append(text).append("\r\n");
  }
  for (const char* name : kObjects) {
    // The default answer comes from the held set; the tests below replace it for names whose
    // answer lies elsewhere.
    bool nothing = s.held.count(name) == 0;
    // Wrapped in a string_view so that the comparisons below look at the characters and not at the
    // pointers.
    const std::string_view n(name);
    // The step records are asked of the extension at this moment, whatever the held set says. A
    // null extension counts as nothing and is tested first, so the getter is not called through
    // it. CalcLandFacetRaster clears these records at its end, so a log built after that would
    // show all three as nothing.
    if (n == "pThisExt.frmImportStep1Return") nothing = !extension || !extension->frmImportStep1Return();
    if (n == "pThisExt.frmImportStep2Return") nothing = !extension || !extension->frmImportStep2Return();
    if (n == "pThisExt.frmImportStep3Return") nothing = !extension || !extension->frmImportStep3Return();
    // The argument decides here, not the held set, so the line agrees with the three record lines
    // above.
    if (n == "pThisExt") nothing = extension == nullptr;
    // The run never keeps the meter in this reference.
    if (n == "frmProgress") nothing = false;
    // The wording is negative: "True" means the reference was not held.
    log.append("  ").append(name).append(" is Nothing = ").append(nothing ? "True" : "False").append("\r\n");
  }
  return log;
}

// Builds the folder, then lets MakeUniqueShapeFilename settle the name. With no document and a
// fallback of "D:/out", the name it is given is "D:/out/Error_Log.txt". When both folders are
// empty the bare "Error_Log.txt" is passed, a relative name.
std::string LandFacetErrorLogPath(const std::string& documentPath, const std::string& fallbackFolder) {
  std::string folder = documentPath.empty() ? std::string() : ReturnDir(documentPath);
  // A bare "/" from ReturnDir is treated like no folder at all, so the fallback is used for it
  // too.
  if (folder.empty() || folder == "/") folder = fallbackFolder;
  // Either kind of slash counts as a separator, so "D:\out\" stays as it is and "D:/out" gains
  // one. An empty folder gets none, since a lone "/" would point at the root.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return MakeUniqueShapeFilename(folder + "Error_Log.txt");
}

// An empty path means there is nowhere to write, and the call ends without a message.
void WriteLandFacetErrorLog(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  // The message depends on the result of the write, so the user is not told of a log when
  // WriteTextFile returns false.
  if (WriteTextFile(path, text, true)) forms::MsgBox("Error Log saved to " + path, forms::vbOKOnly);
}

}  // namespace quarnel
