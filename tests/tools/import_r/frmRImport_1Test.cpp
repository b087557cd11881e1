// Step 1 of the import wizard through the test driver: the raster, field
// and value lists, the proposed outputs, Next's checks and the record it
// stores, the restore after Back, and Cancel.
#include <gtest/gtest.h>

#include "platform/forms/MessageBox.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "tests/tools/import_r/ImportWizardSession.h"
#include "tools/import_r/ImportStep1Result.h"
#include "tools/import_r/frmRImport_1.h"

namespace quarnel {
namespace {

std::vector<std::string> Items(forms::ListBox& list) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < list.ListCount(); ++i) items.push_back(list.List(i));
  return items;
}
std::vector<std::string> Items(forms::ComboBox& list) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < list.ListCount(); ++i) items.push_back(list.List(i));
  return items;
}

class Step1Test : public ImportWizardSession {
 protected:
  // The raster landform has a table on its one band, plain has none, bands3 has one on band 2 of
  // three, and inner sits inside a group. Those are the cases the raster list must sort out. In
  // landform the cells hold 1 twice and 2 to 5 once, as its Count column says.
  void SetUp() override {
    const std::vector<int> cells{1, 2, 3, 4, 5, 1};
    WriteCategoryRaster("landform.tif", 3, 2, {cells}, {1},
                        {{"Value", std::vector<int>{1, 2, 3, 4, 5}},
                         {"Count", std::vector<int>{2, 1, 1, 1, 1}},
                         {"Class", std::vector<std::string>{"b", "B", "a", "b", "B"}},
                         {"Zone", std::vector<double>{3, 1, 2, 1, 2.0}}});
    WriteCategoryRaster("plain.tif", 3, 2, {cells}, {}, {});
    WriteCategoryRaster("bands3.tif", 3, 2, {cells, cells, cells}, {2}, {{"Value", std::vector<int>{1, 2}}});
    WriteCategoryRaster("inner.tif", 3, 2, {cells}, {1}, {{"Value", std::vector<int>{1}}});
    OpenLayers({RasterLayer("landform", dir_.path(), "landform.tif"), RasterLayer("plain", dir_.path(), "plain.tif"),
                RasterLayer("bands3", dir_.path(), "bands3.tif"),
                GroupLayer("grp", {RasterLayer("inner", dir_.path(), "inner.tif")})});
  }
  // Picks the landform raster, a field and the value row shown as value.
  void Choose(frmRImport_1& d, forms::Actions& a, const char* field, const char* value) {
    // The order matters: picking a raster fills the fields, and picking a field fills the values,
    // so a pick made too early would find its list empty or old.
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, field);
    a.Pick(d.cbxValue, value);
  }
  // Commits a real grid under this name in the test folder. A text file would not do for the tests
  // of taken output names, since the step asks about the dataset and not about a file with a
  // similar name.
  void MakeGrid(const std::string& name) {
    auto ws = host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path()));
    ws->CreateRasterDataset(name, "GRID", host::Point(0, 0), 2, 2, 10, 10, 1, host::pixel_type::Float, nullptr, true)
        ->Commit();
  }
  // One form object serves all showings within a test, so what the step keeps or restores between
  // two ShowStep calls can be observed.
  std::shared_ptr<frmRImport_1> step_ = forms::MakeForm<frmRImport_1>();
};

