// The export dialog through the test driver: what it lists and presets from
// the map and the remembered settings, the feature rows through the picker,
// the folder browse and the Manual button, and OK's refusals in the order its
// checks run, down to the request it stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Units.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/os/Files.h"
#include "platform/os/ShellOpen.h"
#include "shell/clsExtension.h"
#include "tests/tools/export_r/ExportSession.h"
#include "tests/tools/support/FakeUserManual.h"
#include "tools/export_r/frmRadudoruzedaLayerID.h"
#include "tools/export_r/frmRasterExportLayerID.h"

namespace quarnel {
namespace {

using Dialog = frmRasterExportLayerID;

// One polygon of a single closed ring, 120 wide and 90 high, reaching down from the origin. Both
// polygon layers use it and differ in their field and in having a spatial reference.
const std::vector<std::vector<std::vector<std::array<double, 2>>>> kSquareShape = {
    {{{0, 0}, {0, -90}, {120, -90}, {120, 0}, {0, 0}}}};

// Drives the export dialog up to the point where it stores its request; no export is run here.
// SetUp writes the files, OpenAll puts them into the map in a fixed order, and Show runs one
// dialog, during which the script may queue answers for the picker, the message boxes and the
// folder browse. Results are read from the extension: the request, the flag that goes with it and
// the remembered settings.
class frmRasterExportLayerIDTest : public ExportSession {
 protected:
  // Every file the cases draw on; each test opens a map of some of them.
  void SetUp() override {
    // Four columns by three rows, hence the 12 cells of the single-band rasters and the 36 of the
    // three-band one.
    const fixtures::RasterSpec spec{4, 3};
    WriteCategories(dir_ / "cats.tif", spec, std::vector<int32_t>(12, 1), {{1, "A"}});
    fixtures::RasterSpec bare = spec;
    // Code 0 leaves the file without a spatial reference; the "bare" datasets are the unknown ones
    // in the reference checks.
    bare.epsg = 0;
    WriteCategories(dir_ / "bare_cats.tif", bare, std::vector<int32_t>(12, 1), {{1, "A"}});
    fixtures::RasterSpec three = spec;
    three.bands = 3;
    fixtures::WriteIntTiff(dir_ / "multi.tif", three, std::vector<int32_t>(36, 1));
    // Band 2 stays without a table, so multi offers two templates but three rows in the raster
    // list.
    AddTable(dir_ / "multi.tif", {1, 3});
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(12, 5.0f));
    os::CreateFolder(dir_ / "x");
    // Its name equals cats but for the case; the separate folder keeps the two files apart on file
    // systems that ignore case.
    fixtures::WriteFloatTiff(dir_ / "x/CATS.tif", spec, std::vector<float>(12, 5.0f));
    fixtures::WriteFloatTiff(dir_ / "bare.tif", bare, std::vector<float>(12, 5.0f));
    fixtures::RasterSpec geographic = spec;
    // A known reference that differs from the template's, for the cases where being known is
    // enough.
    geographic.epsg = 4326;
    fixtures::WriteFloatTiff(dir_ / "geo.tif", geographic, std::vector<float>(12, 5.0f));
    fixtures::WritePolygonShapefile(dir_ / "soils.shp", kSquareShape, {{"clay", fixtures::FieldSpec::Real}}, {{0.5}});
    fixtures::WritePolygonShapefile(dir_ / "bare_poly.shp", kSquareShape, {{"depth", fixtures::FieldSpec::Real}},
                                    {{2.0}}, 0);
    os::CreateFolder(Out());
  }

  static void AddTable(const std::string& path, const std::vector<int>& bands) {
    // GDAL's drivers are registered by then, through WriteCategories. The tables reach the disk
    // when the dataset closes at the end of this function, before a map opens the file.
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.SetValue(0, 0, 1);
    // GDAL counts bands from 1, so {1, 3} means the first and the last of three.
    for (int band : bands) ds->GetRasterBand(band)->SetDefaultRAT(&rat);
  }

