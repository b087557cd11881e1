/*
 * Lets the user pick a layer or table of the map and fields from it, and passes the answer on
 * through the extension. ArcApplication has to run first: it stores the context the handlers read
 * and fills the layer list. A click on a layer rebuilds the field list, and OK looks the chosen
 * rows up in two vectors kept row for row with the lists. OK and Cancel write to the extension
 * before they unload the form, because unloading empties the form's own state.
 */
#include "tools/export_r/frmRadudoruzedaLayerID.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/Units.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

constexpr const char* kSource = "...Form = frmRadudoruzedaLayerID";

// The length test turns the suffix test into a match of the whole name: "SHAPE_AREA" (10
// characters) matches, "My_Shape_Area" (13) does not.
bool IsShapeMeasure(const std::string& name) {
  return (name.size() == 10 && EndsWithIgnoringCase(name, "Shape_Area")) ||
         (name.size() == 12 && EndsWithIgnoringCase(name, "Shape_Length"));
}

// A layer or table's name, and whether the list shows it.
bool Listed(const std::shared_ptr<os::Object>& entry, std::string& name) {
  // The name is filled in even when the entry is not valid; ArcApplication relies on that for the
  // selected item, where it ignores the result. An entry of neither kind leaves the name as it
  // was.
  if (auto layer = host::TryQuery<host::Layer>(entry)) {
    name = layer->Name();
    return layer->Valid();
  }
  if (auto table = host::TryQuery<host::StandaloneTable>(entry)) {
    name = table->Name();
    return table->Valid();
  }
  return false;
}

}  // namespace

frmRadudoruzedaLayerID::frmRadudoruzedaLayerID()
    : forms::Form("frmRadudoruzedaLayerID"),
      txtMessage(this, "txtMessage"),
      lblLayer(this, "lblLayer"),
      lbxLayers(this, "lbxLayers"),
      lblFields(this, "lblFields"),
      lbxFields(this, "lbxFields"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBackTop(this, "imgBackTop"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Select Feature Layer and Value Field:";
  f.BorderStyle = 2;
  f.Width = 5250;
  f.Height = 3825;
  Place(txtMessage, 75, 75, 5055, 960, 0);
  txtMessage.Design().MultiLine = true;
  txtMessage.Design().ScrollBars = 2;
  txtMessage.Design().Locked = true;
  Place(lblLayer, 420, 1095, 1710, 195, 10);
  lblLayer.Design().Caption = "-- Select Feature Layer --";
  lblLayer.Design().Alignment = 2;
  Place(lbxLayers, 75, 1305, 2400, 2010, 1);
  Place(lblFields, 2925, 1095, 1875, 195, 11);
  lblFields.Design().Caption = "-- Select Cell Value Field --";
  lblFields.Design().Alignment = 2;
  Place(lbxFields, 2595, 1305, 2535, 2010, 2);
  DesignButton(cmdCancel, 1015, 3480, 1065, 345, "Cancel", 3);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2098, 3480, 1065, 345, "Manual", 4);
  DesignButton(cmdOK, 3171, 3480, 1065, 345, "OK", 5);
  cmdOK.Design().Default = true;
  Place(imgBackTop, 15, 15, 5220, 3390, 12);
  imgBackTop.Design().BorderStyle = 1;
  DesignCornerGrip(imgCornerBars, 5025, 3600);

  lbxLayers.Click = [this] { lbxLayers_Click(); };
  lbxFields.Click = [this] { lbxFields_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

void frmRadudoruzedaLayerID::ArcApplication(const FieldPickerContext& context) {
  try {
    context_ = context;
    // Raised inside the try, so the catch below reports it and the lists stay untouched.
    if (!context_.Application || !context_.Extension)
      RaiseError(host::err::ObjectNotSet, "The picker has no application or extension");
    document_ = context_.Application->Document();
    selectedName_.clear();
    std::string name;
    if (auto selected = document_->SelectedItem()) {
      if (host::TryQuery<host::Layer>(selected) || host::TryQuery<host::StandaloneTable>(selected)) {
        Listed(selected, name);
        selectedName_ = name;
      }
    }
    // Within this form only cmdOK_Click sets this to true, so closing the window in another way
    // leaves it false.
    context_.Extension->SetShouldContinue(false);
    lbxLayers.Clear();  // first control access: the form loads here
    layers_.clear();
    auto found = ReturnLayersByType(document_->FocusMap(), context_.LayerMask);
    int32_t preselected = 0;
    for (int32_t i = 0; found && i < found->Count(); ++i) {
      auto entry = found->Element(i).Object();
      // A skipped entry gets neither a list row nor an element of layers_, which keeps the row
      // numbers and the vector's indexes equal.
      if (!Listed(entry, name)) continue;
      lbxLayers.AddItem(name);
      layers_.push_back(entry);
      // The row is counted among the listed entries, not the found ones: if the first of three is
      // skipped and the third is selected, layers_ holds two by then and the row is 1. Of several
      // entries with the same name, the last one wins; with no match, row 0 stays.
      if (name == selectedName_) preselected = static_cast<int32_t>(layers_.size()) - 1;
    }
    if (!layers_.empty()) lbxLayers.SetListIndex(preselected);
    txtMessage.SetText(
        "Select Feature Layer and Numeric Attribute Field to convert to a raster.  The feature class attribute values "
        "will be transferred to the raster cells.");
    // Drops the answer of an earlier use, so that it cannot be taken for this one's.
    context_.Extension->SetfrmRadudoruzedaLayerIDReturn(nullptr);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kSource);
  }
}

// Rebuilds the field list for the current layer row. Both the list and fields_ are emptied first,
// so with no valid row nothing remains but the optional "no ID" entry.
void frmRadudoruzedaLayerID::lbxLayers_Click() {
  try {
    const int32_t index = lbxLayers.ListIndex();
    lbxFields.Clear();
    fields_.clear();
    if (index >= 0 && index < static_cast<int32_t>(layers_.size())) {
      std::shared_ptr<host::Fields> source;
      // A layer's fields come from its feature class, a standalone table's from its table.
      if (auto layer = host::TryQuery<host::FeatureLayer>(layers_[index])) {
        if (auto fc = layer->FeatureClass()) source = fc->Fields();
      } else if (auto table = host::TryQuery<host::StandaloneTable>(layers_[index])) {
        if (auto t = table->Table()) source = t->Fields();
      }
      auto chosen = ReturnFieldsByType(source, context_.FieldMask);
      for (int32_t i = 0; chosen && i < chosen->Count(); ++i) {
        auto field = chosen->Element(i).As<host::Field>();
        if (IsShapeMeasure(field->Name())) continue;
        // The list shows the alias, but the field object is what is kept, so two fields with the
        // same alias remain distinct in the answer.
        lbxFields.AddItem(field->AliasName());
        fields_.push_back(host::Variant(field));
      }
    }
    if (context_.OfferNoIdField) {
      // Goes to the front of both the vector and the list: row 0 is then the text, and the first
      // real field moves to row 1 in each.
      fields_.insert(fields_.begin(), host::Variant(kNoIdField));
      lbxFields.AddItem(kNoIdField, 0);
    }
    // No field is preselected, so a change of layer asks for a new choice before OK can be
    // pressed.
    lbxFields.SetListIndex(-1);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxLayers_Click", kSource);
  }
}

void frmRadudoruzedaLayerID::lbxFields_Click() {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxFields_Click", kSource);
  }
}

