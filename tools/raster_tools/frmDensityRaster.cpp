/*
 * Runs the density dialog as a chain of dependent choices: a raster band decides which fields are
 * listed, and a field decides which category values are listed. The list rows are plain indexes
 * into parallel vectors, so each list and the vectors behind it must be filled together and in the
 * same order. CheckEnable holds OK back until the chain is complete and an output name is present.
 * The OK handler then reads the rows back through those vectors, translates the category into
 * raster values, checks the output and the radius, and hands the finished request to Accept.
 */
#include "tools/raster_tools/frmDensityRaster.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "common/UnlistedRasters.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/raster_tools/CategoryValues.h"

namespace quarnel {
namespace {

constexpr const char* kDensityRasterSource = "frmDensityRaster";

}  // namespace

// The setter passed to the base names the extension slot in which the accepted request is left, so
// this form never stores the request itself.
frmDensityRaster::frmDensityRaster()
    : RasterToolDialogOf({"frmDensityRaster", " Density Raster Parameters:", kDensityRasterSource, "Density",
                          "Specify Output Density Raster Dataset", "Density", true},
                         &clsExtension::SetfrmDensityReturn),
      lblRasters(this, "lblRasters"),
      lbxLayers(this, "lbxLayers"),
      lblRasterFields(this, "lblRasterFields"),
      lbxFields(this, "lbxFields"),
      lblValue(this, "lblValue"),
      cbxValue(this, "cbxValue"),
      imgNbrHoodBack(this, "imgNbrHoodBack"),
      lblNbrHoodSize(this, "lblNbrHoodSize"),
      txtCells(this, "txtCells"),
      lblCells(this, "lblCells"),
      chkNull(this, "chkNull") {
  DesignForm(6375, 6435);
  Place(txtMessage, 90, 75, 6195, 960, 0);
  DesignLabel(lblRasters, "-- Select Categorical Raster --", 870, 1200, 2);
  Place(lbxLayers, 195, 1425, 3420, 1620, 1);
  DesignLabel(lblRasterFields, "-- Select Raster Attribute Field --", 3765, 1185, 2);
  Place(lbxFields, 3630, 1425, 2535, 1620, 2);
  DesignLabel(lblValue, "Category Value =", 675, 3180, 1);
  Place(cbxValue, 1965, 3120, 3855, 315, 3);
  cbxValue.Design().Style = 2;
  Place(imgBackTop, 15, 15, 6345, 3600, 30);
  Place(imgNbrHoodBack, 15, 3645, 6345, 990, 31);
  imgNbrHoodBack.Design().BorderStyle = 1;
  DesignLabel(lblNbrHoodSize, "Circular Neighborhood Radius:", 1245, 3885);
  Place(txtCells, 3480, 3840, 1245, 315, 4);
  txtCells.Design().Alignment = 2;
  txtCells.Design().Text = "txtCells";
  DesignLabel(lblCells, "Cells", 4800, 3900);
  Place(chkNull, 1260, 4155, 4860, 405, 5);
  chkNull.Design().Caption = "Set to NoData if any NoData cells in neighborhood";
  Place(imgParamsBack, 15, 4650, 6345, 1380, 32);
  DesignOutputSection({.formatLabel = {4245, 4815},
                       .format = {3795, 5055},
                       .formatWidth = 2460,
                       .nameLabel = {165, 5325},
                       .output = {165, 5580},
                       .browse = {5820, 5565},
                       .buttons = {1575, 6090},
                       .grip = {6135, 6210}});

  // The handlers capture this, so the dialog must stay at its address for as long as its controls
  // can raise events. The two list boxes get handlers of their own because a choice there refills
  // the next list; the other controls merely need the state of OK worked out again.
  lbxLayers.Click = [this] { lbxLayers_Click(); };
  lbxFields.Click = [this] { lbxFields_Click(); };
  cbxValue.Click = [this] { CheckEnableHandler("cbxValue_Click"); };
  txtCells.KeyPress = [this](int& key) { CheckNumericIntegerPositive(key, txtCells); };
  txtCells.Change = [this] { CheckEnableHandler("txtCells_Change"); };
  chkNull.Click = [this] { CheckEnableHandler("chkNull_Click"); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

std::vector<RasterToolDialog::Anchor> frmDensityRaster::Anchors() {
  return {{&cbxFormat, 3, 5},       {&cbxValue, 3, 5},       {&chkNull, 4, 5},       {&cmdCancel, 5, 5},
          {&cmdGetWorkspace, 5, 5}, {&cmdManual, 5, 5},      {&cmdOK, 5, 5},         {&imgBackTop, 3, 3},
          {&imgCornerBars, 5, 5},   {&imgNbrHoodBack, 3, 5}, {&imgParamsBack, 3, 5}, {&lblCells, 5, 5},
          {&lblFormat, 2, 5},       {&lblNbrHoodSize, 2, 5}, {&lblOutputName, 2, 5}, {&lblRasterFields, 5, 2},
          {&lblRasters, 4, 2},      {&lblValue, 2, 5},       {&lbxFields, 5, 3},     {&lbxLayers, 3, 3},
          {&txtCells, 3, 5},        {&txtMessage, 3, 2},     {&txtOutput, 3, 5}};
}

// Prepares the dialog for a new showing. The vectors and the controls are emptied together,
// because a row left over in one of them would shift the indexes that connect them.
void frmDensityRaster::ArcApplication(const ToolContext& context) {
  try {
    TakeContext(context);
    auto& ext = Extension();
    BandList.clear();
    LayerTexts.clear();
    FieldList.clear();
    lbxLayers.Clear();  // first control access: the form loads here
    lbxFields.Clear();
    cbxValue.Clear();
    auto layers = ReturnLayersByType(context.Document->FocusMap(), kLayerRaster);
    int32_t row = 0;
    UnlistedRasters unlisted;
    // A null layer collection simply gives an empty list. The same goes for an element that is not
    // a raster layer: the query yields null and the element is skipped.
    for (int32_t i = 0; layers && i < layers->Count(); ++i) {
      auto layer = host::TryQuery<host::RasterLayer>(layers->Element(i).Object());
      if (!layer) continue;
      auto raster = layer->Raster();
      const int32_t bands = raster->BandCount();
      // A raster with one band is listed under the layer name alone, while one with several bands
      // gets a row per band, counted from 1. A three-band layer "Cover" gives "Cover   [Band #1]"
      // to "Cover   [Band #3]".
      for (int32_t j = 0; j < bands && (bands >= 2 || j == 0); ++j) {
        auto band = raster->Item(j);
        const std::string text = bands < 2 ? layer->Name() : layer->Name() + "   [Band #" + std::to_string(j + 1) + "]";
        // A refused band gets no row and no vector entry, and it does not use up a number either.
        // The printed number therefore stays one above the list index: the row "4]  ..." is
        // BandList[3] and LayerTexts[3]. The refused ones are reported at the end of the message
        // text below.
        if (!unlisted.Admit(band, text)) continue;
        lbxLayers.AddItem(std::to_string(++row) + "]  " + text);
        BandList.push_back(band);
        LayerTexts.push_back(text);
      }
    }
    // Nothing is preselected, so the user has to choose a band before CheckEnable can allow OK.
    if (layers && layers->Count() > 0) lbxLayers.SetListIndex(-1);
    txtMessage.SetText(
        std::string(
            "This function will calculate the density of a particular cell value within a specified radius of each "
            "cell.  The output raster will have values ranging from 0 to 1, where 0 means there are no cells of that "
            "value in the neighborhood and 1 means that all neighborhood cells have that value. Optionally you may "
            "choose to automatically exclude cells from the analysis if any NoData cells exist within their "
            "neighborhood.") +
        kCrLf + (unlisted.Empty() ? "" : kCrLf + unlisted.Text()));
    // A remembered size of 0 counts as nothing remembered and gives 5; a remembered 12 comes back
    // as "12".
    txtCells.SetText(ext.DensNbrhoodSize() != 0 ? std::to_string(ext.DensNbrhoodSize()) : "5");
    chkNull.SetValue(0);
    FillOutputSection();
    // CheckEnable reads the output name and the list selections, so it has to run after they have
    // been filled.
    CheckEnable();
    // Drops the request of an earlier run, so that a caller cannot mistake it for the result of
    // this showing if the user leaves without OK.
    ext.SetfrmDensityReturn(nullptr);
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kDensityRasterSource);
  }
}

// Lists the fields of the chosen band's attribute table. Without a selection or without a table
// the field list stays empty, and since CheckEnable demands a field row, OK stays disabled.
void frmDensityRaster::lbxLayers_Click() {
  try {
    lbxFields.Clear();
    FieldList.clear();
    const int32_t row = lbxLayers.ListIndex();
    if (row >= 0 && row < static_cast<int32_t>(BandList.size())) {
      if (auto table = ReturnBandAttributeTable(BandList[row])) {
        auto fields = ReturnFieldsByType(table->Fields(), kFieldText | kFieldNumeric);
        for (int32_t i = 0; fields && i < fields->Count(); ++i) {
          auto field = fields->Element(i).As<host::Field>();
          // FieldList and the list box grow in step, so a row number serves both. The user sees
          // the alias, but later lookups in the table go by the field's real name, which is why
          // the field object is kept.
          FieldList.push_back(field);
          lbxFields.AddItem(field->AliasName());
        }
      }
    }
    lbxFields.SetListIndex(-1);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxLayers_Click", kDensityRasterSource);
  }
}

// Decides between the text and the numeric path, both when the categories are listed and when OK
// reads one back, so the two must agree. A row outside FieldList makes at() throw, and the
// callers' catch blocks take it from there.
bool frmDensityRaster::FieldIsText(int32_t row) const {
  return FieldList.at(static_cast<size_t>(row))->Type() == host::field_type::String;
}

// Lists the distinct categories of the chosen field. It needs both a band row and a field row and
// leaves the combo box as it is when either is missing.
void frmDensityRaster::lbxFields_Click() {
  try {
    const int32_t layerRow = lbxLayers.ListIndex();
    const int32_t fieldRow = lbxFields.ListIndex();
    if (layerRow < 0 || fieldRow < 0) return;
    auto table = ReturnBandAttributeTable(BandList.at(static_cast<size_t>(layerRow)));
    cbxValue.Clear();
    // This prompt occupies row 0, so the first real category sits in row 1. CheckEnable relies on
    // that when it asks for a row above 0, and OK relies on it when it subtracts 1.
    cbxValue.AddItem("Select Category Value from List Below:");
    if (table) {
      const bool isText = FieldIsText(fieldRow);
      const auto list =
          ListCategories(table, table->FindField(FieldList[static_cast<size_t>(fieldRow)]->Name()), isText);
      if (isText) {
        for (const auto& text : list.texts) cbxValue.AddItem(text);
      } else {
        // The numbers are kept beside their displayed text so that OK can use the exact double
        // instead of parsing a formatted string. With the values 10, 20 and 30, row 2 shows 20 and
        // NumericValues[1] holds it.
        NumericValues = list.numbers;
        for (double value : NumericValues) cbxValue.AddItem(os::FormatGeneral(value));
      }
    }
    cbxValue.SetListIndex(0);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxFields_Click", kDensityRasterSource);
  }
}

void frmDensityRaster::CheckEnable() {
  try {
    // The row must be above 0, not just present, because row 0 of the combo box is the prompt. The
    // radius is not looked at here; the OK handler checks it.
    cmdOK.SetEnabled(!txtOutput.Text().empty() && !cbxValue.Text().empty() && cbxValue.ListIndex() > 0 &&
                     lbxFields.ListIndex() >= 0 && lbxLayers.ListIndex() >= 0);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kDensityRasterSource);
  }
}

// Builds the request step by step and gives up with a plain return at the first answer that does
// not hold. Nothing is remembered in the extension or accepted until the last check has passed.
void frmDensityRaster::cmdOK_Click() {
  try {
    auto& ext = Extension();
    auto record = NewRecord();
    const int32_t layerRow = lbxLayers.ListIndex();
    const int32_t fieldRow = lbxFields.ListIndex();
    // CheckEnable normally prevents this state; the test keeps the indexing below within bounds if
    // the handler runs anyway.
    if (layerRow < 0 || layerRow >= static_cast<int32_t>(BandList.size()) || fieldRow < 0)
      RaiseError(host::err::SubscriptOutOfRange, "No band or field is selected",
                 std::string("Quarnel.") + kDensityRasterSource);
    record->Band = BandList[layerRow];
    const std::string layerText = LayerTexts[layerRow];
    auto table = ReturnBandAttributeTable(record->Band);
    if (!table) {
      forms::MsgBox("Unable to open attribute table for '" + layerText + "!" + kCrLf +
                        "Please select a raster with an attribute table...",
                    forms::vbOKOnly, "Missing Raster Attribute Table:");
      return;
    }
    const auto& field = FieldList.at(static_cast<size_t>(fieldRow));
    const int32_t fieldIndex = table->FindField(field->Name());
    const bool isText = FieldIsText(fieldRow);
    // A text category is taken from the combo box as shown. A numeric one comes from
    // NumericValues, one place lower than its row because of the prompt in row 0.
    const host::Variant category = isText
                                       ? host::Variant(cbxValue.Text())
                                       : host::Variant(NumericValues.at(static_cast<size_t>(cbxValue.ListIndex() - 1)));
    const int32_t valueIndex = table->FindField("Value");
    // When the chosen field is the "Value" column itself, the category already is the raster
    // value, so 7 gives the single target 7. Any other field may carry the same category in
    // several rows: if "Forest" stands beside the values 3 and 8, both become targets.
    if (fieldIndex == valueIndex)
      record->TargetValues = {category.ToDouble()};
    else
      record->TargetValues = CategoryRasterValues(table, fieldIndex, valueIndex, isText, CategoryKey(category, isText));
    record->LayerText = layerText;
    record->FieldName = field->Name();
    record->CategoryText = cbxValue.Text();

    OutputTarget target;
    if (!ResolveOutput(target)) return;
    TakeOutput(*record, target);
    if (!OfferToReplaceExisting(target, txtOutput)) return;

    const auto radius = WholeNumberIn(txtCells.Text());
    // A text that yields no whole number and a number below 1 are refused alike; the focus goes
    // back to the box so that the user can correct it.
    if (!radius || *radius < 1) {
      forms::MsgBox(
          std::string("Invalid Neighborhood Radius Value:") + kCrLf + "Neighborhood radius must be >= 1 raster cell...",
          forms::vbOKOnly, "Invalid Neighborhood Size:");
      txtCells.SetFocus();
      return;
    }
    record->Radius = *radius;
    record->ExcludeIfAnyNull = chkNull.Value() == 1;

    // The radius has a setting of its own, but the NoData choice goes into the same property from
    // which the Shannon's Index dialog sets its box.
    ext.SetDensNbrhoodSize(record->Radius);
    ext.SetExcludeIfAnyNull(record->ExcludeIfAnyNull);
    Accept(*record, target);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kDensityRasterSource);
  }
}

// The base releases its share first, then the vectors declared here are emptied. FieldList holds
// shared pointers, so clearing it gives up this form's hold on the table fields.
void frmDensityRaster::ReleaseOwnState() {
  RasterToolDialogOf::ReleaseOwnState();
  LayerTexts.clear();
  FieldList.clear();
  NumericValues.clear();
}

}  // namespace quarnel
