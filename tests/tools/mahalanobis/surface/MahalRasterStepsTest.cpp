// The two steps of the Mahalanobis raster wizard: the statistics source with
// its table lists, the tables' test and the Options buttons; the variables
// step's output raster (default, typed paths, browsing, OK's refusals), the
// variable order of existing tables and the record OK leaves.
#include <gtest/gtest.h>

#include "common/Paths.h"
#include "platform/forms/Actions.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Workspace.h"
#include "platform/os/Files.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/surface/frmCovSource.h"
#include "tools/mahalanobis/surface/frmGridLayers.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

using namespace statistics_data;
using fixtures::FieldSpec;
using fixtures::FieldValue;

std::vector<std::string> Rows(forms::ListBox& list) {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < list.ListCount(); ++i) rows.push_back(list.List(i));
  return rows;
}

// Each test opens a map, places on the extension what the step should find, and shows one of the
// two forms with a function that plays the user. What the step leaves on the extension is checked
// after the form has closed.
class RasterWizardSteps : public MahalSession {
 protected:
  // The landscape with four tables: means (one column, 2 rows), single (one
  // column, 1 row), cov2 (2 x 2) and named (a text column).
  void OpenWithTables() {
    // The tables are added to the landscape's own arguments, because the map is opened once with
    // everything in it.
    auto arguments = WriteLandscape(dir_);
    fixtures::WriteDbf(dir_ / "means.dbf", {{"MEANS", FieldSpec::Real}}, {{110.5}, {3.25}});
    fixtures::WriteDbf(dir_ / "single.dbf", {{"V", FieldSpec::Real}}, {{4.0}});
    fixtures::WriteDbf(dir_ / "cov2.dbf", {{"a", FieldSpec::Real}, {"multi", FieldSpec::Real}},
                       {{10.0, 1.5}, {1.5, 2.0}});
    fixtures::WriteDbf(dir_ / "named.dbf", {{"N", FieldSpec::String}, {"V", FieldSpec::Real}}, {{"x", 1.0}});
    for (const char* t : {"means", "single", "cov2", "named"}) {
      arguments.push_back("--table");
      arguments.push_back(dir_ / (std::string(t) + ".dbf"));
    }
    OpenMap(arguments);
  }

  // Showing a modal form returns only when it closes, so the function that acts on it is
  // registered first. The application is also set before the form is shown.
  void ShowSource(const std::function<void(frmCovSource&, forms::Actions&)>& act) {
    source_ = forms::MakeForm<frmCovSource>();
    source_->ArcApplication(context_);
    driver_->OnModal("frmCovSource", [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmCovSource&>(f), a); });
    source_->Show(forms::vbModal);
  }
  // Works like ShowSource for the second step. Any source the step should see must already be on
  // the extension.
  void ShowVariables(const std::function<void(frmGridLayers&, forms::Actions&)>& act) {
    variables_ = forms::MakeForm<frmGridLayers>();
    variables_->ArcApplication(context_);
    driver_->OnModal("frmGridLayers",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmGridLayers&>(f), a); });
    variables_->Show(forms::vbModal);
  }
  // Leaves the record that the first step would leave for a choice of tables, so the second step
  // can be tested alone. Both tables have to be in the open map.
  void TablesSource(const std::string& means, const std::string& covariance) {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourceTables;
    source->Tables = std::make_shared<MatrixTablesRecord>(MatrixTablesRecord{Table(means), Table(covariance)});
    extension_->SetfrmCovSourceReturn(source);
  }
  // Adds the rasters of the rows given, in that order.
  static void AddRasters(frmGridLayers& s, forms::Actions& act, const std::vector<int32_t>& rows) {
    // A row is an index into the list as it stands at that moment. An added raster leaves the list
    // and the rest move up, so adding row 0 twice takes the first two rasters.
    for (int32_t row : rows) {
      act.Select(s.lbxSingleBandLayers, row, true);
      act.Press(s.cmdAdd);
    }
  }

  // Members rather than locals, so that the forms live on after the helper returns.
  std::shared_ptr<frmCovSource> source_;
  std::shared_ptr<frmGridLayers> variables_;
};