  void OpenAll() {
    // The order matters to the tests: multi is layer 2 of the map, and cats, being first, is the
    // preset template.
    OpenMap({"cats.tif", "bare_cats.tif", "multi.tif", "dem.tif", "x/CATS.tif", "bare.tif", "geo.tif"},
            {"soils.shp", "bare_poly.shp"});
  }
  std::string Out() const { return dir_ / "out"; }

  void Show(const std::function<void(Dialog&, forms::Actions&)>& act) {
    // Returns once the script has closed the dialog. The count after it also covers picker scripts
    // queued by AddRow while the dialog was open.
    ShowDialog<Dialog>("frmRasterExportLayerID", act);
    EXPECT_EQ(driver_->PendingCount(), 0u);
  }

  template <class List>
  static std::vector<std::string> Entries(List& list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.ListCount(); ++i) entries.push_back(list.List(i));
    return entries;
  }
  // Checks the raster list's row of that label ("3] dem" for "dem").
  static void CheckRaster(Dialog& d, forms::Actions& a, const std::string& label) {
    // Row numbers shift with the template, so the row is looked up by its label: dem is "5] dem"
    // under cats and also under multi [Band 3], but other rows move.
    for (int32_t i = 0; i < d.lbxLayers.ListCount(); ++i) {
      const std::string row = d.lbxLayers.List(i);
      // The text after the first "] " is the label: "2] multi [Band 1]" gives "multi [Band 1]".
      // The comparison is exact, so "bare" does not hit "bare_cats", nor "cats" "CATS".
      if (row.substr(row.find("] ") + 2) == label) return a.Check(d.lbxLayers, i, true);
    }
    // Without this a misspelt label would leave the row unchecked and the test would go on with
    // another selection than it states.
    ADD_FAILURE() << "no raster row " << label;
  }
  // Adds a feature row through the picker, or cancels the picker (empty
  // layer name).
  void AddRow(Dialog& d, forms::Actions& a, const std::string& layer, const std::string& field) {
    // Queued before Add is pressed, because that press opens the picker and comes back after it
    // has closed.
    driver_->OnModal("frmRadudoruzedaLayerID", [&](forms::Form& f, forms::Actions& pa) {
      auto& picker = static_cast<frmRadudoruzedaLayerID&>(f);
      // The export dialog folds up while the picker is open; the feature-row test checks that its
      // size returns.
      EXPECT_EQ(d.ScaleHeight(), 0) << "the dialog is down to its caption bar";
      if (layer.empty()) return pa.Press(picker.cmdCancel);
      // Layer before field: picking a layer refills the field list and drops the field chosen
      // before.
      pa.Pick(picker.lbxLayers, layer);
      pa.Pick(picker.lbxFields, field);
      pa.Press(picker.cmdOK);
    });
    a.Press(d.cmdAdd);
  }
  // Valid only after a message box has been shown, as back() needs a list that is not empty.
  const forms::MessageBoxRequest& LastMessage() const { return driver_->MessageBoxes().back(); }
};

