// Steps 1 and 3 of the distances-at-points wizard through the test driver:
// the lists the map gives, the counts, Next's refusals (spatial reference,
// tables that do not fit) and its record; the output step's proposed table,
// the typed-path rule, the field lists and names, the options an empty list
// disables, and OK, Back and Cancel.
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/Actions.h"
#include "platform/host/app/Map.h"
#include "tests/tools/mahalanobis/at_points/AtPointsData.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/at_points/frmCovSourceVector.h"
#include "tools/mahalanobis/at_points/frmPointOutputOptions.h"

namespace quarnel {
namespace {

using fixtures::FieldSpec;

// Points with an integer identifier and a real field of one decimal
// (dBASE N(4,1)).
void WriteNarrowPoints(const std::string& path) {
  // GetDriverByName finds a driver after registration alone, and this helper runs before the base
  // class opens its map.
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  OGRSpatialReference sr;
  // EPSG 26912 is NAD83 / UTM zone 12N. The layer needs some reference, or step 1 would refuse it
  // for that reason first.
  sr.importFromEPSG(26912);
  OGRLayer* layer = ds->CreateLayer("narrow", &sr, wkbPoint);
  OGRFieldDefn id("ID", OFTInteger);
  OGRFieldDefn narrow("NARROW", OFTReal);
  narrow.SetWidth(4);
  narrow.SetPrecision(1);
  ASSERT_EQ(layer->CreateField(&id), OGRERR_NONE);
  ASSERT_EQ(layer->CreateField(&narrow), OGRERR_NONE);
  OGRFeature feature(layer->GetLayerDefn());
  feature.SetField("ID", 1);
  feature.SetField("NARROW", 2.5);
  OGRPoint point(1, 1);
  feature.SetGeometry(&point);
  ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
}

// The Show helpers queue a callback with the test driver and then show the form modally. The
// callback plays the user and runs while Show is waiting, so it must end with the form hidden or
// closed for the test to go on.
class AtPointsSteps : public AtPointsSession {
 protected:
  void SetUp() override {
    // A table that is both a mean vector and a covariance (one column, one
    // row), one of four variables, and points without a reference.
    fixtures::WriteDbf(dir_ / "one.dbf", {{"v", FieldSpec::Real}}, {{2.0}});
    // An identity matrix of four variables, sound in itself but one column too many for the three
    // means.
    fixtures::WriteDbf(dir_ / "cov4.dbf",
                       {{"a", FieldSpec::Real}, {"b", FieldSpec::Real}, {"c", FieldSpec::Real}, {"d", FieldSpec::Real}},
                       {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}});
    fixtures::WritePointShapefile(dir_ / "bare.shp", {{1, 1}, {2, 2}}, {{"NAME", FieldSpec::String}}, {{"x"}, {"y"}},
                                  0);
    WriteNarrowPoints(dir_ / "narrow.shp");
    extra_ = {"--table",    dir_ / "one.dbf",  "--table",    dir_ / "cov4.dbf",
              "--features", dir_ / "bare.shp", "--features", dir_ / "narrow.shp"};
    // Comes last because the base class opens the map with the layers in `extra_`, and their files
    // have to be on disk by then.
    AtPointsSession::SetUp();
  }

  void ShowSource(const std::function<void(frmCovSourceVector&, forms::Actions&)>& act) {
    auto step = forms::MakeForm<frmCovSourceVector>();
    step->ArcApplication(context_);
    // Queued before Show, since Show does not return until the form has gone.
    driver_->OnModal("frmCovSourceVector",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmCovSourceVector&>(f), a); });
    step->Show(forms::vbModal);
  }
  std::shared_ptr<frmPointOutputOptions> MakeOutput(const std::string& layer = "samples") {
    auto step = forms::MakeForm<frmPointOutputOptions>();
    step->ArcApplication(context_);
    // Clearing the layer first makes the one given next count as a change. The form proposes a
    // field name and fills its lists on a change and leaves them alone when the same layer is
    // given again. With an empty name the form stays without a layer.
    step->PointFeatureLayer(nullptr);
    if (!layer.empty()) step->PointFeatureLayer(Named<host::FeatureLayer>(layer));
    return step;
  }
  void ShowOutput(frmPointOutputOptions& step,
                  const std::function<void(frmPointOutputOptions&, forms::Actions&)>& act) {
    driver_->OnModal("frmPointOutputOptions",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmPointOutputOptions&>(f), a); });
    step.Show(forms::vbModal);
  }
  static std::vector<std::string> Items(forms::ListBox& list) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.ListCount(); ++i) items.push_back(list.List(i));
    return items;
  }
  static std::vector<std::string> Items(forms::ComboBox& list) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.ListCount(); ++i) items.push_back(list.List(i));
    return items;
  }
};