TEST_F(RasterWizardSteps, TablesAreListedByShapeAndChosenAsTheThirdSource) {
  OpenWithTables();
  // Set before the form is made, since the form opens with this option chosen.
  extension_->SetInitialSourceOption(kSourceTables);
  ShowSource([&](frmCovSource& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), " Source for Means and Covariances [Step 1 of 2]:");
    EXPECT_TRUE(s.optExisting.Value());
    // One value column: a mean vector; as many rows as columns: a
    // covariance; a text column: neither. Each list numbers its own rows.
    EXPECT_EQ(Rows(s.lbxMean), (std::vector<std::string>{"1]  means", "2]  single"}));
    EXPECT_EQ(Rows(s.lbxCov), (std::vector<std::string>{"1]  single", "2]  cov2"}));
    EXPECT_TRUE(s.lbxMean.Visible());
    EXPECT_FALSE(s.lbxPointLayers.Visible());
    EXPECT_FALSE(s.lbxLayers.Visible());
    EXPECT_FALSE(s.cmdOptions1.Enabled());
    EXPECT_FALSE(s.cmdOptions2.Enabled());
    EXPECT_FALSE(s.cmdOK.Enabled());
    // Picks means with two rows and cov2 with two columns, which fit together. OK becomes
    // available once both lists have a choice.
    act.Pick(s.lbxMean, 0);
    act.Pick(s.lbxCov, 1);
    EXPECT_TRUE(s.cmdOK.Enabled());
    act.Press(s.cmdOK);
    // OK hides the form itself; nothing in this function closes it.
    EXPECT_FALSE(s.Visible());
  });
  const auto result = extension_->frmCovSourceReturn();
  ASSERT_TRUE(result && result->Tables);
  EXPECT_EQ(result->SourceKind, kSourceTables);
  EXPECT_EQ(result->Tables->MeanVector, Table("means"));
  EXPECT_EQ(result->Tables->Covariance, Table("cov2"));
  // The first step passes control on by naming step 2 and leaving the continue flag set.
  EXPECT_EQ(extension_->InputStep(), 2);
  EXPECT_TRUE(extension_->ShouldContinue());
}

