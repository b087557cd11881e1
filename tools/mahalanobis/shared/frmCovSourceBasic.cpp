/*
 * Lets the user choose where the sample for means and covariances comes from and turns the choice
 * into a record for the later steps. ArcApplication fills the point and band lists and settles
 * which source kinds are on offer; each click then ends in a check that decides whether Next is
 * enabled. On the raster side a band fills the fields and a field fills the values, so the choices
 * have to be made in that order. Next builds the record from the current list rows, checks the
 * spatial reference and only then publishes the record in the extension.
 */
#include "tools/mahalanobis/shared/frmCovSourceBasic.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/CategoryValueList.h"
#include "tools/mahalanobis/shared/PointSourceChoice.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {

namespace {

constexpr const char* kCovSourceBasicSource = "general_tools\\Mahalanobis\\Code\\frmCovSourceBasic";
constexpr const char* kValuePrompt = "Select Category Value from List Below:";

// The RTF has to keep ending in "\par }": WithUnlistedRasters searches for that mark from the back
// and adds nothing when it is absent.
std::string CovSourceBasicInstructions() {
  return std::string(
             "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil"
             "\\fcharset0 MS Sans Serif;}}") +
         kCrLf +
         "\\viewkind4\\uc1\\pard\\f0\\fs16 This tool will optionally calculate the Mean Vector, Covariance Matrix, "
         "Inverse Covariance Matrix, Correlation Matrix and Spearman's Rank Correlation (Rho) Matrix for raster or "
         "vector data occuring within specified regions of the landscape.  The Mean Vector and Covariance Matrix may "
         "then be used in Mahalanobis calculations, provided you take care to enter your Mahalanobis variables in the "
         "same order that you used to create the original Mean Vector and Covariance Matrix.  Please refer to the "
         "manual for additional information if this does not make sense. \\f1\\fs17 " +
         kCrLf + "\\par }" + kCrLf + " " + kCrLf;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

frmCovSourceBasic::frmCovSourceBasic()
    : frmCovSourceBasic("frmCovSourceBasic", kCovSourceBasicSource, "the input variable datasets") {}

// Lays out both source kinds at design time; the raster lists start far below the point list and
// are moved up in Form_Load. The handlers capture this, so they must not outlive the form. Those
// wired straight to a method carry their own Guard inside it.
frmCovSourceBasic::frmCovSourceBasic(const char* formName, const char* source, const char* alignedWith)
    : PointSourceStep(formName, source),
      txtMessage(this, "txtMessage"),
      imgBackTop(this, "imgBackTop"),
      lblSource(this, "lblSource"),
      optPointTheme(this, "optPointTheme"),
      optRaster(this, "optRaster"),
      lblLine(this, "lblLine"),
      lblSelPointTheme(this, "lblSelPointTheme"),
      lbxPointLayers(this, "lbxPointLayers"),
      frmSelAll(this, "frmSelAll"),
      optUseAll(this, "optUseAll", &frmSelAll),
      lblAll(this, "lblAll", &frmSelAll),
      optUseSelected(this, "optUseSelected", &frmSelAll),
      lblSelected(this, "lblSelected", &frmSelAll),
      lblRasters(this, "lblRasters"),
      lbxLayers(this, "lbxLayers"),
      lblRasterFields(this, "lblRasterFields"),
      lbxFields(this, "lbxFields"),
      lblValue(this, "lblValue"),
      cbxValue(this, "cbxValue"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars"),
      alignedWith_(alignedWith) {
  auto& f = Design();
  f.Caption = " Source for Means and Covariances [Step 1 of 3]:";
  f.Width = 5520;
  f.Height = 9000;
  Place(txtMessage, 0, 0, 5400, 1200, 20);
  txtMessage.Design().Locked = true;
  txtMessage.Design().ScrollBars = 2;
  Place(imgBackTop, 60, 1260, 5280, 4080, 21);
  imgBackTop.Design().BorderStyle = 1;
  Place(lblSource, 120, 1320, 5160, 255, 22);
  lblSource.Design().Caption = "Identify Sample Source for Statistical Matrices";
  lblSource.Design().Alignment = 2;
  lblSource.Design().Font = {"MS Sans Serif", 8.25, true, false, false};
  Place(optPointTheme, 360, 1620, 4800, 255, 0);
  optPointTheme.Design().Caption = "Generate from point layer";
  Place(optRaster, 360, 1920, 4800, 255, 1);
  optRaster.Design().Caption = "Generate from categorical raster ";
  Place(lblLine, 120, 2220, 5160, 195, 23);
  lblLine.Design().Caption = Repeat("--  ", 25);
  lblLine.Design().Alignment = 2;

  Place(lblSelPointTheme, 120, 2760, 5160, 195, 24);
  lblSelPointTheme.Design().Caption = "-- Select Point Layer --";
  lblSelPointTheme.Design().Alignment = 2;
  Place(lbxPointLayers, 120, 3000, 5160, 1230, 2);
  Place(frmSelAll, 120, 4290, 5160, 855, 3);
  frmSelAll.Design().BorderStyle = 0;
  // The four controls from here on are children of frmSelAll, so their positions count from its
  // corner and not from the form's.
  Place(optUseAll, 60, 60, 2400, 255, 0);
  optUseAll.Design().Caption = "Analyze All Points";
  Place(lblAll, 2580, 80, 2460, 255, 1);
  lblAll.Design().Caption = "n = [No Layer Selected]";
  Place(optUseSelected, 60, 420, 2400, 255, 2);
  optUseSelected.Design().Caption = "Use Only Selected Points";
  Place(lblSelected, 2580, 440, 2460, 255, 3);
  lblSelected.Design().Caption = "n = -9,999 of 20,000 points";

  Place(lblRasters, 120, 2760, 2520, 195, 25);
  lblRasters.Design().Caption = "-- Select Categorical Raster --";
  lblRasters.Design().Alignment = 2;
  Place(lbxLayers, 120, 6600, 2520, 1560, 4);
  Place(lblRasterFields, 2700, 2760, 2580, 195, 26);
  lblRasterFields.Design().Caption = "-- Select Raster Attribute Field --";
  lblRasterFields.Design().Alignment = 2;
  Place(lbxFields, 2700, 6600, 2580, 1560, 5);
  Place(lblValue, 120, 8300, 1500, 255, 27);
  lblValue.Design().Caption = "Category Value =";
  lblValue.Design().Alignment = 1;
  Place(cbxValue, 1680, 8260, 3600, 315, 6);
  cbxValue.Design().Style = 2;

  DesignButton(cmdCancel, 1260, 5460, 1215, 375, "Cancel", 7);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2580, 5460, 1215, 375, "Manual", 8);
  DesignButton(cmdOK, 3900, 5460, 1215, 375, "Next --->", 9);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5175, 5640);

  lbxPointLayers.Click = [this] { Guard("lbxPointLayers_Click", [this] { ShowChosenPointCounts(); }); };
  lbxLayers.Click = [this] { lbxLayers_Click(); };
  lbxFields.Click = [this] { lbxFields_Click(); };
  cbxValue.Click = [this] { Guard("cbxValue_Click", [this] { CheckEnable(); }); };
  optPointTheme.Click = [this] { Guard("optPointTheme_Click", [this] { CheckEnable(); }); };
  optRaster.Click = [this] { Guard("optRaster_Click", [this] { CheckEnable(); }); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
}

void frmCovSourceBasic::Form_Load() {
  Guard("Form_Load", [this] {
    // The raster lists take the place of the point list.
    lbxFields.SetTop(3000);
    lbxLayers.SetTop(3000);
    cbxValue.SetTop(4680);
    lblValue.SetTop(4725);
    // The lists are already at their final height on the form when the anchors are handed over.
    // The two numbers of an entry are the horizontal and the vertical anchor.
    LoadStep(cmdOK, {{&cbxValue, 3, 5},      {&cmdCancel, 5, 5},        {&cmdManual, 5, 5}, {&cmdOK, 5, 5},
                     {&imgBackTop, 3, 5},    {&imgCornerBars, 5, 5},    {&lblLine, 4, 5},   {&lblRasterFields, 5, 5},
                     {&lblRasters, 4, 5},    {&lblSelPointTheme, 4, 5}, {&lblSource, 4, 5}, {&lblValue, 2, 5},
                     {&lblAll, 5, 5},        {&lblSelected, 5, 5},      {&optUseAll, 5, 5}, {&optUseSelected, 5, 5},
                     {&frmSelAll, 5, 5},     {&lbxFields, 5, 5},        {&lbxLayers, 3, 5}, {&lbxPointLayers, 3, 5},
                     {&optPointTheme, 2, 5}, {&optRaster, 2, 5},        {&txtMessage, 3, 3}});
  });
}

// Lets go of the bands and fields, so that a closed form does not keep the map's data objects
// alive.
void frmCovSourceBasic::Form_Unload(int& /*cancel*/) {
  CategoryBands.clear();
  CategoryBandNames.clear();
  CategoryFields.clear();
  returnArray_.reset();
  ReleaseSourceStep();
}

void frmCovSourceBasic::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    // The context must be taken first, because Extension() raises an error without one.
    TakeContext(context);
    clsExtension& extension = Extension();
    // Any remembered kind other than the raster category, including 0 on a first run or 3 for
    // tables, starts on the point option.
    const bool rasterFirst = extension.InitialSourceOption() == kSourceRasterCategory;
    optPointTheme.SetValue(false);
    optRaster.SetValue(false);
    (rasterFirst ? optRaster : optPointTheme).SetValue(true);
    FillPointLayers();
    FillCategoryBands();

    // A kind with nothing to list is switched off, and the choice moves to the other kind if it
    // was on this one. With the point option preselected, no point layers and two category bands,
    // the raster option ends up chosen and the point option disabled.
    if (PointLayers.empty()) {
      if (optPointTheme.Value()) optRaster.SetValue(true);
      optPointTheme.SetValue(false);
      optPointTheme.SetEnabled(false);
    }
    if (CategoryBands.empty()) {
      // The Enabled test depends on the point block having run first. With neither point layers
      // nor bands, the choice has just moved to the raster option and cannot go back, so both
      // options end up off and disabled.
      if (optRaster.Value() && optPointTheme.Enabled()) optPointTheme.SetValue(true);
      optRaster.SetValue(false);
      optRaster.SetEnabled(false);
    }
    extension.SetfrmCovSourceReturn(nullptr);
    // Must follow FillCategoryBands, which collects the left-out rasters that the added paragraph
    // names.
    ShowInstructions(txtMessage, WithUnlistedRasters(CovSourceBasicInstructions()));
  });
}

