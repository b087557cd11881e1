// The diversity and invert dialogs through the test driver: their layer
// lists and presets, and each refusal of OK in the order the checks run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/forms/MessageBox.h"
#include "platform/forms/Units.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterBand.h"
#include "shell/clsExtension.h"
#include "tests/tools/raster_tools/RasterToolDialogSession.h"
#include "tools/raster_tools/frmInvertRaster.h"
#include "tools/raster_tools/frmLayerID.h"

namespace quarnel {
namespace {

// Runs the diversity and invert dialogs against the same set of layers and compares what they
// show, refuse and store. A test first arranges the selected layer, the remembered options in
// extension_ and files on disk, since the presets are read on opening. It then scripts the form
// inside ShowDialog, queueing each message box on driver_ before the press that raises it, and
// finally reads the request back from extension_. Options stored by one opening carry over to the
// next within a test, which the last test uses by opening the invert dialog twice.
class RasterToolLayerDialogs : public RasterToolDialogSession {
 protected:
  // Has to run before ShowDialog, because the dialog takes its preset layer from the selected item
  // as it opens. A name that matches no layer leaves the selection unchanged without an error.
  void SelectLayer(const std::string& name) {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) context_.Document->SetSelectedItem(layer);
  }
  // Only the existence of the file matters to the dialogs, so four cells of 1 are enough.
  void WriteTaken(const std::string& file) {
    fixtures::RasterSpec spec;
    spec.width = spec.height = 2;
    fixtures::WriteFloatTiff(dir_ / file, spec, std::vector<float>(4, 1.0f));
  }
};

TEST_F(RasterToolLayerDialogs, DiversityDialogListsEveryBandAndPresetsTheRememberedOptions) {
  SelectLayer("multi");
  // Unlike the density dialog, this one does preset the null box from the stored option, so it is
  // set to true to tell the two apart.
  extension_->SetExcludeIfAnyNull(true);
  extension_->SetShouldContinue(true);
  ShowDialog<frmLayerID>("frmLayerID", [&](frmLayerID& d, forms::Actions& a) {
    EXPECT_FALSE(extension_->ShouldContinue());
    const auto entries = Entries(d.lbxLayers);
    // The count together with the five lookups pins the list down exactly without fixing its
    // order. Bands the density list leaves out, such as "multi [Band 2]" and "values", belong
    // here.
    EXPECT_EQ(entries.size(), 5u);
    for (const char* e : {"classes", "multi [Band 1]", "multi [Band 2]", "multi [Band 3]", "values"})
      EXPECT_NE(std::find(entries.begin(), entries.end(), e), entries.end()) << e;
    EXPECT_EQ(d.lbxLayers.Text(), "multi [Band 3]");  // the last band of the selected layer
    EXPECT_EQ(d.txtCells.Text(), "3");
    EXPECT_EQ(d.chkNull.Value(), 1);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "Shannon");
    EXPECT_TRUE(d.cmdOK.Enabled());
    // OK follows the text as it changes: an empty radius disables it at once, before any press.
    a.SetText(d.txtCells, "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Type(d.txtCells, "a7");
    EXPECT_EQ(d.txtCells.Text(), "7");
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(extension_->frmLayerIDReturn());
}

TEST_F(RasterToolLayerDialogs, DiversityOkChecksTheRadiusFirstAndDeletesWithoutNotice) {
  WriteTaken("div.tif");
  ShowDialog<frmLayerID>("frmLayerID", [&](frmLayerID& d, forms::Actions& a) {
    a.Pick(d.lbxLayers, "multi [Band 2]");
    a.Pick(d.cbxFormat, "TIFF File");
    // The folder is wrong as well as the radius, so the box that appears tells which check runs
    // first.
    a.SetText(d.txtOutput, dir_ / "missing/div");
    // Also a text set or pasted past the key filter: no number, or beyond a Long.
    for (const char* radius : {"0", "abc", "1e10"}) {
      a.SetText(d.txtCells, radius);
      driver_->ExpectMessageBox(forms::vbOK, "Invalid Neighborhood Size:");  // before the folder
      a.Press(d.cmdOK);
      EXPECT_TRUE(FocusWentTo("frmLayerID.txtCells")) << radius;
    }
    a.SetText(d.txtCells, "7");
    // With the radius corrected, the missing folder that was there all along is finally reported.
    driver_->ExpectMessageBox(forms::vbOK, "Failed to Create Raster:");
    a.Press(d.cmdOK);
    a.SetText(d.txtOutput, dir_ / "div.tif");
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");  // and no "File Deleted..."
    // As in the density dialog, the press that deletes the file does not finish the job: the
    // radius is still unstored, and the next OK, finding no file in the way, completes the
    // request.
    a.Press(d.cmdOK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "div.tif"));
    EXPECT_EQ(extension_->NeighborhoodSize(), 0);
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  ASSERT_TRUE(extension_->ShouldContinue());
  auto request = extension_->frmLayerIDReturn();
  ASSERT_TRUE(request);
  // Index counts from 0, so "multi [Band 2]" is band 1.
  EXPECT_EQ(request->Band->Index(), 1);
  EXPECT_EQ(request->Radius, 7);
  EXPECT_EQ(request->FormatKey, "TIFF");
  EXPECT_EQ(request->FormatName, "TIFF File");
  // The typed ".tif" is cut from the name and comes back as FileExtension.
  EXPECT_EQ(request->OutputName, "div");
  EXPECT_EQ(request->FileExtension, ".tif");
  EXPECT_EQ(request->LayerText, "multi [Band 2]");
  EXPECT_FALSE(request->ExcludeIfAnyNull);
  EXPECT_EQ(extension_->NeighborhoodSize(), 7);
  EXPECT_FALSE(extension_->ExcludeIfAnyNull());
  EXPECT_EQ(extension_->OutputFormat(), 2);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
}

TEST_F(RasterToolLayerDialogs, InvertDialogPresetsTheConstantAndGreysItWhenNotAdded) {
  // A stored 0 is taken as nothing remembered and shows the default 0.1, while any other constant,
  // here 2.5, shows as it is.
  for (const auto& [stored, shown] : {std::pair<double, const char*>{0, "0.1"}, {2.5, "2.5"}}) {
    extension_->SetfrmInvertAdd(stored);
    extension_->SetfrmInvertShouldAdd(false);  // "Add" starts checked whatever this says
    ShowDialog<frmInvertRaster>("frmInvertRaster", [&](frmInvertRaster& d, forms::Actions& a) {
      EXPECT_EQ(d.chkAdd.Value(), 1);
      EXPECT_EQ(d.txtAdd.Text(), shown);
      EXPECT_EQ(d.cbxLayers.Text(), "classes");
      EXPECT_EQ(d.txtOutput.Text(), dir_ / "Invert");
      EXPECT_TRUE(d.cmdOK.Enabled());
      a.SetText(d.txtAdd, "");
      // An empty constant blocks OK while "Add" is checked.
      EXPECT_FALSE(d.cmdOK.Enabled());
      // "," passes here; letters, "-" and a "." that leaves no number do not.
      a.Type(d.txtAdd, "-x3,5.");
      EXPECT_EQ(d.txtAdd.Text(), "3,5");
      a.Check(d.chkAdd, false);
      EXPECT_FALSE(d.txtAdd.Enabled());
      // The box has to look disabled too: it takes the button colour while "Add" is off and the
      // window colour when it is back on.
      EXPECT_EQ(d.txtAdd.BackColor(), forms::vbButtonFace);
      a.Check(d.chkAdd, true);
      EXPECT_EQ(d.txtAdd.BackColor(), forms::vbWindowBackground);
      a.Close(d);
    });
  }
}

TEST_F(RasterToolLayerDialogs, InvertOkRefusesACommaAndStoresTheConstantBeforeTheExistenceCheck) {
  // The two dots matter in the second opening below, where only the last one may be treated as the
  // start of the extension.
  WriteTaken("my.result.img");
  SelectLayer("values");
  ShowDialog<frmInvertRaster>("frmInvertRaster", [&](frmInvertRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.Text(), "values");
    a.Pick(d.cbxFormat, "Imagine Image");
    a.SetText(d.txtOutput, dir_ / "my.result.img");
    // Two ways for a bad constant to reach OK: "0,1" typed through the key filter, and "1e999" set
    // directly, which is beyond the largest double of about 1.8e308. Each entry is a function
    // because the two have to be put in differently.
    const std::function<void()> entries[] = {[&] {
                                               a.SetText(d.txtAdd, "");
                                               a.Type(d.txtAdd, "0,1");  // "," passes the key filter
                                             },
                                             [&] { a.SetText(d.txtAdd, "1e999"); }};  // pasted
    for (const auto& enter : entries) {
      enter();
      driver_->ExpectMessageBox(forms::vbOK, "Invalid Value:");
      a.Press(d.cmdOK);
      EXPECT_EQ(driver_->MessageBoxes().back().prompt,
                "Problem:\r\n\r\nPlease enter a valid value to add to input raster, to avoid\r\n'NoData' values when "
                "input cells are equal to Zero...");
      EXPECT_TRUE(FocusWentTo("frmInvertRaster.txtAdd"));
    }
    // Still the initial 0, so neither refused constant was stored.
    EXPECT_EQ(extension_->frmInvertAdd(), 0);
    a.SetText(d.txtAdd, "0.5");
    // "No" keeps my.result.img on disk, and the second opening relies on finding it there again.
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_EQ(extension_->frmInvertAdd(), 0.5);  // stored before the existence check
    EXPECT_TRUE(extension_->frmInvertShouldAdd());
    EXPECT_FALSE(extension_->ShouldContinue());
    a.SetText(d.txtAdd, "2.5");
    a.Check(d.chkAdd, false);  // the constant is kept, the request says 0
    // Nothing named "inv.img" exists, so this OK meets no box and closes the dialog.
    a.SetText(d.txtOutput, dir_ / "inv");
    a.Press(d.cmdOK);
  });
  auto request = extension_->frmInvertReturn();
  ASSERT_TRUE(request);
  // The request and the remembered constant part ways here: without "Add" the request carries 0,
  // while extension_ keeps 0.5 and not the 2.5 typed last.
  EXPECT_EQ(request->AddValue, 0);
  EXPECT_EQ(request->LayerText, "values");
  // The key is spelled differently from the "Imagine Image" shown in the list, so the two cannot
  // be used for one another.
  EXPECT_EQ(request->FormatKey, "IMAGINE Image");
  EXPECT_EQ(request->OutputName, "inv");
  EXPECT_EQ(request->FileExtension, ".img");
  EXPECT_EQ(extension_->frmInvertAdd(), 0.5);  // an OK without "Add" keeps it
  EXPECT_FALSE(extension_->frmInvertShouldAdd());
  EXPECT_EQ(extension_->OutputFormat(), 1);

  // The constant stored before shows again, with "Add" checked; the name is
  // cut at its last "."; a constant of 0 is stored and sent as it is.
  ShowDialog<frmInvertRaster>("frmInvertRaster", [&](frmInvertRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.txtAdd.Text(), "0.5");
    EXPECT_EQ(d.chkAdd.Value(), 1);
    // The format stored as 1 by the first opening brings the same list entry back.
    EXPECT_EQ(d.cbxFormat.Text(), "Imagine Image");
    a.SetText(d.txtAdd, "0");
    a.SetText(d.txtOutput, dir_ / "my.result.img");
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    // The first press deletes the file after "Yes" and shows the notice; the second finds the name
    // free and stores the request.
    a.Press(d.cmdOK);
    a.Press(d.cmdOK);
  });
  request = extension_->frmInvertReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->OutputName, "my.result");
  EXPECT_EQ(request->AddValue, 0);
  EXPECT_EQ(extension_->frmInvertAdd(), 0);  // and the next opening shows 0.1 (the preset test)
}

}  // namespace
}  // namespace quarnel