TEST_F(RasterWizardSteps, TheOptionsButtonsFollowTheSourceAndOpenTheSaveDialog) {
  OpenWithTables();
  ShowSource([&](frmCovSource& s, forms::Actions& act) {
    // Points enable the first button, a raster the second, and existing tables neither, since
    // there are no new statistics to save.
    struct Case {
      forms::OptionButton* option;
      bool first, second;
    } cases[] = {{&s.optPointTheme, true, false}, {&s.optRaster, false, true}, {&s.optExisting, false, false}};
    for (const Case& c : cases) {
      act.Choose(*c.option);
      EXPECT_EQ(s.cmdOptions1.Enabled(), c.first);
      EXPECT_EQ(s.cmdOptions2.Enabled(), c.second);
      // The line beside a button follows it: black, which is 0, when the button can be used and
      // light grey otherwise.
      EXPECT_EQ(s.Line1.BorderColor(), c.first ? 0 : forms::RGB(230, 230, 230));
      EXPECT_EQ(s.Line2.BorderColor(), c.second ? 0 : forms::RGB(230, 230, 230));
    }
    act.Choose(s.optPointTheme);
    // Pressing the button opens the save dialog modally, so its answers have to be registered
    // before the press below.
    driver_->OnModal("frmSaveTables", [](forms::Form& f, forms::Actions& a) {
      a.Check(*f.Control("chkMeans"), true);
      a.Press(*f.Control("cmdOK"));
    });
    act.Press(s.cmdOptions1);
    EXPECT_TRUE(extension_->StatsSaveMeans());
    // Closing the inner dialog returns to the step and does not end it.
    EXPECT_TRUE(s.Visible());
    act.Press(s.cmdCancel);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_FALSE(extension_->ShouldContinue());
  // A canceled step leaves no source record, although the choice made in the save dialog has
  // already reached the extension.
  EXPECT_EQ(extension_->frmCovSourceReturn(), nullptr);
}

TEST_F(RasterWizardSteps, TablesOfOtherSizesAreReportedAndTheStepStaysOpen) {
  OpenWithTables();
  extension_->SetInitialSourceOption(kSourceTables);
  struct Case {
    // These are rows of the two lists. The pair 1, 1 is single with cov2, one row against two
    // columns; the pair 0, 0 is means with single, two rows against one column. The sizes are thus
    // wrong in both directions.
    int mean, cov;
    const char* report;
  } cases[] = {
      {1, 1,
       "Problem - Incompatible Mean Vector and Covariance Matrices:\r\n"
       "  --> The number of rows in your Mean Vector (1) is not equal to the number of columns in your Covariance "
       "Matrix (2)\r\n"},
      {0, 0,
       "Problem - Incompatible Mean Vector and Covariance Matrices:\r\n"
       "  --> The number of rows in your Mean Vector (2) is not equal to the number of columns in your Covariance "
       "Matrix (1)\r\n"},
  };
  ShowSource([&](frmCovSource& s, forms::Actions& act) {
    for (const Case& c : cases) {
      act.Pick(s.lbxMean, c.mean);
      act.Pick(s.lbxCov, c.cov);
      // Registered inside the loop because each refusal opens a report of its own. Its text must
      // equal the whole expected report, not just contain it.
      driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
        auto& viewer = static_cast<frmReportDialog&>(f);
        EXPECT_EQ(viewer.Caption(), " Problems with Specified Statistical Matrices:");
        EXPECT_EQ(viewer.txtReport.Text(), c.report);
        a.Close(f);
      });
      act.Press(s.cmdOK);
      // The refusal must leave the form open and store nothing, so that the user can choose again.
      EXPECT_TRUE(s.Visible());
      EXPECT_EQ(extension_->frmCovSourceReturn(), nullptr);
    }
    act.Press(s.cmdCancel);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_EQ(extension_->InitialSourceOption(), kSourceTables);
}

TEST_F(RasterWizardSteps, ASampleSourceWithoutASpatialReferenceEndsTheWizard) {
  fixtures::WritePointShapefile(dir_ / "bare.shp", {{1, 1}, {2, 2}}, {{"N", FieldSpec::Integer}}, {{1}, {2}}, 0);
  OpenMap({"--features", dir_ / "bare.shp"});
  ShowSource([&](frmCovSource& s, forms::Actions& act) {
    // The map holds only this one point layer, with no raster and no table, so the other two
    // sources cannot be chosen.
    EXPECT_FALSE(s.optRaster.Enabled());
    EXPECT_FALSE(s.optExisting.Enabled());
    act.Pick(s.lbxPointLayers, 0);
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) {
      const auto text = static_cast<forms::TextBox*>(box.Control("txtMessage"))->Text();
      EXPECT_NE(text.find("(bare) is missing a spatial reference."), std::string::npos);
      EXPECT_NE(text.find("align correctly with the Mahalanobis input variables. "), std::string::npos);
      a.Press(*box.Control("cmdYes"));
    });
    act.Press(s.cmdOK);
    // Answering the message does not close the form, so it is closed by hand.
    EXPECT_TRUE(s.Visible());
    act.Close(s);
  });
  // Step 3 lies beyond the second and last step, so no further form is due. A completed wizard
  // ends at the same number, and only the continue flag and the missing record tell the two apart.
  EXPECT_EQ(extension_->InputStep(), 3);
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->frmCovSourceReturn(), nullptr);
}