TEST_F(frmRasterExportLayerIDTest, OpensFromTheMapAndTheRememberedSettings) {
  OpenAll();
  extension_->SetRasterExportClip(true);
  extension_->SetRasterExportFormat(5);  // anything but 0 is the comma-delimited form
  extension_->SetRasterExportAddCombined(true);
  // This folder is not created, which forces the fallback to the temporary folder.
  extension_->SetFolder_Export_Location(dir_ / "gone");
  extension_->SetShouldContinue(true);
  // A stale request and flag, which the dialog must have cleared by the time the script starts.
  extension_->SetfrmRasterExportLayerIDReturn(std::make_shared<ExportRequest>());
  Show([&](Dialog& d, forms::Actions& a) {
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
    EXPECT_EQ(d.Caption(), " Select Raster and Feature Layers to Export:");
    EXPECT_EQ(d.txtMessage.Text().substr(0, 40), "This tool will export multiple raster an");
    EXPECT_NE(d.txtMessage.Text().find(std::string("raster.") + kCrLf + " " + kCrLf + "All exported"),
              std::string::npos);
    // One entry for each band that has an attribute table. Bands of a multi-band raster are named
    // with their number, and band 2 is absent because AddTable skipped it.
    EXPECT_EQ(Entries(d.cbxTemplate),
              (std::vector<std::string>{"cats", "bare_cats", "multi [Band 1]", "multi [Band 3]"}));
    EXPECT_EQ(d.cbxTemplate.ListIndex(), 0);
    // Neither the template nor CATS, whose label differs only in case.
    EXPECT_EQ(Entries(d.lbxLayers), (std::vector<std::string>{"1] bare_cats", "2] multi [Band 1]", "3] multi [Band 2]",
                                                              "4] multi [Band 3]", "5] dem", "6] bare", "7] geo"}));
    EXPECT_EQ(Entries(d.cbxClipLayer), (std::vector<std::string>{"1] soils", "2] bare_poly"}));
    EXPECT_EQ(d.chkClipData.Value(), 1);
    EXPECT_TRUE(d.chkClipData.Enabled());
    EXPECT_TRUE(d.cbxClipLayer.Enabled());
    // The box's colour follows its state: window colour when usable, button face when not, as
    // checked again below.
    EXPECT_EQ(d.cbxClipLayer.BackColor(), forms::vbWindowBackground);
    EXPECT_EQ(d.chkAddCombined.Value(), 1);
    EXPECT_EQ(Entries(d.cbxFormat), (std::vector<std::string>{"dBASE (*.dbf)", "Comma-Delimited (*.csv)"}));
    EXPECT_EQ(d.cbxFormat.Text(), "Comma-Delimited (*.csv)");
    // The remembered folder is gone: the temporary folder, with a separator.
    const std::string temp = GetFullFileString(TempPathLocation());
    // The separator is added when the path lacks one, not doubled when it is there.
    EXPECT_EQ(d.txtOutput.Text(), temp.back() == '/' ? temp : temp + "/");
    EXPECT_FALSE(d.cmdOK.Enabled());
    EXPECT_FALSE(d.cmdDelete.Enabled());
    EXPECT_FALSE(d.cmdClearAll.Enabled());

    // OK needs a checked raster and a folder text together. The text is merely tested for being
    // empty at this stage; whether the folder exists is checked when OK is pressed.
    CheckRaster(d, a, "dem");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.SetText(d.txtOutput, "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.SetText(d.txtOutput, Out());
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Pick(d.cbxTemplate, "multi [Band 3]");  // another template: the list anew, nothing checked
    // With another template both cats and CATS are listed, since neither label equals "multi [Band
    // 3]" now. The other two bands of multi stay, because the template is a band and not a whole
    // raster.
    EXPECT_EQ(Entries(d.lbxLayers),
              (std::vector<std::string>{"1] cats", "2] bare_cats", "3] multi [Band 1]", "4] multi [Band 2]", "5] dem",
                                        "6] CATS", "7] bare", "8] geo"}));
    EXPECT_EQ(d.lbxLayers.SelCount(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Check(d.chkClipData, false);
    EXPECT_FALSE(d.cbxClipLayer.Enabled());
    EXPECT_EQ(d.cbxClipLayer.BackColor(), forms::vbButtonFace);
    a.Close(d);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
  EXPECT_TRUE(extension_->RasterExportClip());  // nothing is remembered without OK

  // The layer chosen in the table of contents: its last band with a table.
  extension_->SetRasterExportFormat(0);
  extension_->SetFolder_Export_Location(Out());
  // Layer 2 is multi, with tables on bands 1 and 3; the preset must be band 3.
  context_.Document->SetSelectedItem(context_.Document->FocusMap()->Layer(2));
  Show([&](Dialog& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxTemplate.Text(), "multi [Band 3]");
    EXPECT_EQ(d.cbxFormat.Text(), "dBASE (*.dbf)");
    EXPECT_EQ(d.txtOutput.Text(), Out() + "/");
    // The caret stands behind the last character: the length of the folder plus one for the added
    // separator.
    EXPECT_EQ(d.txtOutput.SelStart(), static_cast<int32_t>(Out().size() + 1));
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRasterExportLayerIDTest, WithoutPolygonLayersOrTemplatesNothingCanBeChosen) {
  OpenAll();
  // Each case leaves fewer layers in the map.
  struct Case {
    const char* what;
    // Names of the layers left in the map. The second list is part of the first, as deleted layers
    // do not come back between the cases.
    std::vector<std::string> kept;
    std::vector<std::string> templates;
    // The template is not counted: cats, dem and bare leave 2 rows. Without a template the list is
    // empty even though dem and bare are in the map.
    int rasterRows;
  } cases[] = {
      {"no polygon layer", {"cats", "dem", "bare"}, {"cats"}, 2},
      {"no raster with a table", {"dem", "bare"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto map = context_.Document->FocusMap();
    // Names are compared exactly, so the first case removes CATS while keeping cats.
    for (const auto& layer : map->Layers(false))
      if (std::find(c.kept.begin(), c.kept.end(), layer->Name()) == c.kept.end()) map->DeleteLayer(layer);
    // The remembered setting asks for clipping, so the cleared box below comes from the lack of a
    // polygon layer.
    extension_->SetRasterExportClip(true);
    Show([&](Dialog& d, forms::Actions& a) {
      EXPECT_EQ(Entries(d.cbxTemplate), c.templates);
      EXPECT_EQ(d.lbxLayers.ListCount(), c.rasterRows);
      // The notice is an entry of the list itself; a count above zero does not mean that there is
      // a layer to clip with.
      EXPECT_EQ(Entries(d.cbxClipLayer), (std::vector<std::string>{"<-- No Polygon Layers -->"}));
      EXPECT_EQ(d.chkClipData.Value(), 0);
      EXPECT_FALSE(d.chkClipData.Enabled());
      EXPECT_FALSE(d.cbxClipLayer.Enabled());
      EXPECT_EQ(d.cbxClipLayer.BackColor(), forms::vbButtonFace);
      // The second case has no row to check, and OK has to stay off there.
      if (c.rasterRows) a.Check(d.lbxLayers, 0, true);
      EXPECT_EQ(d.cmdOK.Enabled(), c.rasterRows > 0);
      a.Close(d);
    });
  }
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRasterExportLayerIDTest, FeatureRowsComeFromThePickerAndGoByRemoveAndClearAll) {
  OpenAll();
  auto soils = FeatureLayerNamed("soils");
  auto fields = soils->FeatureClass()->Fields();
  // Rows are labelled with the field's alias, and the picker is asked for the field by that alias
  // too.
  fields->Field(fields->FindField("clay"))->SetAliasName("Clay Content");
  Show([&](Dialog& d, forms::Actions& a) {
    // Taken before the picker first opens, to compare with the size after it closes.
    const int32_t width = d.Width();
    const int32_t height = d.Height();
    CheckRaster(d, a, "dem");
    // Makes row 0 the current row while dem's row keeps the check, so the later checks can tell
    // the two states apart.
    a.Pick(d.lbxLayers, 0);
    AddRow(d, a, "", "");  // the picker cancelled: no row, the size back
    EXPECT_EQ(d.lbxFeatureClasses.ListCount(), 0);
    EXPECT_EQ(d.Width(), width);
    EXPECT_EQ(d.Height(), height);
    EXPECT_FALSE(extension_->ShouldContinue());

    AddRow(d, a, "soils", "Clay Content");
    AddRow(d, a, "bare_poly", "depth");
    AddRow(d, a, "soils", "Clay Content");  // the same pair again is a row of its own
    // Rows are numbered from 1 in the order they were added, in the form "number] layer, [field]".
    EXPECT_EQ(
        Entries(d.lbxFeatureClasses),
        (std::vector<std::string>{"1] soils, [Clay Content]", "2] bare_poly, [depth]", "3] soils, [Clay Content]"}));
    EXPECT_EQ(d.Height(), height);
    // The picker's answer was taken: it cannot pass for the dialog's own.
    EXPECT_FALSE(extension_->ShouldContinue());
    // The picker and the export dialog signal through the same flag. Were it left set, closing the
    // export dialog afterwards would look like an OK.
    EXPECT_FALSE(extension_->frmRadudoruzedaLayerIDReturn());
    // No row is selected after a rebuild; the raster list loses its current
    // row, not its check.
    EXPECT_EQ(d.lbxFeatureClasses.ListIndex(), -1);
    EXPECT_EQ(d.lbxLayers.ListIndex(), -1);
    EXPECT_EQ(d.lbxLayers.SelCount(), 1);
    EXPECT_FALSE(d.cmdDelete.Enabled());
    EXPECT_TRUE(d.cmdClearAll.Enabled());

    a.Pick(d.lbxFeatureClasses, 0);
    EXPECT_TRUE(d.cmdDelete.Enabled());
    a.Press(d.cmdDelete);
    // The remaining rows are numbered anew: bare_poly goes from 2 to 1 and the second soils from 3
    // to 2.
    EXPECT_EQ(Entries(d.lbxFeatureClasses),
              (std::vector<std::string>{"1] bare_poly, [depth]", "2] soils, [Clay Content]"}));

    // Feature rows count for OK only while one is selected.
    a.Check(d.lbxLayers, 4, false);
    // Two rows are listed, but the rebuild after Remove left none of them selected.
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Pick(d.lbxFeatureClasses, 1);
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Press(d.cmdClearAll);
    EXPECT_EQ(d.lbxFeatureClasses.ListCount(), 0);
    EXPECT_FALSE(d.cmdClearAll.Enabled());
    // With the rows the selection is gone as well, and no raster is checked, so OK goes off again.
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRasterExportLayerIDTest, TheFolderBrowseAndTheManual) {
  OpenAll();
  // Set up before the dialog opens, so that the press of Manual is recorded here.
  FakeUserManual manual;
  Show([&](Dialog& d, forms::Actions& a) {
    a.Press(d.cmdManual);
    // A missing folder starts the browse in the document's folder.
    a.SetText(d.txtOutput, dir_ / "missing");
    // Gives the box the colour of a refused folder by hand: a cancelled browse must keep it, an
    // accepted one must reset it.
    d.txtOutput.SetBackColor(forms::vbYellow);
    // An empty answer stands for a cancelled browse; it is queued before the button is pressed
    // because the browse runs inside that press.
    driver_->ExpectBrowse(forms::BrowseAnswer{});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(driver_->BrowseRequests().back().startingLocation, dir_.path() + "/");
    EXPECT_EQ(driver_->BrowseRequests().back().title, "Please select (don't open!) folder to save output tables:");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "missing");  // a cancelled browse changes nothing
    EXPECT_EQ(d.txtOutput.BackColor(), forms::vbYellow);
    // An existing folder is the start; the choice ends with a separator.
    a.SetText(d.txtOutput, Out());
    // An accepted browse that answers with a path lacking the final separator, which the dialog
    // adds.
    driver_->ExpectBrowse({true, {dir_ / "x"}, "", "", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(driver_->BrowseRequests().back().startingLocation, Out() + "/");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "x/");
    EXPECT_EQ(d.txtOutput.BackColor(), forms::vbWindowBackground);
    a.Close(d);
  });
  EXPECT_EQ(manual.opened, std::vector<std::string>{manual.Path()});
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRasterExportLayerIDTest, OkRefusesInOrderThenStoresTheRequestAndTheSettings) {
  OpenAll();
  // A path that exists but is no folder, for the second round of the folder check.
  std::ofstream(dir_ / "note.txt") << "x";
  const std::string utm = "NAD83 / UTM zone 12N";
  Show([&](Dialog& d, forms::Actions& a) {
    // From here on the selection also has a reference problem, a template without one beside dem
    // and soils with one. That the folder message still comes first shows the order of the checks.
    a.Pick(d.cbxTemplate, "bare_cats");
    CheckRaster(d, a, "dem");
    AddRow(d, a, "bare_poly", "depth");
    a.Check(d.chkClipData, true);
    a.Pick(d.cbxClipLayer, "1] soils");

    // The folder comes first: a missing one, then a file.
    for (const std::string& folder : {dir_ / "missing", dir_ / "note.txt"}) {
      SCOPED_TRACE(folder);
      // The separator is set here but missing from the prompt, which names the folder without it.
      a.SetText(d.txtOutput, folder + "/");
      driver_->ExpectMessageBox(forms::vbOK, "Failed to Open Workspace:");
      a.Press(d.cmdOK);
      EXPECT_EQ(LastMessage().prompt, "Unable to open workspace folder:\r\n" + folder + " is not a valid folder...");
      EXPECT_EQ(LastMessage().buttons, forms::vbOKOnly);
      // After the refusal the focus is in the folder box and the box is yellow, and the dialog
      // stays open for the next try.
      EXPECT_EQ(d.ActiveControl(), &d.txtOutput);
      EXPECT_EQ(d.txtOutput.BackColor(), forms::vbYellow);
    }
    // With the folder accepted, the same press of OK gets as far as the reference check.
    a.SetText(d.txtOutput, Out() + "/");

    // A template without a known reference and datasets with one.
    driver_->ExpectMessageBox(forms::vbOK, "Problem - Unable to Continue:");
    a.Press(d.cmdOK);
    // The clip layer counts as a selected dataset, so soils is listed after dem. The feature row
    // bare_poly is not, having no reference to report.
    EXPECT_EQ(LastMessage().prompt,
              "Problem with Template Raster 'bare_cats':\r\n  --> Unknown Spatial Reference...\r\n\r\n"
              "This function requires that either the Template Raster have a spatial reference,\r\n"
              "or that all selected datasets have no spatial reference.\r\n\r\n"
              "The following selected datasets have known spatial references:\r\n  --> dem   [" +
                  utm + "]\r\n  --> soils   [" + utm + "]\r\n");

    // A template with one and datasets without: the question, No and Yes.
    a.Pick(d.cbxTemplate, "cats");
    CheckRaster(d, a, "bare");
    CheckRaster(d, a, "geo");  // known, though another: not asked about
    // Changed before the first answer, so that the checks after No can show that a declined OK
    // does not store the settings.
    a.Pick(d.cbxFormat, "Comma-Delimited (*.csv)");
    a.Check(d.chkAddCombined, true);
    driver_->ExpectMessageBox(forms::vbNo, "Potential Problem:");
    a.Press(d.cmdOK);
    EXPECT_EQ(LastMessage().prompt,
              "Potential Problem:  Please click 'YES' to continue or 'NO' to return to dialog...\r\n\r\n"
              "Your template raster has the following spatial reference:\r\n  --> " +
                  utm +
                  "\r\n\r\nThe following selected datasets do not have known spatial references:\r\n"
                  "  --> bare\r\n  --> bare_poly\r\n\r\n"
                  "Should this function assume the datasets above have the same spatial reference as the "
                  "template?");
    // The earlier refusals offer nothing but OK; this is a real choice, and No returns to the
    // dialog with its entries kept.
    EXPECT_EQ(LastMessage().buttons, forms::vbYesNo);
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmRasterExportLayerIDReturn());
    // The dialog already shows the comma-delimited format, but the remembered one is still 0.
    EXPECT_EQ(extension_->RasterExportFormat(), 0);
    EXPECT_TRUE(d.Visible());
    // The same question comes again, since No leaves no trace; Yes lets OK go on to store the
    // request and close.
    driver_->ExpectMessageBox(forms::vbYes, "Potential Problem:");
    a.Press(d.cmdOK);
  });
  ASSERT_TRUE(extension_->ShouldContinue());
  auto request = extension_->frmRasterExportLayerIDReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->TemplateLabel, "cats");
  // The request holds the band object of the map's own layer; a single-band raster has it at
  // position 0.
  EXPECT_EQ(request->TemplateBand, RasterLayerNamed("cats")->Raster()->Item(0));
  ASSERT_EQ(request->Rasters.size(), 2u);
  EXPECT_EQ(request->Rasters[0].Label, "bare");
  EXPECT_EQ(request->Rasters[1].Label, "geo");
  EXPECT_EQ(request->Rasters[1].Band, RasterLayerNamed("geo")->Raster()->Item(0));
  ASSERT_EQ(request->FeatureRows.size(), 1u);  // not selected, yet exported
  EXPECT_EQ(request->FeatureRows[0].Layer, FeatureLayerNamed("bare_poly"));
  EXPECT_EQ(request->FeatureRows[0].Field->Name(), "depth");
  EXPECT_TRUE(request->Clip);
  EXPECT_EQ(request->ClipLayer, FeatureLayerNamed("soils"));
  EXPECT_EQ(request->Format, "Comma-Delimited (*.csv)");
  ASSERT_TRUE(request->Workspace);
  // The format decides the kind of workspace: text files here, the shapefile kind for dBASE in the
  // next test.
  EXPECT_EQ(request->Workspace->Kind(), host::WorkspaceKind::TextFile);
  // The path is kept without the separator that the folder box showed, and the remembered folder
  // below likewise.
  EXPECT_EQ(request->Workspace->PathName(), Out());
  // geo has a reference of its own, so not all of the chosen datasets are unknown.
  EXPECT_FALSE(request->NoneKnown);
  EXPECT_TRUE(request->AddCombined);
  // The settings are remembered at the accepted OK; 1 is the position of the comma-delimited entry
  // in the format list.
  EXPECT_EQ(extension_->RasterExportFormat(), 1);
  EXPECT_TRUE(extension_->RasterExportClip());
  EXPECT_TRUE(extension_->RasterExportAddCombined());
  EXPECT_EQ(extension_->Folder_Export_Location(), Out());
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRasterExportLayerIDTest, SpatialReferencesAskOnlyWhenTheTemplateHasOne) {
  OpenAll();
  struct Case {
    const char* what;
    const char* templateLabel;
    // Labels to check in the raster list; it is empty where a feature row has to carry OK alone.
    std::vector<std::string> rasters;
    std::vector<std::string> rows;  // feature layers, on their first numeric field
    bool clipToBarePolygons;        // the box unchecked otherwise, the layer chosen
    const char* question;           // answered Yes; "" for none
    // Speaks of the selected datasets and not of the template: cats has a reference, yet with
    // bare_poly alone the flag is set. With dem selected it is off, even when the clip layer is
    // unknown.
    bool noneKnown;
  } cases[] = {
      {"nothing known anywhere", "bare_cats", {"bare"}, {"bare_poly"}, false, "", true},
      {"all known, another reference", "cats", {"geo"}, {"soils"}, false, "", false},
      {"only an unknown feature row", "cats", {}, {"bare_poly"}, false, "Potential Problem:", true},
      {"an unchecked clip box", "cats", {"dem"}, {}, false, "", false},
      {"an unknown clip layer", "cats", {"dem"}, {}, true, "Potential Problem:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The driver keeps the boxes of earlier cases, so each case is judged by the growth of the
    // list.
    const size_t boxes = driver_->MessageBoxes().size();
    Show([&](Dialog& d, forms::Actions& a) {
      a.Pick(d.cbxTemplate, c.templateLabel);
      for (const auto& label : c.rasters) CheckRaster(d, a, label);
      for (const auto& layer : c.rows) {
        AddRow(d, a, layer, layer == "soils" ? "clay" : "depth");
        // A feature row counts for OK only while selected, and the third case has no checked
        // raster to enable the button.
        a.Pick(d.lbxFeatureClasses, 0);
      }
      // The clip list is disabled while its box is off. The box is therefore switched on to choose
      // a layer and then put into the state the case wants.
      a.Check(d.chkClipData, true);
      a.Pick(d.cbxClipLayer, "2] bare_poly");
      a.Check(d.chkClipData, c.clipToBarePolygons);
      a.SetText(d.txtOutput, Out());
      // Looks at the first character of the question, which ends the string at once when none is
      // expected. An unexpected box would show in the count below.
      if (*c.question) driver_->ExpectMessageBox(forms::vbYes, c.question);
      a.Press(d.cmdOK);
    });
    EXPECT_EQ(driver_->MessageBoxes().size(), boxes + (*c.question ? 1 : 0));
    auto request = extension_->frmRasterExportLayerIDReturn();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->NoneKnown, c.noneKnown);
    EXPECT_EQ(request->Clip, c.clipToBarePolygons);
    // In the unchecked cases a layer was chosen all the same; the request must leave it out and
    // not pass it on beside a cleared flag.
    EXPECT_EQ(request->ClipLayer != nullptr, c.clipToBarePolygons);
    // The format was left at its preset, dBASE, whose tables go to this kind of workspace.
    EXPECT_EQ(request->Workspace->Kind(), host::WorkspaceKind::Shapefile);
  }
  EXPECT_TRUE(ErrorReports().empty());
}

}  // namespace
}  // namespace quarnel