TEST_F(Step1Test, ListsBandsWithATableTheirFieldsAndTheSortedDistinctValues) {
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    EXPECT_EQ(d.Caption(), " Classify Land Facets, Step 1 of 4:");
    // The numbers count the bands with a table, not the layers: plain is skipped and so bands3 is
    // 2. The grouped raster is listed by its own name without its group.
    EXPECT_EQ(Items(d.lbxLayers), (std::vector<std::string>{"1]  landform", "2]  bands3   [Band #2]", "3]  inner"}));
    EXPECT_EQ(d.lbxLayers.ListIndex(), -1);
    EXPECT_FALSE(d.cmdOK.Enabled());
    EXPECT_EQ(Items(d.cbxFormat), (std::vector<std::string>{"ESRI GRID"}));
    a.Pick(d.lbxLayers, 0);
    EXPECT_EQ(Items(d.lbxFields), (std::vector<std::string>{"Value", "Count", "Class", "Zone"}));
    a.Pick(d.lbxFields, "Zone");
    // The Zone column holds 3, 1, 2, 1 and 2.0. Equal numbers merge and the rest is sorted, which
    // leaves 1, 2 and 3 below the prompt.
    EXPECT_EQ(Items(d.cbxValue), (std::vector<std::string>{"Select Category Value from List Below:", "1", "2", "3"}));
    EXPECT_EQ(d.cbxValue.ListIndex(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());  // the prompt is no value
    a.Pick(d.cbxValue, "2");
    EXPECT_TRUE(d.cmdOK.Enabled());
    // Texts are told apart with their case, sorted by character code.
    a.Pick(d.lbxFields, "Class");
    // By code B is 66, a is 97 and b is 98, so B comes first and stays apart from b.
    EXPECT_EQ(Items(d.cbxValue), (std::vector<std::string>{"Select Category Value from List Below:", "B", "a", "b"}));
    // Another raster empties the fields and leaves the old values; Next waits for a field.
    a.Pick(d.lbxLayers, 1);
    EXPECT_EQ(Items(d.lbxFields), (std::vector<std::string>{"Value"}));
    // The prompt and the three values of Class are still there. They belong to the former raster,
    // so Next must not open on them.
    EXPECT_EQ(d.cbxValue.ListCount(), 4);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  // Closing leaves the same step number and refusal to go on that the extension shows while the
  // step is open; a passed Next sets 2 and true.
  EXPECT_EQ(extension_->InputStep(), 5);
  EXPECT_FALSE(extension_->ShouldContinue());
}

TEST_F(Step1Test, NextCollectsTheCategorysRasterValuesAndStoresTheRecordAndSettings) {
  struct Case {
    const char* field;
    const char* value;
    std::vector<double> rasterValues;
  } cases[] = {
      {"Class", "B", {2, 5}},  // case counts
      {"Class", "b", {1, 4}},
      {"Zone", "2", {3, 5}},  // in table order
      {"Value", "4", {4}},    // the value itself, no table walk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    // Without this the step would restore the former case's choices, and a record left over from
    // it could pass for this case's.
    extension_->SetfrmImportStep1Return(nullptr);
    ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
      Choose(d, a, c.field, c.value);
      a.Press(d.cmdOK);
    });
    const auto stored = extension_->frmImportStep1Return();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->CategoryRasterValues, c.rasterValues);
    EXPECT_EQ(stored->CategoryFieldName, c.field);
    EXPECT_EQ(stored->CategoryText, c.value);
  }
  // The record looked at from here on is that of the last case, Value = 4. Its ValueRow is 4
  // because the prompt takes row 0 and the values 1 to 4 follow.
  const auto r = extension_->frmImportStep1Return();
  EXPECT_EQ(r->BandListName, "landform");
  EXPECT_EQ(r->FormatKey, "GRID");
  EXPECT_EQ(r->FormatName, "ESRI GRID");
  EXPECT_EQ(r->OutputName, "Dova_Zezars");
  EXPECT_FALSE(r->OutputIsGeodatabase);
  ASSERT_TRUE(r->OutputWorkspace);
  EXPECT_EQ(r->FormatExtension, "");
  EXPECT_EQ(r->LayerRow, 0);
  EXPECT_EQ(r->FieldRow, 0);
  EXPECT_EQ(r->ValueRow, 4);
  EXPECT_EQ(r->OutputPathTyped, dir_ / "Dova_Zezars");
  // The table is not asked for, yet its format, file name and folder are filled in from the
  // proposal all the same.
  EXPECT_FALSE(r->WriteCellTable);
  EXPECT_EQ(r->TableFormatRow, 0);
  EXPECT_EQ(r->TableFormatName, "dBASE (*.dbf)");
  EXPECT_EQ(r->TableFileName, "Cell_Stats.dbf");
  EXPECT_EQ(r->TableFolder, dir_.path());
  ASSERT_TRUE(r->CategoricalBand);
  EXPECT_TRUE(r->CategoricalBand->HasTable());
  EXPECT_EQ(extension_->InputStep(), 2);
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
  EXPECT_EQ(extension_->frmImportStep1TableFolderPath(), dir_.path());
  EXPECT_EQ(extension_->frmImportStep1TableExportFormat(), 0);
  EXPECT_FALSE(step_->Visible());
}

