// The density dialog through the test driver: its lists, its defaults, and
// each refusal of OK in the order the checks run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/MessageBox.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "shell/clsExtension.h"
#include "tests/tools/raster_tools/RasterToolDialogSession.h"
#include "tools/raster_tools/frmDensityRaster.h"

namespace quarnel {
namespace {

// Scripts the density dialog from inside a callback and checks both its controls while it is up
// and what it leaves in extension_ after it closes. Show opens the form and hands the callback the
// form and an Actions object, which picks, types and presses the way a user would. A message box
// or browse answer has to be queued on driver_ before the press that brings it up. What the dialog
// remembers or returns travels through extension_, so values set there before Show act as presets,
// and the request is read back from it after Show returns.
class frmDensityRasterTest : public RasterToolDialogSession {
 protected:
  void Show(const std::function<void(frmDensityRaster&, forms::Actions&)>& act) {
    ShowDialog<frmDensityRaster>("frmDensityRaster", act);
  }
};

TEST_F(frmDensityRasterTest, ListsBandsWithTablesTheirFieldsAndTheCategories) {
  // Both flags are set to true so that the checks below mean something: ShouldContinue has to be
  // cleared by the opening itself, and the null box has to stay unchecked in spite of the stored
  // option.
  extension_->SetShouldContinue(true);
  extension_->SetExcludeIfAnyNull(true);
  extension_->SetOutputFormat(9);                       // outside the list
  // With "Density" occupied by a grid folder, the default output name has to move on to
  // "Density_2".
  std::filesystem::create_directory(dir_ / "Density");  // a grid of that name is taken
  std::ofstream(dir_ / "Density/hdr.adf") << "x";
  std::ofstream(dir_ / "Density/w001001.adf") << "x";
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    EXPECT_FALSE(extension_->ShouldContinue());
    // The number before "]" counts list entries, not bands: "multi" is missing its Band #2 here,
    // so its Band #3 is entry 3.
    EXPECT_EQ(Entries(d.lbxLayers),
              (std::vector<std::string>{"1]  classes", "2]  multi   [Band #1]", "3]  multi   [Band #3]"}));
    EXPECT_EQ(d.lbxLayers.ListIndex(), -1);
    EXPECT_EQ(d.txtCells.Text(), "5");
    EXPECT_EQ(d.chkNull.Value(), 0);  // never preset
    // The stored format 9 is not an entry of the list, so the dialog falls back to "ESRI GRID"
    // instead of showing nothing.
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "Density_2");
    EXPECT_FALSE(d.cmdOK.Enabled());

    a.Pick(d.lbxLayers, 0);
    EXPECT_EQ(Entries(d.lbxFields), (std::vector<std::string>{"Value", "Cover", "Weight"}));
    a.Pick(d.lbxFields, "Cover");
    // "forest" and "FOREST" fall in with "Forest", met first; capitals sort first.
    EXPECT_EQ(Entries(d.cbxValue), (std::vector<std::string>{"Select Category Value from List Below:", "Forest", "Ice",
                                                             "Meadow", "Rock", "Sand", "Water"}));
    // Entry 0 is the prompt line, which does not count as a category: OK stays disabled until a
    // real value is picked.
    EXPECT_EQ(d.cbxValue.ListIndex(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Pick(d.cbxValue, "Rock");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Pick(d.lbxFields, "Weight");
    // Eight distinct values plus the prompt make the nine entries that are counted again after the
    // band changes.
    EXPECT_EQ(Entries(d.cbxValue), (std::vector<std::string>{"Select Category Value from List Below:", "0", "0.5", "1",
                                                             "1.5", "2", "2.5", "3", "3.5"}));
    a.Pick(d.cbxValue, "2.5");
    a.Pick(d.lbxLayers, 2);  // another band: its fields, the old values stay, OK waits for a field
    EXPECT_EQ(Entries(d.lbxFields), (std::vector<std::string>{"Value"}));
    EXPECT_EQ(d.cbxValue.ListCount(), 9);
    EXPECT_FALSE(d.cmdOK.Enabled());
    // The box holds "5" with the caret in front of it; "x" and "-" are dropped and "4" goes in
    // before the 5, giving "45".
    a.Type(d.txtCells, "x-4");  // only digits get in, at the caret
    EXPECT_EQ(d.txtCells.Text(), "45");
    a.Close(d);
  });
  // Closing the window counts as a cancel: no go-ahead and no request, although a band and a value
  // had been picked.
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmDensityReturn());
}

