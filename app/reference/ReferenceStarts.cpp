/*
 * Supplies, for a command's progID, the scripts that bring its dialogs to later steps or other
 * states. Small helpers build single JSON actions, a Walk strings them together, and Start turns
 * the actions so far into text along with the control that led there and a description of the
 * state. The wizards branch by copying a Walk, so steps in common are written once but each script
 * still replays from the first dialog. Actions must stand in the order the dialogs appear.
 */
#include "app/reference/ReferenceStarts.h"

#include <nlohmann/json.hpp>

namespace reference {
namespace {

using json = nlohmann::json;

// Keys in `more` are added to the three basic ones and replace any of the same name. Pick with the
// text "points" thus yields form, do, control and text.
json Act(const std::string& form, const std::string& verb, const std::string& control, json more = json::object()) {
  json a = {{"form", form}, {"do", verb}, {"control", control}};
  a.update(more);
  return a;
}
json Press(const std::string& form, const std::string& control) { return Act(form, "press", control); }
json Pick(const std::string& form, const std::string& control, const std::string& text) {
  return Act(form, "pick", control, {{"text", text}});
}

// An answer to a message box that only a repeated run meets.
json Answer(const std::string& button) { return {{"do", "msgbox"}, {"answer", button}, {"optional", true}}; }

// A walk: the actions so far, extended step by step; each Start is one look.
class Walk {
 public:
  // Changes this walk and returns it for chaining; to branch, copy the walk first.
  Walk& Then(json action) {
    actions_.push_back(std::move(action));
    return *this;
  }
  Walk& ThenAll(const std::vector<json>& actions) {
    for (const auto& a : actions) actions_.push_back(a);
    return *this;
  }
  // A look at what these actions reach through `reachedBy`, in `state`.
  app::LookStart Start(const std::string& reachedBy, const std::string& state = "") const {
    // The actions are serialized here, so extending the walk afterwards does not alter a start
    // already taken.
    return {json{{"clock", "fake"}, {"actions", actions_}}.dump(), reachedBy, state};
  }

