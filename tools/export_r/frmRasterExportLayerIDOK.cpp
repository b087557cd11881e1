// The export dialog's OK: the request, the output folder check, the checks of
// the chosen datasets' spatial references against the template's, and the
// remembered export settings.

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Units.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "tools/export_r/frmRasterExportLayerID.h"

namespace quarnel {
namespace {

// A spatial reference is known when there is one and it is not of the
// unknown kind; a dataset that has none at all counts as unknown.
bool IsKnown(const std::shared_ptr<host::SpatialReference>& sr) {
  return sr && !host::TryQuery<host::UnknownCoordinateSystem>(sr);
}

// Gathers the lines for both message texts as each dataset is examined. With nothing examined the
// flags keep their starting values, so an empty choice counts as none known and raises no
// question.
struct ReferenceSurvey {
  std::string known = std::string("The following selected datasets have known spatial references:") + kCrLf;
  std::string unknown = std::string("The following selected datasets do not have known spatial references:") + kCrLf;
  bool noneKnown = true;
  bool someUnknown = false;

  // A dataset "slope" referenced to "UTM 12" adds "  --> slope   [UTM 12]" to the known text. The
  // name is read only after IsKnown has ruled out a null reference.
  void Examine(const std::string& name, const std::shared_ptr<host::SpatialReference>& sr) {
    if (IsKnown(sr)) {
      known += "  --> " + name + "   [" + sr->Name() + "]" + kCrLf;
      noneKnown = false;
    } else {
      unknown += "  --> " + name + kCrLf;
      someUnknown = true;
    }
  }
};

// A null layer or feature class gives a null reference, which IsKnown takes as unknown, so the
// layer is listed instead of raising an error here.
std::shared_ptr<host::SpatialReference> LayerReference(const std::shared_ptr<host::FeatureLayer>& layer) {
  auto features = layer ? layer->FeatureClass() : nullptr;
  return features ? features->SpatialReference() : nullptr;
}

}  // namespace

// Fills the request first, then checks the folder, then the references, and only then touches the
// extension. Each early return leaves the dialog open with the remembered settings unchanged.
void frmRasterExportLayerID::cmdOK_Click() {
  try {
    auto& ext = Extension();
    // A new request for each click: rasters and rows are appended below, so reusing the one from a
    // refused try would list them twice.
    pReturnArray = std::make_shared<ExportRequest>();
    auto& request = *pReturnArray;
    ReferenceSurvey survey;

    const int32_t templateRow = cbxTemplate.ListIndex();
    // A row of -1 turns into a huge size_t, for which at() throws; the handler at the end reports
    // it.
    request.TemplateBand = pTemplateBands.at(static_cast<size_t>(templateRow));
    request.TemplateLabel = pTemplateNames.at(static_cast<size_t>(templateRow));

    // List row i, pExportBands and pExportBandNames are matched by position, so all three must be
    // filled in the same order.
    for (int32_t i = 0; i < lbxLayers.ListCount(); ++i) {
      if (!lbxLayers.Selected(i)) continue;
      ExportRaster raster{pExportBands.at(static_cast<size_t>(i)), pExportBandNames.at(static_cast<size_t>(i))};
      // Must come before the push_back, which moves the label and band out of raster.
      survey.Examine(raster.Label, raster.Band->SpatialReference());
      request.Rasters.push_back(std::move(raster));
    }
    for (const auto& row : pFeatureRows) {
      survey.Examine(row.Layer->Name(), LayerReference(row.Layer));
      request.FeatureRows.push_back(row);
    }
    // A ticked box counts only when there are clip layers to choose from; otherwise cbxClipLayer
    // is not consulted at all.
    if (!pClipLayers.empty() && chkClipData.Value() == 1) {
      auto clip = pClipLayers.at(static_cast<size_t>(cbxClipLayer.ListIndex()));
      survey.Examine(clip->Name(), LayerReference(clip));
      request.Clip = true;
      request.ClipLayer = clip;
    }

    if (!TakesPathText(txtOutput)) {
      txtOutput.SetBackColor(forms::vbYellow);
      return;
    }
    // From the working folder when relative, as the run and the next
    // dialog take it.
    std::string folder = TypedPath(txtOutput.Text());
    // Drops one final separator: "/data/out/" becomes "/data/out", while a lone "/" stays whole
    // because of the size test.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // A text naming a file is no folder either: the same notice, not an
    // error report.
    if (!os::IsDirectory(folder)) {
      forms::MsgBox("Unable to open workspace folder:" + std::string(kCrLf) + folder + " is not a valid folder...",
                    forms::vbOKOnly, "Failed to Open Workspace:");
      txtOutput.SetFocus();
      txtOutput.SetBackColor(forms::vbYellow);
      return;
    }
    // Row 0 opens the folder as a shapefile workspace; any other row, -1 included, opens it as a
    // text file workspace.
    const bool dbase = cbxFormat.ListIndex() == 0;
    std::shared_ptr<host::Workspace> workspace = dbase ? host::ShapefileWorkspaceFactory().OpenFromFile(folder, hWnd())
                                                       : host::TextFileWorkspaceFactory().OpenFromFile(folder, hWnd());
    request.Format = cbxFormat.Text();
    request.Workspace = workspace;

    auto templateReference = request.TemplateBand->SpatialReference();
    // An unknown template passes without a question when no dataset has a known reference. One
    // known dataset is enough to refuse, since there is nothing to compare it with.
    if (!IsKnown(templateReference)) {
      if (!survey.noneKnown) {
        forms::MsgBox("Problem with Template Raster '" + request.TemplateLabel + "':" + kCrLf +
                          "  --> Unknown Spatial Reference..." + kCrLf + kCrLf +
                          "This function requires that either the Template Raster have a spatial reference," + kCrLf +
                          "or that all selected datasets have no spatial reference." + kCrLf + kCrLf + survey.known,
                      forms::vbOKOnly, "Problem - Unable to Continue:");
        return;
      }
    } else if (survey.someUnknown) {
      // Reached only with a known template and at least one unknown dataset, so the template's
      // Name() can be read and the list has an entry.
      const int answer = forms::MsgBox(
          std::string("Potential Problem:  Please click 'YES' to continue or 'NO' to return to dialog...") + kCrLf +
              kCrLf + "Your template raster has the following spatial reference:" + kCrLf + "  --> " +
              templateReference->Name() + kCrLf + kCrLf + survey.unknown + kCrLf +
              "Should this function assume the datasets above have the same spatial reference as the template?",
          forms::vbYesNo, "Potential Problem:");
      if (answer != forms::vbYes) return;
    }
    // Describes the chosen datasets, not the template: it is also true when the template is known
    // and the user answered Yes for datasets that are all unknown.
    request.NoneKnown = survey.noneKnown;
    request.AddCombined = chkAddCombined.Value() == 1;

    // From here on the choice is accepted, so the settings are remembered for the next showing.
    ext.SetRasterExportFormat(cbxFormat.ListIndex());
    ext.SetRasterExportClip(chkClipData.Value() == 1);
    ext.SetRasterExportAddCombined(request.AddCombined);
    ext.SetFolder_Export_Location(folder);
    ext.SetShouldContinue(true);
    // The extension gets its own copy, so replacing or resetting pReturnArray later leaves the
    // stored request alone. The bands inside are still shared.
    ext.SetfrmRasterExportLayerIDReturn(std::make_shared<ExportRequest>(request));
    // Comes after the flag and the result are set, so that both are in place once the dialog
    // closes.
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kRasterExportLayerIDSource);
  }
}

}  // namespace quarnel