TEST_F(frmDensityRasterTest, OkRefusesInOrderThenStoresTheRequest) {
  // A real file geodatabase is needed for the format check further down, which is reached only
  // when the workspace itself is accepted.
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "out", nullptr, 0);
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteFloatTiff(dir_ / "taken.tif", spec, std::vector<float>(4, 1.0f));
  // A stored radius replaces the 5 shown in the test above. It also serves as a marker: as long as
  // it reads 7, no refused OK has stored anything.
  extension_->SetDensNbrhoodSize(7);
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.txtCells.Text(), "7");
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, "Cover");
    a.Pick(d.cbxValue, "Forest");
    a.Pick(d.cbxFormat, "TIFF File");

    a.SetText(d.txtOutput, dir_ / "missing/density");
    // The box is queued before the press because the press raises it at once, and the script could
    // not answer it afterwards.
    driver_->ExpectMessageBox(forms::vbOK, "Failed to Create Raster:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "Unable to create Raster:\r\n" + dir_ / "missing" + " is not a valid workspace...");
    EXPECT_TRUE(FocusWentTo("frmDensityRaster.txtOutput"));

    // One path is refused for two reasons, depending on the host version: under 9.1 the
    // geodatabase is not accepted as a workspace at all, while under 10.0 it is, and the clash
    // with "TIFF File" is found next.
    SetHostVersion("9.1");
    a.SetText(d.txtOutput, dir_ / "out.gdb/density");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Workspace Specified:");
    a.Press(d.cmdOK);
    SetHostVersion("10.0");
    driver_->ExpectMessageBox(forms::vbOK, "Incorrect Workspace Specified:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "Problem:\r\n\r\nYou have selected to save your Density raster as a TIFF File, \r\nbut you have "
              "specified a File Geodatabase workspace to save the raster.\r\n\r\nFile geodatabases can only store "
              "File Geodatabase rasters.  Either change \r\nyour format to 'File Geodatabase Raster', or select a "
              "different workspace.");

    // The typed name has no extension, but taken.tif is what would be written.
    a.SetText(d.txtOutput, dir_ / "taken");
    // "No" has to leave both the file and the dialog as they are, so that the same press can be
    // repeated with "Yes".
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "taken.tif"));
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    // This press only deletes the file and shows the notice. The dialog stays open, and a further
    // OK is needed to store the request.
    a.Press(d.cmdOK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "taken.tif"));
    EXPECT_EQ(extension_->DensNbrhoodSize(), 7);  // nothing written while the dialog stays

    // Also a text set or pasted past the key filter: no number, or beyond a Long.
    for (const char* radius : {"", "0", "abc", "1e10"}) {
      // The output path is acceptable by now, which lets each press get as far as the radius
      // check. "0" is below the minimum of 1, and "1e10" is 10,000,000,000, beyond the
      // 2,147,483,647 a Long can hold.
      a.SetText(d.txtCells, radius);
      driver_->ExpectMessageBox(forms::vbOK, "Invalid Neighborhood Size:");
      a.Press(d.cmdOK);
      EXPECT_EQ(driver_->MessageBoxes().back().prompt,
                "Invalid Neighborhood Radius Value:\r\nNeighborhood radius must be >= 1 raster cell...");
      EXPECT_TRUE(FocusWentTo("frmDensityRaster.txtCells"));
    }
    EXPECT_FALSE(extension_->ShouldContinue());
    a.SetText(d.txtCells, "4");
    a.Check(d.chkNull, true);
    // No box is queued for this press: with taken.tif deleted and a radius of 4, every check
    // passes and the dialog closes.
    a.Press(d.cmdOK);
  });
  // A box that was queued but never shown would still be counted here, so zero proves that each
  // expected refusal took place.
  EXPECT_EQ(driver_->PendingCount(), 0u);
  ASSERT_TRUE(extension_->ShouldContinue());
  auto request = extension_->frmDensityReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->LayerText, "classes");
  EXPECT_EQ(request->FieldName, "Cover");
  EXPECT_EQ(request->CategoryText, "Forest");
  // Every row of the category, its case variants included, in table order.
  EXPECT_EQ(request->TargetValues, (std::vector<double>{0, 1, 5}));
  EXPECT_EQ(request->FormatKey, "TIFF");
  EXPECT_EQ(request->FormatName, "TIFF File");
  // The name is kept without its extension, which travels separately as FileExtension: "taken" and
  // ".tif" together name the file that the existence check looked for.
  EXPECT_EQ(request->OutputName, "taken");
  EXPECT_FALSE(request->IsGeodatabase);
  EXPECT_EQ(request->OutputWorkspace->PathName(), dir_.path());
  EXPECT_EQ(request->FileExtension, ".tif");
  EXPECT_EQ(request->Radius, 4);
  EXPECT_TRUE(request->ExcludeIfAnyNull);
  // Only the accepted OK replaces the stored 7. The options, format and folder are remembered
  // along with it.
  EXPECT_EQ(extension_->DensNbrhoodSize(), 4);
  EXPECT_TRUE(extension_->ExcludeIfAnyNull());
  EXPECT_EQ(extension_->OutputFormat(), 2);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
}