TEST_F(AtPointsSteps, SourceStepListsPointLayersAndTheTablesThatCanServe) {
  // Selected before the step opens, so that one listed layer has a selection and its neighbours
  // have none.
  Named<host::FeatureLayer>("samples")->Select({1, 4, 7});
  ShowSource([&](frmCovSourceVector& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), " Point Layer and Statistical Matrices [Step 1 of 3]:");
    EXPECT_EQ(Items(s.lbxPointLayers),
              (std::vector<std::string>{"1]  points", "2]  points_geo", "3]  samples", "4]  bare", "5]  narrow"}));
    // A text column rules a table out; one column and one row serve as both.
    EXPECT_EQ(Items(s.lbxMean), (std::vector<std::string>{"1]  means", "2]  one"}));
    // A covariance table must have as many rows as columns. The 3 by 1 means therefore stays out,
    // while the 1 by 1 table one appears in both lists.
    EXPECT_EQ(Items(s.lbxCov),
              (std::vector<std::string>{"1]  cov", "2]  tight", "3]  singular", "4]  one", "5]  cov4"}));
    EXPECT_FALSE(s.optUseAll.Enabled());
    EXPECT_EQ(s.lblAll.Caption(), "n = [No Layer Selected]");
    EXPECT_FALSE(s.cmdOK.Enabled());
    // Picking a layer also sets the choice of points. Row 2, samples, has three selected and moves
    // the option to the selected points; row 0 has none, so the option goes back to all points and
    // the other is disabled.
    act.Pick(s.lbxPointLayers, 2);
    EXPECT_TRUE(s.optUseSelected.Value());
    EXPECT_EQ(s.lblAll.Caption(), "n = 10 points");
    EXPECT_EQ(s.lblSelected.Caption(), "n = 3 of 10 points");
    act.Pick(s.lbxPointLayers, 0);
    EXPECT_TRUE(s.optUseAll.Value());
    EXPECT_FALSE(s.optUseSelected.Enabled());
    EXPECT_EQ(s.lblSelected.Caption(), "n = 0 of 10 points");
    // Returns to samples, so the record checked after the form closes must have the three selected
    // points and not the state of the layer picked in between.
    act.Pick(s.lbxPointLayers, 2);
    act.Pick(s.lbxMean, 0);
    // Next stays disabled until a layer, a mean table and a covariance table have been picked.
    EXPECT_FALSE(s.cmdOK.Enabled());
    act.Pick(s.lbxCov, 0);
    ASSERT_TRUE(s.cmdOK.Enabled());
    act.Press(s.cmdOK);
    // Next hides the form without destroying it, so `s` can still be read here.
    EXPECT_FALSE(s.Visible());
  });
  const auto result = extension_->frmMahalVectorSource();
  ASSERT_TRUE(result && result->Points && result->Tables);
  EXPECT_EQ(result->Points->Layer, Named<host::FeatureLayer>("samples"));
  EXPECT_FALSE(result->Points->UseAllPoints);
  EXPECT_EQ(result->Points->FeatureCount, 10);
  EXPECT_EQ(result->Points->SelectedCount, 3);
  EXPECT_EQ(result->Tables->MeanVector, Table("means"));
  EXPECT_EQ(result->Tables->Covariance, Table("cov"));
  EXPECT_TRUE(extension_->ShouldContinue());
  // The number of the step to show next, so a Next on step 1 leaves 2.
  EXPECT_EQ(extension_->InputStep(), 2);
}