// A typed path is split into folder, name and kind as the text changes, and a folder that cannot
// be opened just leaves the workspace null. Refusing a bad path is left to OK.
TEST_F(RasterWizardSteps, TypedOutputPathsAreTakenApartWithoutComplaint) {
  OpenMap(WriteLandscape(dir_));
  os::CreateFolder(dir_ / "out");
  os::CreateFolder(dir_ / "Base.gdb");
  // Outside a geodatabase, blanks and dots become underscores and a name that does not start with
  // a letter gets a z in front: "my dist.img" gives my_dist_img, "2dist" gives z2dist, and an
  // empty text gives z. Within the .mdb the name "2 dist" stays as typed. The ending is compared
  // by letter case, so Base.GDB counts as an ordinary folder.
  struct Case {
    std::string text, folder, name;
    int32_t kind;
    bool opens;
  } cases[] = {
      {dir_ / "out/my dist.img", dir_ / "out", "my_dist_img", 32, true},
      {dir_ / "out/2dist", dir_ / "out", "z2dist", 32, true},
      {dir_ / "Base.gdb/dist", dir_ / "Base.gdb", "dist", 2, false},
      {dir_ / "Base.GDB/dist", dir_ / "Base.GDB", "dist", 32, false},
      {dir_ / "Old.mdb/2 dist", dir_ / "Old.mdb", "2 dist", 4, false},
      {dir_ / "nowhere/dist", dir_ / "nowhere", "dist", 32, false},
      {"", "", "z", 32, false},
  };
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      // The box is emptied first, so that each path is typed into an empty box and not onto the
      // one before.
      act.SetText(s.txtOutput, "");
      act.Type(s.txtOutput, c.text);
      EXPECT_EQ(s.OutputFolder(), c.folder);
      EXPECT_EQ(s.OutputName(), c.name);
      EXPECT_EQ(s.OutputKind(), c.kind);
      EXPECT_EQ(s.OutputWorkspace() != nullptr, c.opens);
    }
    act.Press(s.cmdCancel);
  });
  // Paths that do not open are a normal state while typing, so they must not leave an error
  // report.
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(RasterWizardSteps, TheDefaultOutputIsAFreeNameBesideTheMapDocument) {
  OpenMap(WriteLandscape(dir_));
  // These two files make a folder look like an ESRI GRID, so both names count as taken. The search
  // for a free name goes from Mahalanobis to Mahalanobis_2, with no 1, and so arrives at 3.
  for (const char* taken : {"Mahalanobis", "Mahalanobis_2"}) {
    os::CreateFolder(dir_ / taken);
    for (const char* part : {"/hdr.adf", "/w001001.adf"}) os::WriteFileAtomic(dir_ / taken + part, "");
  }
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), " Mahalanobis Variables [Step 2 of 2]:");
    EXPECT_EQ(s.txtOutput.Text(), dir_ / "Mahalanobis_3");
    EXPECT_EQ(s.OutputKind(), 32);
    // The default is usable at once, with its workspace open before the user types anything.
    EXPECT_NE(s.OutputWorkspace(), nullptr);
    act.Press(s.cmdCancel);
  });
}