// OK needs a selected row in both lists, which is also what cmdOK_Click needs to find its layer
// and at least one field.
void frmRadudoruzedaLayerID::CheckEnable() {
  try {
    cmdOK.SetEnabled(lbxFields.SelCount() > 0 && lbxLayers.SelCount() > 0);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kSource);
  }
}

void frmRadudoruzedaLayerID::cmdOK_Click() {
  try {
    auto result = std::make_shared<FeatureFieldsResult>();
    // With no row selected the index is -1, which becomes a huge unsigned number; at() then
    // throws, and the extension is not told to continue.
    result->Layer = layers_.at(static_cast<size_t>(lbxLayers.ListIndex()));
    for (int32_t i = 0; i < lbxFields.ListCount(); ++i)
      if (lbxFields.Selected(i)) result->Fields.push_back(fields_.at(static_cast<size_t>(i)));
    // Both values must be set before Unload, since Form_Unload replaces context_ and with it the
    // pointer to the extension.
    context_.Extension->SetShouldContinue(true);
    // The extension gets its own copy, separate from the result that returnArray_ holds until the
    // form unloads.
    context_.Extension->SetfrmRadudoruzedaLayerIDReturn(std::make_shared<FeatureFieldsResult>(*result));
    returnArray_ = result;
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kSource);
  }
}

void frmRadudoruzedaLayerID::cmdCancel_Click() {
  try {
    context_.Extension->SetShouldContinue(false);
    context_.Extension->SetfrmRadudoruzedaLayerIDReturn(nullptr);
    returnArray_.reset();
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", kSource);
  }
}

void frmRadudoruzedaLayerID::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", kSource);
  }
}

void frmRadudoruzedaLayerID::Form_Load() {
  try {
    SetTopmost(true);
    // Leaves a third of the free width on the left: a screen of 15000 and a form of 6000 give 5000
    // - 2000 = 3000. The vertical position below is centred.
    SetLeft(forms::Screen::Width() / 3 - Width() / 3);
    SetTop(forms::Screen::Height() / 2 - Height() / 2);
    // The client area ends at the lower edge of OK, 3480 + 345 = 3825 as designed; Height minus
    // ScaleHeight adds the window's frame and caption.
    SetHeight(cmdOK.Top() + cmdOK.Height() + (Height() - ScaleHeight()));
    anchors_ = std::make_unique<AnchorObjectList>();
    const std::tuple<forms::Control*, int32_t, int32_t> modes[] = {
        {&cmdCancel, 2, 5}, {&cmdManual, 2, 5}, {&cmdOK, 2, 5},     {&imgBackTop, 3, 3}, {&imgCornerBars, 5, 5},
        {&lblFields, 4, 2}, {&lblLayer, 4, 2},  {&lbxFields, 0, 3}, {&lbxLayers, 0, 3},  {&txtMessage, 3, 2}};
    for (const auto& [control, horizontal, vertical] : modes) anchors_->Item(*control).SetAnchors(horizontal, vertical);
    anchors_->SetForm(this);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kSource);
  }
}

// Releases the map's objects and the context, so a form object that outlives its window doesn't
// keep them alive.
void frmRadudoruzedaLayerID::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    document_.reset();
    anchors_.reset();
    layers_.clear();
    fields_.clear();
    context_ = FieldPickerContext{};
    returnArray_.reset();
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kSource);
  }
}

}  // namespace quarnel