PointSourceControls frmCovSourceBasic::PointSource() {
  return {lbxPointLayers, optUseAll, lblAll, optUseSelected, lblSelected};
}

// Rebuilds the category list from the raster layers of the focus map. CategoryBands,
// CategoryBandNames and the rows of lbxLayers run in parallel: a row number is used directly as
// the index into both vectors, so entries must be added to all three together and the list must
// not be sorted.
void frmCovSourceBasic::FillCategoryBands() {
  const auto layers = ReturnLayersByType(MapDocument->FocusMap(), kLayerRaster);
  CategoryFields.clear();
  lbxLayers.Clear();
  lbxFields.Clear();
  cbxValue.Clear();
  CategoryBands.clear();
  CategoryBandNames.clear();
  UnlistedCategoryBands.Clear();
  auto consider = [this](const std::shared_ptr<host::RasterBand>& band, const std::string& name) {
    // A band that is not admitted gets no row; UnlistedCategoryBands supplies the text about such
    // bands for the instructions.
    if (!UnlistedCategoryBands.Admit(band, name)) return;
    CategoryBands.push_back(band);
    CategoryBandNames.push_back(name);
    // The size is read after the push, so the numbering starts at 1 and counts admitted bands
    // only: if the second of three bands is left out, the third is shown as "2]".
    lbxLayers.AddItem(std::to_string(CategoryBands.size()) + "]  " + name);
  };
  for (const host::Variant& element : layers->Elements()) {
    const auto layer = element.As<host::RasterLayer>();
    const auto raster = layer->Raster();
    // A layer without a raster or without bands offers nothing to choose and is passed over.
    if (!raster || raster->BandCount() < 1) continue;
    if (raster->BandCount() < 2) {
      consider(raster->Item(0), layer->Name());
      continue;
    }
    // Bands are fetched from 0 but named from 1, so Item(2) of a layer called "soil" is listed as
    // "soil   [Band #3]".
    for (int32_t i = 0; i < raster->BandCount(); ++i)
      consider(raster->Item(i), layer->Name() + "   [Band #" + std::to_string(i + 1) + "]");
  }
  lbxLayers.SetListIndex(-1);
}