TEST_F(RasterWizardSteps, OkRefusesAnOutputThatCannotBeWrittenWithOneMessage) {
  OpenMap(WriteLandscape(dir_));
  os::CreateFolder(dir_ / "Base.gdb");
  os::CreateFolder(dir_ / "taken");
  // Each text breaks one rule, and the words show which check caught it. The name distance_surface
  // has 16 characters, more than the 13 an ESRI GRID name may have. The empty folder taken is
  // enough to count as an existing dataset.
  struct Case {
    std::string text, words;
  } cases[] = {
      {dir_ / "Base.gdb/dist", "does not write rasters into a geodatabase"},
      {dir_ / "nowhere/dist", "cannot be opened"},
      {dir_ / "distance_surface", "is not a valid ESRI GRID name"},
      {dir_ / "taken", "A dataset named taken already exists in " + dir_.path()},
      // As the save tests it: a name taken in another letter case is taken.
      {dir_ / "TAKEN", "A dataset named TAKEN already exists in " + dir_.path()},
  };
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    // One variable is chosen beforehand, so that only the output path is left to refuse.
    AddRasters(s, act, {0});
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      act.SetText(s.txtOutput, c.text);
      // One answer is registered for each press, and the message must be the one about the output
      // raster.
      driver_->ExpectMessageBox(forms::vbOK, "Invalid Output Raster:");
      act.Press(s.cmdOK);
      ASSERT_FALSE(driver_->MessageBoxes().empty());
      EXPECT_NE(driver_->MessageBoxes().back().prompt.find(c.words), std::string::npos)
          << driver_->MessageBoxes().back().prompt;
      EXPECT_TRUE(s.Visible());
      // A refused OK must not leave a half-filled record, since later steps take the record's
      // presence as an answer.
      EXPECT_EQ(extension_->frmGridLayersReturn(), nullptr);
    }
    act.SetText(s.txtOutput, dir_ / "dist");
    act.Press(s.cmdOK);
  });
  const auto result = extension_->frmGridLayersReturn();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->OutputLocation, dir_.path());
  EXPECT_EQ(result->OutputName, "dist");
  EXPECT_EQ(result->OutputKind, 32);
  EXPECT_NE(result->OutputWorkspace, nullptr);
  ASSERT_EQ(result->Variables.size(), 1u);
  EXPECT_EQ(result->Variables[0]->DisplayName, "a");
  EXPECT_EQ(extension_->InputStep(), 3);
  EXPECT_TRUE(extension_->ShouldContinue());
  // OK only records where the surface will go; creating it is left to the computation.
  EXPECT_FALSE(os::PathExists(dir_ / "dist"));
}

TEST_F(RasterWizardSteps, ExistingTablesShowTheirOrderAndRefuseAnotherNumberOfVariables) {
  OpenWithTables();
  TablesSource("means", "cov2");
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    // Existing tables add a third tab that shows their variable order; with sample points there
    // are two. The choice of exact cell values is hidden because no points are sampled.
    EXPECT_EQ(s.TabStrip1.Tabs().Count(), 3);
    EXPECT_FALSE(s.optExact.Visible());
    // The names come from the fields of the covariance table and the means from the rows of the
    // other, paired by position. Dots fill each name to one width: "a" gets eight and "multi"
    // four, nine characters in all.
    EXPECT_EQ(s.txtFields.Text(),
              "Mahalanobis Variable Order:\r\n"
              "  1] a........Mean = 110.50\r\n"
              "  2] multi....Mean = 3.25\r\n"
              "---------------------------\r\n"
              "Source:\r\n"
              "  --> Covariance Table = cov2\r\n"
              "  --> Means Table = means");
    // One variable against tables made for two, so the first OK must be refused.
    AddRasters(s, act, {0});
    act.SetText(s.txtOutput, dir_ / "dist");
    driver_->ExpectMessageBox(forms::vbOK, "Variables Do Not Fit the Tables:");
    act.Press(s.cmdOK);
    // Ends the function if no message came, since reading the last of an empty list would be
    // undefined.
    ASSERT_FALSE(driver_->MessageBoxes().empty());
    EXPECT_NE(driver_->MessageBoxes().back().prompt.find("You have selected 1 variable(s), but your Mean Vector "
                                                         "(means) has 2 row(s) and your Covariance Matrix (cov2) "
                                                         "has 2 row(s) and 2 column(s)."),
              std::string::npos);
    EXPECT_TRUE(s.Visible());
    AddRasters(s, act, {0});  // band 1 of multi, now first in the list
    act.Press(s.cmdOK);
  });
  const auto result = extension_->frmGridLayersReturn();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Variables.size(), 2u);
}