 private:
  // Starting as an array makes a walk without actions come out as [] and not null.
  json actions_ = json::array();
};

// The two arrays run in parallel, and each press is followed at once by the file that answers it:
// cmdBinWidth, then BinWidths.csv. Four buttons give eight actions.
std::vector<json> LoadRFiles(const std::string& folder) {
  std::vector<json> a;
  const char* buttons[] = {"cmdCentroids", "cmdBinWidth", "cmdParams", "cmdEvalPoints"};
  const char* files[] = {"Centroids.csv", "BinWidths.csv", "Params.csv", "EvalPoints.csv"};
  for (int k = 0; k < 4; ++k) {
    a.push_back(Press("frmRImport_2", buttons[k]));
    a.push_back({{"do", "file"}, {"path", folder + "/" + files[k]}});
  }
  return a;
}

std::vector<app::LookStart> ImportWizard(const ReferenceDocument& d) {
  Walk step1;
  step1.ThenAll({Pick("frmRImport_1", "lbxLayers", "classes"), Pick("frmRImport_1", "lbxFields", "Name"),
                 Pick("frmRImport_1", "cbxValue", "Middle")});
  // This branch stays on the first dialog because cmdOK is not pressed, so its start has an empty
  // `reachedBy`.
  Walk table = step1;
  table.Then(Act("frmRImport_1", "check", "chkAddTable", {{"value", true}}));
  Walk step2 = step1;
  step2.Then(Press("frmRImport_1", "cmdOK"));
  // Takes the same path as step3 but with the files from rOther, whose EvalPoints.csv says
  // "elevation" where the others say "sample_dem". Both starts name the same button, and only the
  // state text tells them apart.
  Walk renamed = step2;
  renamed.ThenAll(LoadRFiles(d.rOther)).Then(Press("frmRImport_2", "cmdOK"));
  Walk step3 = step2;
  step3.ThenAll(LoadRFiles(d.rFolder)).Then(Press("frmRImport_2", "cmdOK"));
  Walk step4 = step3;
  step4.Then(Press("frmRImport_3", "cmdOK"));
  // A run shows the meter and then the report viewer; each look of it after
  // the first finds the land-facet raster of the one before and deletes it.
  Walk run = step1;
  // The run branches from step1 and not from step4, because the optional answers and the second
  // press must come between the first cmdOK and the loading of the files.
  run.ThenAll({Press("frmRImport_1", "cmdOK"), Answer("Yes"), Answer("OK"),
               Act("frmRImport_1", "press", "cmdOK", {{"optional", true}})})
      .ThenAll(LoadRFiles(d.rFolder))
      .ThenAll({Press("frmRImport_2", "cmdOK"), Press("frmRImport_3", "cmdOK"), Press("frmRImport_4", "cmdOK")});
  return {table.Start("", "with \"Save Table with Fuzzy Cluster Statistics\" checked"),
          step2.Start("frmRImport_1.cmdOK"),
          step3.Start("frmRImport_2.cmdOK"),
          step4.Start("frmRImport_3.cmdOK"),
          renamed.Start("frmRImport_2.cmdOK", "when the four files name a variable differently"),
          run.Start("frmRImport_4.cmdOK", "at the end of the classification")};
}

// Step 1 of the statistics and Mahalanobis wizards in its other sources
// (it opens on the point layer).
std::vector<app::LookStart> SourceStates(const std::string& form, const std::vector<const char*>& options) {
  // Each option gets a fresh walk, so one choice does not carry over into the next look.
  std::vector<app::LookStart> starts;
  for (const char* option : options)
    starts.push_back(Walk().Then(Act(form, "option", option)).Start("", std::string("with ") + option + " chosen"));
  return starts;
}

// Ends by pressing cmdOK, so whatever a walk adds after this must address the next dialog.
std::vector<json> PointSource(const std::string& form) {
  return {Act(form, "option", "optPointTheme"), Pick(form, "lbxPointLayers", "points"), Press(form, "cmdOK")};
}

// Both rows are selected before the single press of cmdAdd. They are chosen by index, so the list
// needs at least two entries.
std::vector<json> TwoRasterVariables(const std::string& form) {
  return {Act(form, "select", "lbxSingleBandLayers", {{"index", 0}}),
          Act(form, "select", "lbxSingleBandLayers", {{"index", 1}}), Press(form, "cmdAdd")};
}

json Tab(const std::string& form, int index) { return Act(form, "tab", "TabStrip1", {{"index", index}}); }

std::vector<app::LookStart> StatisticsWizard(const std::string& jobs) {
  auto starts = SourceStates("frmCovSourceBasic", {"optRaster"});
  Walk step2;
  step2.ThenAll(PointSource("frmCovSourceBasic"));
  // The tab is chosen on a copy, which leaves step2 as it was for step3 to continue from.
  Walk polygons = step2;
  polygons.Then(Tab("frmGridLayersBasic", 2));
  Walk step3 = step2;
  step3.ThenAll(TwoRasterVariables("frmGridLayersBasic")).Then(Press("frmGridLayersBasic", "cmdOK"));
  // A run shows the two-bar meter and then the report viewer.
  Walk run = step3;
  // The output goes to the jobs folder, apart from the document's own Means.dbf in the folder
  // above it.
  run.ThenAll({Act("frmSaveTablesGeneral", "check", "chkMeans", {{"value", true}}),
               Act("frmSaveTablesGeneral", "set", "txtMeans", {{"value", jobs + "/Means.dbf"}}),
               Press("frmSaveTablesGeneral", "cmdOK")});
  starts.push_back(step2.Start("frmCovSourceBasic.cmdOK"));
  starts.push_back(polygons.Start("frmCovSourceBasic.cmdOK", "with its tab 2 \"Polygon Layers\" chosen"));
  starts.push_back(step3.Start("frmGridLayersBasic.cmdOK"));
  starts.push_back(run.Start("frmSaveTablesGeneral.cmdOK", "at the end of the run"));
  return starts;
}

std::vector<app::LookStart> MahalanobisWizard() {
  auto starts = SourceStates("frmCovSource", {"optRaster", "optExisting"});
  Walk step2;
  step2.ThenAll(PointSource("frmCovSource"));
  Walk polygons = step2;
  polygons.Then(Tab("frmGridLayers", 2));
  // Starts from an empty walk because existing tables replace the point source that step2 has
  // already confirmed.
  Walk order;
  order.ThenAll({Act("frmCovSource", "option", "optExisting"), Pick("frmCovSource", "lbxMean", "Means"),
                 Pick("frmCovSource", "lbxCov", "Covariance"), Press("frmCovSource", "cmdOK"),
                 Tab("frmGridLayers", 3)});
  starts.push_back(step2.Start("frmCovSource.cmdOK"));
  starts.push_back(polygons.Start("frmCovSource.cmdOK", "with its tab 2 \"Polygon Layers\" chosen"));
  starts.push_back(
      order.Start("frmCovSource.cmdOK", "after existing tables, with its tab 3 \"Variable Order\" chosen"));
  return starts;
}

std::vector<app::LookStart> AtPointsWizard() {
  Walk step2;
  // The point layer and both tables are picked on one dialog here, so PointSource does not fit.
  // Means holds two records, which matches the two rasters added for step3.
  step2.ThenAll({Pick("frmCovSourceVector", "lbxPointLayers", "points"), Pick("frmCovSourceVector", "lbxMean", "Means"),
                 Pick("frmCovSourceVector", "lbxCov", "Covariance"), Press("frmCovSourceVector", "cmdOK")});
  Walk order = step2;
  order.Then(Tab("frmGridLayersBasic", 3));
  Walk step3 = step2;
  step3.ThenAll(TwoRasterVariables("frmGridLayersBasic")).Then(Press("frmGridLayersBasic", "cmdOK"));
  return {step2.Start("frmCovSourceVector.cmdOK"),
          order.Start("frmCovSourceVector.cmdOK", "with its tab 3 \"Variable Order\" chosen"),
          step3.Start("frmGridLayersBasic.cmdOK")};
}

}  // namespace

// Matches the progID exactly; an unlisted command gets an empty list and so no looks beyond its
// first dialog.
std::vector<app::LookStart> LookStartsOf(const std::string& progID, const ReferenceDocument& document) {
  if (progID == "Quarnel.cmdImportFromR") return ImportWizard(document);
  if (progID == "Quarnel.cmdCovFromDatasets") return StatisticsWizard(document.jobs);
  if (progID == "Quarnel.cmdMahalanobis") return MahalanobisWizard();
  if (progID == "Quarnel.cmdMahalAtPoints") return AtPointsWizard();
  if (progID == "Quarnel.cmdExportForR") {
    // The underscore is needed because template is a C++ keyword.
    Walk template_;
    template_.Then(Pick("frmRasterExportLayerID", "cbxTemplate", "classes"));
    Walk clip = template_;
    clip.Then(Act("frmRasterExportLayerID", "check", "chkClipData", {{"value", true}}));
    // A run of the export shows its meter and then the report viewer.
    Walk run = template_;
    // The layer is checked by name, and the copied DEM keeps its file name, so the DEM given must
    // be called sample_dem. The output path ends in a slash because it is a folder.
    run.ThenAll({Act("frmRasterExportLayerID", "check", "lbxLayers", {{"text", "sample_dem"}}),
                 Pick("frmRasterExportLayerID", "cbxFormat", "Comma-Delimited (*.csv)"),
                 Act("frmRasterExportLayerID", "set", "txtOutput", {{"value", document.jobs + "/"}}),
                 Press("frmRasterExportLayerID", "cmdOK")});
    return {clip.Start("", "with \"Clip data to Polygon layer?\" checked"),
            run.Start("frmRasterExportLayerID.cmdOK", "at the end of the export")};
  }
  if (progID == "Quarnel.cmdDensity")
    return {
        // The temporary Walk lives until the end of the full expression, and Start returns text of
        // its own, so nothing refers to it afterwards.
        Walk()
            .ThenAll({Pick("frmDensityRaster", "lbxLayers", "classes"), Pick("frmDensityRaster", "lbxFields", "Name")})
            .Start("", "with a categorical raster and its field picked")};
  return {};
}

}  // namespace reference