// Inserts the paragraph before the last "\par }", which keeps it inside the RTF group. The text is
// escaped because a backslash or brace in a layer name would otherwise be read as RTF markup. With
// no left-out bands the instructions come back unchanged.
std::string frmCovSourceBasic::WithUnlistedRasters(std::string rtf) const {
  const size_t end = rtf.rfind("\\par }");
  if (UnlistedCategoryBands.Empty() || end == std::string::npos) return rtf;
  rtf.insert(end, "\\par " + forms::RtfEscapeText(UnlistedCategoryBands.Text()));
  return rtf;
}

// The two groups of controls share the same area of the form, so one must be hidden whenever the
// other is shown.
void frmCovSourceBasic::ShowKind(bool points) {
  for (forms::Control* control : std::initializer_list<forms::Control*>{
           &lblSelPointTheme, &lbxPointLayers, &lblAll, &lblSelected, &optUseAll, &optUseSelected, &frmSelAll})
    control->SetVisible(points);
  for (forms::Control* control : std::initializer_list<forms::Control*>{&lblRasters, &lblRasterFields, &lbxLayers,
                                                                        &lbxFields, &lblValue, &cbxValue})
    control->SetVisible(!points);
}

// Recomputes Next from the current state of the controls and remembers nothing, so it can be
// called after a change of any of them. It also swaps the visible group to match the chosen
// option.
void frmCovSourceBasic::CheckEnable() {
  Inner("CheckEnable", [this] {
    // This value counts only when neither option is on; each branch below replaces it.
    bool next = lbxLayers.ListIndex() >= 0 && lbxFields.ListIndex() >= 0;
    if (optPointTheme.Value()) {
      ShowKind(true);
      next = lbxPointLayers.ListIndex() >= 0;
    } else if (optRaster.Value()) {
      ShowKind(false);
      // Row 0 of cbxValue is the prompt, so a real category needs an index above 0.
      next = !cbxValue.Text().empty() && cbxValue.ListIndex() > 0 && lbxFields.ListIndex() >= 0 &&
             lbxLayers.ListIndex() >= 0;
    }
    cmdOK.SetEnabled(next);
  });
}