// The points lie in another projection than the raster a. OK asks about this first, in words that
// name the surface as the result, and the answer decides whether the step ends.
TEST_F(RasterWizardSteps, ASourceInAnotherReferenceIsAskedAboutInTheSurfacesWords) {
  OpenMap(WriteLandscape(dir_));
  auto source = std::make_shared<SampleSourceResult>();
  source->SourceKind = kSourcePoints;
  source->Points = std::make_shared<PointSourceRecord>();
  source->Points->Layer = Named<host::FeatureLayer>("points_geo");
  extension_->SetfrmCovSourceReturn(source);
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    EXPECT_TRUE(s.optExact.Visible());
    EXPECT_EQ(s.TabStrip1.Tabs().Count(), 2);
    AddRasters(s, act, {0});
    act.SetText(s.txtOutput, dir_ / "dist");
    // Cancel comes first because it keeps the form open for another OK; Yes accepts the projection
    // of the first dataset and closes it.
    for (const char* answer : {"cmdCancel", "cmdYes"}) {
      driver_->OnModal("frmMsgBox", [&](forms::Form& box, forms::Actions& a) {
        EXPECT_EQ(box.Caption(), "PROBLEM - Multiple Spatial References:");
        const auto text = static_cast<forms::TextBox*>(box.Control("txtMessage"))->Text();
        for (const char* words :
             {"sample locations (points_geo) lies in a different projection than one or more of your Mahalanobis "
              "datasets.",
              "first input dataset (a) as well as use this projection for the final Mahalanobis Surface grid.  ",
              "  1] a    (RASTER Dataset)"})
          EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
        a.Press(*box.Control(answer));
      });
      act.Press(s.cmdOK);
      // Comparing with a std::string compares the characters, where two plain pointers would
      // compare addresses.
      EXPECT_EQ(s.Visible(), answer == std::string("cmdCancel"));
    }
  });
  const auto result = extension_->frmGridLayersReturn();
  ASSERT_TRUE(result);
  // The exact cell value is what the step records when the user leaves that choice alone.
  EXPECT_TRUE(result->UseExactCellValue);
  EXPECT_FALSE(extension_->UseInterpCellValue());
}

TEST_F(RasterWizardSteps, ABrowsedDatasetStandsForItsFolderAndOtherCategoriesAreRefused) {
  OpenMap(WriteLandscape(dir_));
  ShowVariables([&](frmGridLayers& s, forms::Actions& act) {
    const std::string before = s.txtOutput.Text();
    // A dataset of a category that cannot hold the surface brings a message, and the output text
    // must stay as it was.
    driver_->ExpectBrowse({true, {}, dir_ / "a.tif", "cover", std::string("Coverage")});
    driver_->ExpectMessageBox(forms::vbCancel, "Invalid Feature Class Type:");
    act.Press(s.cmdGetWorkspace);
    EXPECT_EQ(s.txtOutput.Text(), before);

    // A raster dataset was chosen, not a folder, so the folder it lies in becomes the output
    // folder. The typed name goes through the same cleaning as a typed path: "new dist" becomes
    // new_dist.
    driver_->ExpectBrowse({true, {}, dir_ / "a.tif", "new dist", std::string("Raster Dataset")});
    act.Press(s.cmdGetWorkspace);
    EXPECT_EQ(s.txtOutput.Text(), dir_ / "new_dist");
    EXPECT_EQ(s.OutputFolder(), dir_.path());
    EXPECT_EQ(s.OutputName(), "new_dist");
    EXPECT_NE(s.OutputWorkspace(), nullptr);
    act.Press(s.cmdCancel);
  });
  // Nothing left over means that both browse results and the message were really used.
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_EQ(extension_->frmGridLayersReturn(), nullptr);
  EXPECT_FALSE(extension_->ShouldContinue());
}

}  // namespace
}  // namespace quarnel