TEST_F(AtPointsSteps, SourceStepRefusesPointsWithoutAReferenceAndTablesThatDoNotFit) {
  ShowSource([&](frmCovSourceVector& s, forms::Actions& act) {
    act.Pick(s.lbxPointLayers, 3);
    act.Pick(s.lbxMean, 0);
    // Both faults are present at once: bare has no reference, and cov4 does not fit the means. The
    // reference is checked first, so the first press brings up the message box and not the report.
    act.Pick(s.lbxCov, 4);
    std::string warning;
    // Queued before the press, because the box opens and is answered inside the call to Press.
    driver_->OnModal("frmMsgBox", [&](forms::Form& box, forms::Actions& a) {
      EXPECT_EQ(box.Caption(), "ERROR: Unknown or Missing Spatial Reference:");
      warning = static_cast<forms::TextBox*>(box.Control("txtMessage"))->Text();
      a.Press(*box.Control("cmdYes"));
    });
    act.Press(s.cmdOK);
    EXPECT_NE(warning.find("Your Point dataset (bare) is missing a spatial reference.  This function must know"),
              std::string::npos)
        << warning;
    EXPECT_TRUE(s.Visible());
    // SetUp left this flag true, so finding it false shows that the step has not let the wizard go
    // on.
    EXPECT_FALSE(extension_->ShouldContinue());

    // Three means against four variables, with the tables' every problem.
    act.Pick(s.lbxPointLayers, 0);
    // The layer now has a reference, so the second press gets past that check and reaches the
    // tables, where three rows of means meet four columns.
    std::string report;
    driver_->OnModal("frmReportDialog", [&](forms::Form& viewer, forms::Actions& a) {
      EXPECT_EQ(viewer.Caption(), " Problems with Specified Statistical Matrices:");
      report = static_cast<forms::RichTextBox*>(viewer.Control("txtReport"))->Text();
      a.Close(viewer);
    });
    act.Press(s.cmdOK);
    EXPECT_EQ(report,
              "Problem - Incompatible Mean Vector and Covariance Matrices:\r\n  --> The number of rows in your Mean "
              "Vector (3) is not equal to the number of columns in your Covariance Matrix (4)\r\n");
    EXPECT_TRUE(s.Visible());
    EXPECT_EQ(extension_->frmMahalVectorSource(), nullptr);
    // Two refusals have left the form open. Cancel lets Show return, and the checks after it find
    // no record stored.
    act.Press(s.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->frmMahalVectorSource(), nullptr);
}

TEST_F(AtPointsSteps, OutputStepProposesATableInTheRememberedWorkspace) {
  // Joining an empty name gives the folder with a trailing slash, ready to put a file name behind.
  const std::string folder = dir_ / "";
  std::filesystem::create_directory(dir_ / "out.gdb");
  struct Case {
    std::string type, path;
    const char* existing;  // a file made first
    std::string shown;
    int32_t kind;
  } cases[] = {
      {"Shapefile", "", nullptr, folder + "M_Distance_Values.dbf", 1},
      {"Shapefile", dir_ / "", "M_Distance_Values.dbf", folder + "M_Distance_Values_2.dbf", 1},
      {"Something", "", nullptr, folder + "M_Distance_Values_2.dbf", 1},
  };
  // The cases depend on their order. The first proposes the plain name; the second makes a file of
  // that name and gets _2; the third makes nothing itself but still finds the second's file, so it
  // expects _2 as well. An empty path leads to the map's own folder, and an unknown workspace type
  // is treated like a shapefile folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    if (c.existing) fixtures::WriteDbf(dir_ / c.existing, {{"x", FieldSpec::Real}}, {{1.0}});
    extension_->SetDirectoryType(c.type);
    extension_->SetDirectoryPath(c.path);
    const auto step = MakeOutput();
    EXPECT_EQ(step->txtNewTable.Text(), c.shown);
    EXPECT_EQ(step->TableTarget().TableKind, c.kind);
    // Unloaded in each pass so that the next form starts from the directory settings of its own
    // case.
    forms::Unload(*step);
  }
}

TEST_F(AtPointsSteps, OutputStepTakesTypedTablePathsApart) {
  const auto step = MakeOutput();
  // The folder decides the kind. One ending in .gdb gives kind 2 and a bare table name; other
  // folders give kind 1, where the name gets .dbf and an extension already typed is replaced, so
  // dist.txt becomes dist.dbf. The full path keeps the text as typed.
  struct Case {
    std::string typed, folder, name;
    int32_t kind;
  } cases[] = {{"/data/dist", "/data", "dist.dbf", 1},
               {"/data/dist.txt", "/data", "dist.dbf", 1},
               {"/data/res.gdb/dist", "/data/res.gdb", "dist", 2},
               {"/data/res.GDB/dist", "/data/res.GDB", "dist.dbf", 1}};  // case matters
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    step->txtNewTable.SetText(c.typed);
    EXPECT_EQ(step->TableTarget().WorkspacePath, c.folder);
    EXPECT_EQ(step->TableTarget().TableName, c.name);
    EXPECT_EQ(step->TableTarget().TableKind, c.kind);
    EXPECT_EQ(step->TableTarget().FullPath, c.typed);
  }
  // An empty path cannot be confirmed for a new table.
  step->optNewTable.SetValue(true);
  step->txtNewTable.SetText("");
  EXPECT_FALSE(step->cmdOK.Enabled());
  forms::Unload(*step);
}