// Refills the field list for the chosen band. The values of the previous band stay in cbxValue,
// but clearing lbxFields leaves no field chosen, which keeps Next off for a raster source until
// lbxFields_Click rebuilds the values.
void frmCovSourceBasic::lbxLayers_Click() {
  Guard("lbxLayers_Click", [this] {
    const int32_t row = lbxLayers.ListIndex();
    lbxFields.Clear();
    CategoryFields.clear();
    if (row >= 0) {
      const auto table = ReturnBandAttributeTable(CategoryBands.at(static_cast<size_t>(row)));
      if (table) {
        const auto fields = ReturnFieldsByType(table->Fields(), kFieldText | kFieldNumeric);
        for (const host::Variant& element : fields->Elements()) {
          // CategoryFields runs parallel to the rows of lbxFields. The rows show aliases, while
          // later lookups in the table use the field's own name.
          CategoryFields.push_back(element.As<host::Field>());
          lbxFields.AddItem(CategoryFields.back()->AliasName());
        }
      }
    }
    CheckEnable();
  });
}

void frmCovSourceBasic::lbxFields_Click() {
  Guard("lbxFields_Click", [this] {
    const int32_t layerRow = lbxLayers.ListIndex();
    const int32_t fieldRow = lbxFields.ListIndex();
    if (layerRow < 0 || fieldRow < 0) return CheckEnable();
    const auto table = ReturnBandAttributeTable(CategoryBands.at(static_cast<size_t>(layerRow)));
    if (!table) RaiseError(host::err::ObjectNotSet, "The band has no attribute table");
    const auto& field = CategoryFields.at(static_cast<size_t>(fieldRow));
    // The list holds only text and numeric fields, so its row is not the field's index in the
    // table: if the table's first field is filtered out, row 0 stands for table field 1. FindField
    // gives the real index.
    const CategoryValueList values = BuildCategoryValueList(table, table->FindField(field->Name()));
    cbxValue.Clear();
    // The prompt takes row 0 and pushes every category down by one; CheckEnable and
    // BuildSampleRecord both count on that shift.
    cbxValue.AddItem(kValuePrompt);
    for (const std::string& row : values.rows) cbxValue.AddItem(row);
    // Only numeric categories need their numbers kept, since a text category is read back from the
    // combo box itself.
    if (!values.text) CategoryValues = values.numbers;
    cbxValue.SetListIndex(0);
    CheckEnable();
  });
}

// Tells a reference that is absent from one that is present but unknown, and answers an empty
// string for a known one, which the caller takes as consent to go on. Both problem texts break off
// after "in order " and are completed by the shared ending.
std::string frmCovSourceBasic::SpatialReferenceProblem(const std::shared_ptr<os::Object>& geodataset,
                                                       const std::string& name) const {
  const auto reference = host::Query<host::Geodataset>(geodataset)->SpatialReference();
  std::string problem;
  if (!reference) {
    problem = "is missing a spatial reference.  This function must know the spatial reference in order ";
  } else if (host::TryQuery<host::UnknownCoordinateSystem>(reference)) {
    problem = "has an unknown spatial reference.  This function must know the spatial reference in order ";
  } else {
    return "";
  }
  return std::string("WARNING:") + kCrLf + std::string(45, '-') + kCrLf +
         "Your source dataset for the mean and covariance sample locations (" + name + ") " + problem +
         "to ensure that the sample locations align correctly with " + alignedWith_ + ". " +
         "Please define the spatial reference of your sample source dataset before running this function.";
}