TEST_F(Step1Test, ProposesFreeOutputNamesAndTheRememberedTableFormat) {
  MakeGrid("Dova_Zezars");
  MakeGrid("Dova_Zezars_2");
  WriteText("Cell_Stats.dbf", "");
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    // Dova_Zezars and Dova_Zezars_2 are taken, so the search for a free name stops at 3. The
    // table's name is numbered on its own and gets 2.
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "Dova_Zezars_3");
    EXPECT_EQ(d.txtOutput2.Text(), dir_ / "Cell_Stats_2.dbf");
    EXPECT_EQ(d.cbxFormat2.Text(), "dBASE (*.dbf)");
    EXPECT_FALSE(d.txtOutput2.Enabled());
    EXPECT_EQ(d.txtOutput2.BackColor(), forms::vbButtonFace);
    a.Check(d.chkAddTable, true);
    EXPECT_TRUE(d.txtOutput2.Enabled());
    EXPECT_EQ(d.txtOutput2.BackColor(), forms::vbWindowBackground);
    a.Close(d);
  });
  WriteText("Cell_Stats", "");
  extension_->SetfrmImportStep1TableExportFormat(1);
  extension_->SetfrmImportStep1ShouldExportTable(true);
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    // No Cell_Stats.csv exists, just Cell_Stats and Cell_Stats.dbf, and still the proposal moves
    // on to 2. The check for a free name therefore looks at more than the full file name.
    EXPECT_EQ(d.txtOutput2.Text(), dir_ / "Cell_Stats_2.csv");
    EXPECT_EQ(d.cbxFormat2.ListIndex(), 1);
    EXPECT_EQ(d.chkAddTable.Value(), 1);
    a.Close(d);
  });
}

TEST_F(Step1Test, NextRefusesBadOutputsWithTheirMessagesAndStaysOpen) {
  // Made before the cases run so that out.gdb is there; otherwise both geodatabase paths would
  // point into a missing folder, which is another case.
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "out", nullptr, 0);
  struct Case {
    const char* what;
    std::string output;
    std::string table;
    const char* message;
  } cases[] = {
      {"missing folder", dir_ / "nowhere/facets", dir_ / "Cell_Stats.dbf", "is not a valid workspace..."},
      {"geodatabase output", dir_ / "out.gdb/facets", dir_ / "Cell_Stats.dbf", "File geodatabases can only store"},
      {"missing table folder, box unchecked", dir_ / "facets", dir_ / "nowhere/t.dbf", "is not a valid folder..."},
      {"geodatabase table folder", dir_ / "facets", dir_ / "out.gdb/t.dbf", "3rd party software packages"},
      // A folder as the table's path would put the table beside it.
      {"table path ending in a separator", dir_ / "facets", dir_ / "tables/", "is a folder; please give the table's"},
      {"table path naming a folder", dir_ / "facets", dir_ / "tables", "is a folder; please give the table's"},
  };
  os::CreateFolder(dir_ / "tables");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
      Choose(d, a, "Value", "1");
      a.SetText(d.txtOutput, c.output);
      // The table path is checked with the table box unchecked too.
      a.Check(d.chkAddTable, true);
      a.SetText(d.txtOutput2, c.table);
      // The table path box is disabled while chkAddTable is off, so chkAddTable is checked for the
      // typing and cleared again before Next.
      a.Check(d.chkAddTable, false);
      // Queued before the press because the box opens while Press is running.
      driver_->ExpectMessageBox(forms::vbOK, c.message);
      a.Press(d.cmdOK);
      EXPECT_TRUE(d.Visible());
      EXPECT_EQ(extension_->InputStep(), 5);
      EXPECT_FALSE(extension_->ShouldContinue());
      a.Close(d);
    });
    EXPECT_FALSE(extension_->frmImportStep1Return());
  }
  EXPECT_TRUE(ErrorReports().empty()) << (ErrorReports().empty() ? "" : ErrorReports().front());
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

TEST_F(Step1Test, AnExistingOutputIsTheDatasetToBeWrittenNotTheTypedPath) {
  MakeGrid("facets");
  WriteText("other.tif", "");
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    Choose(d, a, "Value", "1");
    // The grid "facets" is what "facets.tif" writes: asked, deleted, and Next stays.
    a.SetText(d.txtOutput, dir_ / "facets.tif");
    // Two boxes follow one another within one press: the question, answered Yes, and the notice
    // that the file is gone. They are queued in that order.
    driver_->ExpectMessageBox(forms::vbYes, "File 'facets' Already exists!");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    a.Press(d.cmdOK);
    EXPECT_TRUE(d.Visible());
    EXPECT_FALSE(os::PathExists(dir_ / "facets"));
    // "other.tif" exists but the grid "other" does not: nothing to ask.
    a.SetText(d.txtOutput, dir_ / "other.tif");
    // No box is queued for this press. The typed extension is dropped, so the step checks for the
    // grid "other" and leaves other.tif alone.
    a.Press(d.cmdOK);
  });
  ASSERT_TRUE(extension_->frmImportStep1Return());
  EXPECT_EQ(extension_->frmImportStep1Return()->OutputName, "other");
  EXPECT_TRUE(os::PathExists(dir_ / "other.tif"));
}

TEST_F(Step1Test, ShownAgainAfterNextItRestoresEveryChoiceAndTypedText) {
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    Choose(d, a, "Class", "a");
    a.SetText(d.txtOutput, dir_ / "mine");
    a.Check(d.chkAddTable, true);
    a.Pick(d.cbxFormat2, 1);
    a.SetText(d.txtOutput2, dir_ / "cells.dbf");
    a.Press(d.cmdOK);
  });
  // The format picked is the second one, csv, so the stored name takes that extension although
  // cells.dbf was typed. The text box comes back as typed.
  EXPECT_EQ(extension_->frmImportStep1Return()->TableFileName, "cells.csv");
  ShowStep<frmRImport_1>(*step_, [&](frmRImport_1& d, forms::Actions& a) {
    EXPECT_EQ(d.lbxLayers.ListIndex(), 0);
    EXPECT_EQ(d.lbxFields.Text(), "Class");
    EXPECT_EQ(d.cbxValue.Text(), "a");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "mine");
    EXPECT_EQ(d.chkAddTable.Value(), 1);
    EXPECT_EQ(d.cbxFormat2.ListIndex(), 1);
    EXPECT_EQ(d.txtOutput2.Text(), dir_ / "cells.dbf");
    EXPECT_TRUE(d.cmdOK.Enabled());
    // A cancelled table browse keeps the path; a confirmed one takes the answer.
    driver_->ExpectFileDialog({false, ""});
    a.Press(d.cmdOutput2);
    EXPECT_EQ(d.txtOutput2.Text(), dir_ / "cells.dbf");
    driver_->ExpectFileDialog(File("picked.csv"));
    a.Press(d.cmdOutput2);
    EXPECT_EQ(d.txtOutput2.Text(), dir_ / "picked.csv");
    a.Press(d.cmdCancel);
  });
  // Cancel drops the record stored by the earlier Next and unloads the form.
  EXPECT_FALSE(extension_->frmImportStep1Return());
  EXPECT_FALSE(step_->IsLoaded());
  EXPECT_EQ(extension_->InputStep(), 5);
}

}  // namespace
}  // namespace quarnel