TEST_F(AtPointsSteps, OutputStepListsTheLayersFieldsAndProposesAFieldName) {
  // A remembered choice of 2 opens the step with the new field selected, which is why the name box
  // is enabled and the list of link fields is not.
  extension_->SetfrmMahalOutputChoice(2);
  const auto step = MakeOutput("samples");
  EXPECT_EQ(step->txtFieldName.Text(), "Mahal");
  EXPECT_EQ(step->lblPointName.Caption(), "Point Layer = samples");
  EXPECT_EQ(Items(step->cbxIDFields), (std::vector<std::string>{"1:  [PID]", "2:  [VAL]"}));
  // Distances go only into fields that hold real values, never the integer ID.
  EXPECT_EQ(Items(step->cbxExistingFields), (std::vector<std::string>{"1:  [VAL]"}));
  EXPECT_EQ(step->cbxIDFields.ListIndex(), 0);
  EXPECT_TRUE(step->optNewField.Value());
  EXPECT_TRUE(step->txtFieldName.Enabled());
  EXPECT_FALSE(step->cbxIDFields.Enabled());
  EXPECT_TRUE(step->cmdOK.Enabled());
  // The same layer again: no name proposed, lists as they were.
  step->cbxIDFields.SetListIndex(1);
  // The link field was moved to row 1 just before. Rebuilding the lists would put it back to 0, so
  // finding 1 afterwards shows that they were left alone.
  step->PointFeatureLayer(Named<host::FeatureLayer>("samples"));
  EXPECT_EQ(step->txtFieldName.Text(), "");
  EXPECT_FALSE(step->cmdOK.Enabled());
  EXPECT_EQ(step->cbxIDFields.ListIndex(), 1);
  // Another layer whose only field is text: nothing to write distances
  // into, so that option is off; its lists are rebuilt.
  step->optAddToExisting.SetValue(true);
  // The option was switched on just before, so this checks that a layer without a usable field
  // clears the choice as well as disabling it.
  step->PointFeatureLayer(Named<host::FeatureLayer>("bare"));
  EXPECT_EQ(Items(step->cbxIDFields), (std::vector<std::string>{"1:  [NAME]"}));
  EXPECT_TRUE(Items(step->cbxExistingFields).empty());
  EXPECT_FALSE(step->optAddToExisting.Enabled());
  EXPECT_FALSE(step->optAddToExisting.Value());
  EXPECT_EQ(step->txtFieldName.Text(), "");
  forms::Unload(*step);
}