TEST_F(frmDensityRasterTest, TheValueFieldItselfAndATableGoneByOk) {
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, "Value");
    a.Pick(d.cbxValue, "6");
    a.SetText(d.txtOutput, dir_ / "dens");
    // The band's table disappears while the dialog is open.
    std::shared_ptr<host::RasterBand> band;
    // The band is looked up through the map so that the change below reaches the dataset behind
    // the open dialog, not a second copy opened from disk.
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == "classes") band = host::Query<host::RasterLayer>(layer)->Raster()->Item(0);
    ASSERT_TRUE(band);
    auto* gdal = static_cast<GDALDataset*>(band->RasterDataset()->GdalHandle());
    // The table returned by GetDefaultRAT belongs to the band and is lost when another one is set,
    // so a clone has to be taken first to restore it later.
    std::unique_ptr<GDALRasterAttributeTable> saved(gdal->GetRasterBand(1)->GetDefaultRAT()->Clone());
    GDALDefaultRasterAttributeTable empty;
    // A table without rows or columns stands for a missing one.
    gdal->GetRasterBand(1)->SetDefaultRAT(&empty);
    // The value was picked while the table still existed, so this refusal shows that OK reads the
    // table again instead of relying on what the lists hold.
    driver_->ExpectMessageBox(forms::vbOK, "Missing Raster Attribute Table:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "Unable to open attribute table for 'classes!\r\nPlease select a raster with an attribute table...");
    // Once the table is back, the same selections go through without being picked again.
    gdal->GetRasterBand(1)->SetDefaultRAT(saved.get());
    a.Press(d.cmdOK);
  });
  auto request = extension_->frmDensityReturn();
  ASSERT_TRUE(request);
  // With "Value" as the field, the picked entry is itself the cell value: "6" gives the single
  // target 6.
  EXPECT_EQ(request->TargetValues, (std::vector<double>{6}));
  EXPECT_EQ(request->FormatKey, "GRID");
  EXPECT_EQ(request->FileExtension, "");
}

// Browse starts in the output folder while it is there, filters raster
// datasets only before version 10, cuts the typed name at its last "." and
// selects "ESRI GRID" for a geodatabase; a cancel changes nothing.
TEST_F(frmDensityRasterTest, BrowseStartsInTheOutputFolderAndSetsThePath) {
  std::filesystem::create_directories(dir_ / "out.gdb");
  SetHostVersion("9.3");
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    // "dens.v2.tif" loses only ".tif"; the earlier "." belongs to the name and stays.
    driver_->ExpectBrowse({true, {}, dir_ / "out.gdb", "dens.v2.tif", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "out.gdb/dens.v2");
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    // Removing the folder leaves the path in the text box pointing nowhere, so the next browse has
    // to open without a starting location.
    std::filesystem::remove_all(dir_ / "out.gdb");
    // An empty answer stands for a cancelled browse.
    driver_->ExpectBrowse({});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "out.gdb/dens.v2");
    a.Press(d.cmdCancel);
  });
  const auto& browses = driver_->BrowseRequests();
  ASSERT_EQ(browses.size(), 2u);
  EXPECT_EQ(browses[0].title, "Specify Output Density Raster Dataset");
  EXPECT_EQ(browses[0].kind, forms::BrowseKind::Save);
  EXPECT_EQ(browses[0].startingLocation, dir_.path());
  EXPECT_EQ(browses[0].filters, (std::vector<std::string>{"RasterDatasetBrowseFilter"}));
  EXPECT_EQ(browses[1].startingLocation, "");

  // The dialog is opened a second time under a version from 10 on, where the same button has to
  // pass no filter.
  SetHostVersion("10.1");
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    driver_->ExpectBrowse({});
    a.Press(d.cmdGetWorkspace);
    a.Press(d.cmdCancel);
  });
  EXPECT_TRUE(driver_->BrowseRequests().back().filters.empty());
}

TEST_F(frmDensityRasterTest, CancelLeavesNoRequest) {
  // A request left over from an earlier run is planted here. Without it, the null check at the end
  // would pass even if Cancel cleared nothing.
  extension_->SetfrmDensityReturn(std::make_shared<DensityRequest>());
  Show([&](frmDensityRaster& d, forms::Actions& a) {
    a.Pick(d.lbxLayers, 0);
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmDensityReturn());
}

}  // namespace
}  // namespace quarnel