// Fills the one member of returnArray_ that belongs to the kind, so the caller must have created
// returnArray_ first. The dataset and name are handed back through the reference parameters for
// the check that follows.
void frmCovSourceBasic::BuildSampleRecord(int32_t kind, std::shared_ptr<os::Object>& geodataset, std::string& name) {
  if (kind == kSourcePoints) {
    const auto& layer = PointLayers.at(static_cast<size_t>(lbxPointLayers.ListIndex()));
    auto record = std::make_shared<PointSourceRecord>();
    record->Layer = layer;
    record->UseAllPoints = optUseAll.Value();
    // These are the counts held since the layer was picked; they are not taken again here.
    record->FeatureCount = PointCount;
    record->SelectedCount = SelectedPointCount;
    returnArray_->Points = record;
    geodataset = layer->FeatureClass();
    name = layer->Name();
  } else if (kind == kSourceRasterCategory) {
    const size_t row = static_cast<size_t>(lbxLayers.ListIndex());
    const auto& band = CategoryBands.at(row);
    const auto table = ReturnBandAttributeTable(band);
    if (!table) RaiseError(host::err::ObjectNotSet, "The band has no attribute table");
    const auto& field = CategoryFields.at(static_cast<size_t>(lbxFields.ListIndex()));
    auto record = std::make_shared<RasterRegionRecord>();
    record->Band = band;
    record->BandName = CategoryBandNames.at(row);
    record->FieldIndex = table->FindField(field->Name());
    record->IsTextField = field->Type() == host::field_type::String;
    if (record->IsTextField) {
      record->Value = host::Variant(cbxValue.Text());
    } else {
      // Undoes the shift made by the prompt: combo row 3 is CategoryValues[2]. On the prompt
      // itself the index would wrap to a huge number and at() would throw, but CheckEnable keeps
      // Next disabled there.
      record->Value = host::Variant(CategoryValues.at(static_cast<size_t>(cbxValue.ListIndex() - 1)));
    }
    returnArray_->Region = record;
    geodataset = band;
    name = record->BandName;
  } else {
    // Reached when neither option is on, where cmdOK_Click passes kind 0.
    RaiseError(host::err::InvalidArgument, "No source kind is chosen");
  }
}

bool frmCovSourceBasic::RefuseUnknownReference(const std::shared_ptr<os::Object>& geodataset, const std::string& name) {
  const std::string problem = SpatialReferenceProblem(geodataset, name);
  if (problem.empty()) return false;
  auto box = forms::MakeForm<frmMsgBox>();
  box->theParameters({HostApplication, kLayoutOK, "ERROR: Unknown or Missing Spatial Reference:", problem});
  // The box is modal, so Next waits here until the user has closed it.
  box->Show(forms::vbModal);
  return true;
}

void frmCovSourceBasic::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    // Each Next starts a new record, so nothing from an earlier press, such as a Region left from
    // a raster choice, remains when points are chosen now.
    returnArray_ = std::make_shared<SampleSourceResult>();
    const int32_t kind = optPointTheme.Value() ? kSourcePoints : optRaster.Value() ? kSourceRasterCategory : 0;
    // Stored before the checks, so even a refused source decides which option ArcApplication
    // preselects next time.
    extension.SetInitialSourceOption(kind);
    std::shared_ptr<os::Object> geodataset;
    std::string name;
    returnArray_->SourceKind = kind;
    BuildSampleRecord(kind, geodataset, name);
    if (RefuseUnknownReference(geodataset, name)) {
      // A refusal clears the published result but does not hide the form, so the user can pick
      // another source and press Next again. returnArray_ itself keeps the refused record.
      extension.SetShouldContinue(false);
      extension.SetfrmCovBasicReloadParams(nullptr);
      extension.SetfrmCovSourceReturn(nullptr);
      return;
    }
    extension.SetfrmCovSourceReturn(returnArray_);
    extension.SetShouldContinue(true);
    extension.SetInputStep(2);
    // Hiding comes after the record and the step number are set, so whoever takes over finds them
    // complete. The form is not unloaded, which keeps its lists and choices for a return to this
    // step.
    Hide();
  });
}

void frmCovSourceBasic::cmdCancel_Click() {
  Guard("cmdCancel_Click", [this] {
    Extension().SetShouldContinue(false);
    Extension().SetfrmCovSourceReturn(nullptr);
    returnArray_.reset();
    // Unloading comes last because Form_Unload releases what the step holds, and the calls above
    // still need the extension.
    forms::Unload(*this);
  });
}

}  // namespace quarnel