TEST_F(AtPointsSteps, OutputStepOkStoresTheChoiceBackAndCancelStoreNothing) {
  // The typed names show how a new field name is made valid. A leading digit gets a z in front and
  // a space becomes an underscore; names are cut to the 10 characters dBASE allows, so
  // Mahalanobis_Distance ends at Mahalanobi. A name already in use, compared without regard to
  // case, gets a number, so val becomes val1 beside VAL.
  struct Case {
    int32_t choice;
    std::string fieldName;  // typed for a new field
    std::string stored;     // the name handed on
  } cases[] = {{0, "", "PID"},
               {1, "", "VAL"},
               {2, "2nd dist", "z2nd_dist"},
               {2, "Mahalanobis_Distance", "Mahalanobi"},
               {2, "val", "val1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // 7 matches none of the options, so the form opens with nothing chosen and the choice stored
    // later must come from the press in this pass.
    extension_->SetfrmMahalOutputChoice(7);
    const auto step = MakeOutput();
    ShowOutput(*step, [&](frmPointOutputOptions& s, forms::Actions& act) {
      EXPECT_FALSE(s.optNewTable.Value() || s.optAddToExisting.Value() || s.optNewField.Value());
      act.Choose(c.choice == 0 ? s.optNewTable : c.choice == 1 ? s.optAddToExisting : s.optNewField);
      if (c.choice == 1) act.Pick(s.cbxExistingFields, 0);
      if (c.choice == 2) act.SetText(s.txtFieldName, c.fieldName);
      if (c.choice == 0) act.SetText(s.txtNewTable, dir_ / "dist");
      act.Press(s.cmdOK);
    });
    const auto result = extension_->frmMahalOutputOptions();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Choice, c.choice);
    EXPECT_EQ(extension_->frmMahalOutputChoice(), c.choice);
    // A new field exists as a name alone, so its name is read from another member. For the other
    // two choices Field is set: to the link field PID for a table, and to the target VAL for an
    // existing field.
    EXPECT_EQ(c.choice == 2 ? result->NewFieldName : result->Field->Name(), c.stored);
    if (c.choice == 0) {
      EXPECT_EQ(result->WorkspacePath, dir_.path());
      EXPECT_EQ(result->TableName, "dist.dbf");
      EXPECT_EQ(result->WorkspaceKind, 1);
    }
    // One past the last of the three steps, which is how the forms say that the input is complete.
    EXPECT_EQ(extension_->InputStep(), 4);
    EXPECT_TRUE(extension_->ShouldContinue());
  }

  // Clears what the last case stored, so that a record found after Back or the close box could
  // only have come from them.
  extension_->SetfrmMahalOutputOptions(nullptr);
  extension_->SetfrmMahalOutputChoice(1);
  const auto step = MakeOutput();
  ShowOutput(*step, [&](frmPointOutputOptions& s, forms::Actions& act) {
    EXPECT_TRUE(s.optAddToExisting.Value());
    EXPECT_FALSE(s.txtNewTable.Enabled());
    EXPECT_EQ(s.txtNewTable.BackColor(), forms::vbButtonFace);
    act.Press(s.cmdBack);
  });
  EXPECT_TRUE(extension_->ShouldContinue());
  // Back and the close box both leave the form, but Back keeps the flag true and names step 2,
  // while closing sets it to false and so ends the wizard.
  EXPECT_EQ(extension_->InputStep(), 2);
  // The same form object is shown a second time, which works because Back hides it without
  // unloading it.
  ShowOutput(*step, [&](frmPointOutputOptions& s, forms::Actions& act) { act.Close(s); });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->frmMahalOutputOptions(), nullptr);
  EXPECT_EQ(extension_->frmMahalOutputChoice(), 1);
}

// A refused OK leaves the choice remembered from the last accepted one.
TEST_F(AtPointsSteps, OutputStepRefusesAnExistingFieldWithTooFewDecimalsForTheDistances) {
  // Remembers 0, a new table, while the test goes on to choose the existing field, which is 1. A
  // refused OK that stored its choice too early would show up as 1 at the end.
  extension_->SetfrmMahalOutputChoice(0);
  const auto step = MakeOutput("narrow");
  // The field is listed because it holds real numbers; its decimals are not looked at until OK is
  // pressed.
  EXPECT_EQ(Items(step->cbxExistingFields), (std::vector<std::string>{"1:  [NARROW]"}));
  ShowOutput(*step, [&](frmPointOutputOptions& s, forms::Actions& act) {
    act.Choose(s.optAddToExisting);
    // One decimal would round 2.970 to 3.0: refused at OK, the step stays.
    driver_->ExpectMessageBox(forms::vbOK, "The field 'NARROW' keeps 1 decimals; the distances are written with 8.");
    act.Press(s.cmdOK);
    EXPECT_TRUE(s.Visible());
    act.Press(s.cmdCancel);
  });
  EXPECT_FALSE(extension_->frmMahalOutputOptions());
  EXPECT_EQ(extension_->frmMahalOutputChoice(), 0);
  EXPECT_FALSE(extension_->ShouldContinue());
  // Nothing may be left waiting in the driver. If the message box had not appeared, its
  // expectation would still be pending and counted here.
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel
