// The export dialog's feature rows (Add New, Remove, Clear All), its folder
// browse and its Manual and Cancel buttons.

#include "common/Documents.h"
#include "common/ErrorHandling.h"
#include "common/Layers.h"
#include "common/Paths.h"
#include "platform/forms/Units.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/app/CatalogItem.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/table/Field.h"
#include "shell/clsExtension.h"
#include "tools/export_r/frmRadudoruzedaLayerID.h"
#include "tools/export_r/frmRasterExportLayerID.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

constexpr int32_t kNumericAndObjectIdFields = 10;

// Either separator counts as present: "C:\out\" is unchanged and "/data/out" becomes "/data/out/".
std::string WithSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += "/";
  return folder;
}

}  // namespace

// The picker hands its answer over through the extension. The old answer is cleared before the
// picker is shown, and the new one is taken and cleared after it closes, so none is left for a
// later Add.
void frmRasterExportLayerID::cmdAdd_Click() {
  try {
    auto& ext = Extension();
    ext.SetfrmRadudoruzedaLayerIDReturn(nullptr);
    // Kept because the form is shrunk while the picker is open and must get its size back whatever
    // the answer.
    const int32_t width = Width();
    const int32_t height = Height();
    FieldPickerContext picker;
    picker.Application = context_.Application;
    picker.LayerMask = kLayerPolygon;
    picker.Extension = context_.Extension;
    picker.FieldMask = kNumericAndObjectIdFields;
    picker.OfferNoIdField = false;
    picker.Unused = true;
    // Takes off the inner height, leaving just the caption and borders: an outer height of 6000
    // with 5600 inside shrinks to 400.
    SetHeight(Height() - ScaleHeight());
    {
      // The scope lets go of the picker before this form grows back; the answer outlives it in the
      // extension.
      auto dialog = forms::MakeForm<frmRadudoruzedaLayerID>();
      dialog->ArcApplication(picker);
      dialog->Show(forms::vbModal, this);
    }
    SetWidth(width);
    SetHeight(height);
    SetFocus();
    // Without a confirmed pick the rows stay as they were; the form has already been restored
    // above.
    if (!ext.ShouldContinue()) return;
    auto answer = ext.frmRadudoruzedaLayerIDReturn();
    ext.SetfrmRadudoruzedaLayerIDReturn(nullptr);
    // This dialog's own OK uses the same flag. Left true, it would make closing the window after
    // an Add look like a confirmed export.
    ext.SetShouldContinue(false);
    // Also guards front() below, which must not be called on an empty list.
    if (!answer || answer->Fields.empty()) RaiseError(host::err::ObjectNotSet, "The picker returned no field");
    ExportFeatureRow row;
    row.Layer = host::Query<host::FeatureLayer>(answer->Layer);
    // A row holds one field, so only the first one returned is used.
    row.Field = answer->Fields.front().As<host::Field>();
    pFeatureRows.push_back(std::move(row));
    FillFeatureClassListbox();
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdAdd_Click", kRasterExportLayerIDSource);
  }
}

// Rebuilds the whole list, so that row i always stands for pFeatureRows[i], as cmdDelete_Click
// relies on. Numbers start at 1: a first row might read "1] Parcels, [Area]".
void frmRasterExportLayerID::FillFeatureClassListbox() {
  try {
    lbxFeatureClasses.Clear();
    for (size_t i = 0; i < pFeatureRows.size(); ++i) {
      const auto& row = pFeatureRows[i];
      lbxFeatureClasses.AddItem(std::to_string(i + 1) + "] " + row.Layer->Name() + ", [" + row.Field->AliasName() +
                                "]");
    }
    lbxLayers.SetListIndex(-1);
  } catch (...) {
    // False because this is called from other procedures; the button handlers, at top level, pass
    // true.
    HandleProcedureError(false, "FillFeatureClassListbox", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::cmdDelete_Click() {
  try {
    for (int32_t i = 0; i < lbxFeatureClasses.ListCount(); ++i) {
      if (!lbxFeatureClasses.Selected(i)) continue;
      pFeatureRows.erase(pFeatureRows.begin() + i);
      // One row per click: after the erase, the list's row numbers no longer match pFeatureRows
      // until the refill below, which also renumbers the rows that follow.
      break;
    }
    FillFeatureClassListbox();
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdDelete_Click", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::cmdClearAll_Click() {
  try {
    pFeatureRows.clear();
    FillFeatureClassListbox();
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdClearAll_Click", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::cmdGetWorkspace_Click() {
  try {
    // Tries the typed folder, then the map document's folder, then the temporary one, moving on
    // only when the previous one does not exist.
    std::string start = WithSeparator(txtOutput.Text());
    if (!ExistFileDir(start)) start = MapDocumentFolder(context_.Application);
    if (!ExistFileDir(start)) start = GetFullFileString(TempPathLocation());
    auto browse = std::make_shared<host::BrowseDialog>();
    browse->AllowMultiSelect = false;
    browse->StartingLocation = start;
    browse->Title = "Please select (don't open!) folder to save output tables:";
    browse->Filters()->AddFilter(std::make_shared<host::FolderBrowseFilter>(), true);
    if (browse->DoModalOpen(hWnd()) && !browse->Selection().empty()) {
      txtOutput.SetText(WithSeparator(browse->Selection().front()->FullName()));
      // Takes away the yellow that cmdOK_Click gives a refused folder.
      txtOutput.SetBackColor(forms::vbWindowBackground);
    }
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdGetWorkspace_Click", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::cmdCancel_Click() {
  try {
    auto& ext = Extension();
    // Clears the flag and both references to a request, so the caller cannot take an earlier
    // export for a new one.
    ext.SetShouldContinue(false);
    ext.SetfrmRasterExportLayerIDReturn(nullptr);
    pReturnArray.reset();
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", kRasterExportLayerIDSource);
  }
}

}  // namespace quarnel
