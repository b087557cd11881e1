// Step 3 of the import wizard through the test driver: the variable labels,
// the layer entries and their preselection by name, the field lists of
// polygon layers, the layout for the number of variables, Next's enabling,
// and the records Next and Back store and a later showing restores.
#include <gtest/gtest.h>

#include "common/ExportedPolygonFields.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/data/raster/RasterBand.h"
#include "shell/clsExtension.h"
#include "tests/tools/import_r/ImportWizardSession.h"
#include "tools/import_r/ImportStep2Result.h"
#include "tools/import_r/ImportStep3Result.h"
#include "tools/import_r/frmRImport_3.h"

namespace quarnel {
namespace {

// Names are compared without regard to case, and a name enters the brackets only when no earlier
// one equals it. With slope, Slope, slp, SLP the second repeats the first and the fourth repeats
// the third, which leaves "slope [aka slp]". The first name keeps its own spelling, as Dist does.
TEST(VariableLabelRule, ListsTheNamesThatDifferFromEveryEarlierFilesName) {
  struct Case {
    const char *c, *b, *p, *e, *label;
  } cases[] = {
      {"elev", "elev", "ELEV", "elev", "elev"},
      {"elev", "elevation", "elev", "dem", "elev [aka elevation, dem]"},
      {"slope", "Slope", "slp", "SLP", "slope [aka slp]"},
      {"tpi", "tpi", "tpi", "tpi300", "tpi [aka tpi300]"},
      {"Dist", "dist", "DIST", "dIST", "Dist"},
      {"a", "b", "c", "d", "a [aka b, c, d]"},
      {"a", "b", "b", "a", "a [aka b]"},
  };
  for (const Case& k : cases) EXPECT_EQ(VariableLabel(k.c, k.b, k.p, k.e), k.label);
}

// Checks inside a ShowStep lambda see the open form; checks after it see what leaving the form
// stored in extension_. step_ lives as long as the test, so one form can be shown several times.
class Step3Test : public ImportWizardSession {
 protected:
  // The names are picked to collide: Slope_pct holds the name slope and stands before it, dem sits
  // inside a group, and landsat has three bands. The layer slope has one text field and two
  // numeric ones, zones has no numeric field, and pts is a point layer that the lists must leave
  // out.
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 2;
    spec.height = 2;
    fixtures::WriteFloatTiff(dir_ / "Slope_pct.tif", spec, std::vector<float>(4, 1));
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(4, 1));
    spec.bands = 3;
    fixtures::WriteFloatTiff(dir_ / "landsat.tif", spec, std::vector<float>(12, 1));
    const std::vector<std::vector<std::vector<std::array<double, 2>>>> square{
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}};
    fixtures::WritePolygonShapefile(dir_ / "slope.shp", square,
                                    {{"NAME", fixtures::FieldSpec::String},
                                     {"VAL", fixtures::FieldSpec::Integer},
                                     {"AREA2", fixtures::FieldSpec::Real}},
                                    {{std::string("x"), 1, 2.5}});
    fixtures::WritePolygonShapefile(dir_ / "zones.shp", square, {{"NAME", fixtures::FieldSpec::String}},
                                    {{std::string("z")}});
    fixtures::WritePointShapefile(dir_ / "pts.shp", {{1, 1}}, {{"VAL", fixtures::FieldSpec::Integer}}, {{1}});
    // The order here fixes the list indices used below. Index 0 is the prompt, Slope_pct is 1, the
    // landsat bands are 2 to 4, slope is 5, zones is 6 and dem is 7; pts takes no place. Adding or
    // moving a layer shifts these numbers.
    OpenLayers({RasterLayer("Slope_pct", dir_.path(), "Slope_pct.tif"),
                RasterLayer("landsat", dir_.path(), "landsat.tif"), FeatureLayer("slope", dir_.path(), "slope"),
                FeatureLayer("pts", dir_.path(), "pts"), FeatureLayer("zones", dir_.path(), "zones"),
                GroupLayer("grp", {RasterLayer("dem", dir_.path(), "dem.tif")})});
  }
  // Step 2's files with these names (the same in all four unless given).
  void StoreVariables(const std::vector<std::string>& names, std::vector<std::string> evalNames = {}) {
    auto files = std::make_shared<ImportStep2Result>();
    for (RFileKind kind : kRFileKinds) {
      files->File(kind) = std::make_shared<StatsFileRecord>();
      files->File(kind)->Names = names;
    }
    // Other names for EvalPoints alone make the labels differ: elev in three files and dem in this
    // one give "elev [aka dem]".
    if (!evalNames.empty()) files->EvalPoints->Names = evalNames;
    extension_->SetfrmImportStep2Return(files);
  }
  static std::vector<std::string> Items(forms::ComboBox& list) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.ListCount(); ++i) items.push_back(list.List(i));
    return items;
  }
  std::shared_ptr<frmRImport_3> step_ = forms::MakeForm<frmRImport_3>();
};

TEST_F(Step3Test, ListsRastersBandsAndPolygonLayersAndPreselectsTheNameOfTheLabelElseTheFirstHoldingIt) {
  StoreVariables({"slope", "DEM", "b2", "elev", "val"}, {"slope", "DEM", "b2", "dem", "val"});
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(Items(d.Row(1).cbxLayers),
              (std::vector<std::string>{"Select Layer from List Below...", "Slope_pct......RASTER",
                                        "landsat [Band 1]......RASTER BAND", "landsat [Band 2]......RASTER BAND",
                                        "landsat [Band 3]......RASTER BAND", "slope......POLYGON LAYER",
                                        "zones......POLYGON LAYER", "dem......RASTER"}));
    EXPECT_EQ(Items(d.Row(10).cbxLayers), Items(d.Row(1).cbxLayers));
    EXPECT_EQ(d.Row(1).lblVarTrueName.Caption(), "slope");
    EXPECT_EQ(d.Row(4).lblVarTrueName.Caption(), "elev [aka dem]");
    EXPECT_EQ(d.Row(1).cbxLayers.ListIndex(), 5);  // the polygon layer slope, not Slope_pct before it
    EXPECT_EQ(d.Row(2).cbxLayers.ListIndex(), 7);  // dem, inside its group
    // No short name equals b2, so the first one that holds it wins, case aside: landsat_B2, at 3
    // because band 1 is at 2.
    EXPECT_EQ(d.Row(3).cbxLayers.ListIndex(), 3);  // landsat_B2
    EXPECT_EQ(d.Row(4).cbxLayers.ListIndex(), 0);  // no short name holds "elev [aka dem]"
    // val is a field of slope, and field names take no part in the match.
    EXPECT_EQ(d.Row(5).cbxLayers.ListIndex(), 0);
    EXPECT_EQ(d.Row(6).cbxLayers.ListIndex(), 0);  // beyond the variables
    EXPECT_EQ(d.ReturnPossibleListIndex(11), 0);
    // Rows 4 and 5 are on the prompt, and one such row among the variables is enough to hold Next
    // back.
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  // The close box leaves step 5 and no wish to continue; Next leaves 4 and Back leaves 2, each
  // with ShouldContinue true.
  EXPECT_EQ(extension_->InputStep(), 5);
  EXPECT_FALSE(extension_->ShouldContinue());
}

// Three numbers follow from the frame: the buttons lie 45 further down, the client height is 405
// more and the grip 165 more, so 1575 gives 1620, 1980 and 1740. A second and a third row add 1103
// each, but ten rows give 11505 where 1575 + 9 * 1103 is 11502, so no single step yields all the
// heights. Two variables come last to show that the form shrinks and hides rows again after ten.
TEST_F(Step3Test, LaysTheRowsOutForTheNumberOfVariables) {
  struct Case {
    int32_t variables;
    int32_t frame, buttons, client, grip;
    int32_t shownRows;
  } cases[] = {{1, 1575, 1620, 1980, 1740, 1},
               {3, 3781, 3826, 4186, 3946, 3},
               {10, 11505, 11550, 11910, 11670, 10},
               {11, 11505, 11550, 11910, 11670, 10},
               {2, 2678, 2723, 3083, 2843, 2}};
  int32_t top = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables);
    std::vector<std::string> names;
    for (int32_t v = 1; v <= c.variables; ++v) names.push_back("v" + std::to_string(v));
    StoreVariables(names);
    // The answer is queued before ShowStep because a message box holds up the code that opened it
    // until it is answered.
    if (c.variables > 10) driver_->ExpectMessageBox(forms::vbOK, "This function allows a maximum of 10 variables.");
    ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
      EXPECT_EQ(d.imgBack.Height(), c.frame);
      EXPECT_EQ(d.cmdOK.Top(), c.buttons);
      EXPECT_EQ(d.cmdBack.Top(), c.buttons);
      EXPECT_EQ(d.ScaleHeight(), c.client);
      EXPECT_EQ(d.imgCornerBars.Top(), c.grip);
      for (int32_t k = 1; k <= 10; ++k) {
        EXPECT_EQ(d.Row(k).cbxLayers.Visible(), k <= c.shownRows) << k;
        EXPECT_EQ(d.Row(k).lblVarTrueName.Visible(), k <= c.shownRows) << k;
      }
      if (top < 0) top = d.Top();
      EXPECT_EQ(d.Top(), top);  // refitting the height keeps the top
      // Every shown row on a raster: Next goes on, except past ten variables.
      for (int32_t k = 1; k <= c.shownRows; ++k) a.Pick(d.Row(k).cbxLayers, 1);
      EXPECT_EQ(d.cmdOK.Enabled(), c.variables <= 10);
      a.Press(d.cmdBack);
    });
  }
  // An empty queue means the expected box did appear, and the count of one means the cases up to
  // ten variables raised none.
  EXPECT_EQ(driver_->PendingCount(), 0u);
  const auto& boxes = driver_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt.find('@'), std::string::npos);  // no address to write to
}

TEST_F(Step3Test, APolygonRowShowsItsNumericFieldsAndNextWaitsForOne) {
  // Neither val nor AREA is part of a short name, only of field names, so both rows start on the
  // prompt and the test does each pick itself.
  StoreVariables({"val", "AREA"});
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    auto& row = d.Row(1);
    // No short name holds "val": the row starts on the prompt.
    EXPECT_EQ(row.cbxLayers.ListIndex(), 0);
    EXPECT_FALSE(row.cbxFields.Visible());
    a.Pick(row.cbxLayers, "slope......POLYGON LAYER");
    EXPECT_TRUE(row.cbxFields.Visible());
    EXPECT_TRUE(row.lblAttField.Visible());
    // NAME is text and is left out, so VAL is at 0 and AREA2 at 1 in this list.
    EXPECT_EQ(Items(row.cbxFields), (std::vector<std::string>{"VAL", "AREA2"}));
    EXPECT_EQ(row.cbxFields.ListIndex(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());  // row 2 is on the prompt
    a.Pick(d.Row(2).cbxLayers, "zones......POLYGON LAYER");
    EXPECT_TRUE(d.Row(2).lblAttField.Visible());
    EXPECT_EQ(d.Row(2).cbxFields.ListCount(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());  // a polygon layer without numeric fields
    a.Pick(d.Row(2).cbxLayers, "dem......RASTER");
    EXPECT_FALSE(d.Row(2).cbxFields.Visible());
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Pick(row.cbxFields, "AREA2");
    // Going back to the prompt drops the choice of AREA2. Picking the layer again fills the list
    // afresh, which is why the field has to be picked a second time before Next.
    a.Pick(row.cbxLayers, 0);
    EXPECT_FALSE(row.cbxFields.Visible());
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Pick(row.cbxLayers, "slope......POLYGON LAYER");
    EXPECT_EQ(row.cbxFields.Text(), "VAL");  // the first field again
    a.Pick(row.cbxFields, "AREA2");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(extension_->InputStep(), 4);
  EXPECT_TRUE(extension_->ShouldContinue());
  const auto stored = extension_->frmImportStep3Return();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->Variables.size(), 2u);
  const auto& polygon = stored->Variables[0];
  EXPECT_EQ(polygon.Label, "val");
  // The stored object differs by kind: the layer itself for polygons, and a band for a raster
  // entry, even where the entry names the whole raster dem.
  EXPECT_TRUE(host::TryQuery<host::FeatureLayer>(polygon.Layer));
  EXPECT_EQ(polygon.ListText, "slope......POLYGON LAYER");
  EXPECT_EQ(polygon.LayerIndex, 5);
  EXPECT_EQ(polygon.FieldName, "AREA2");
  // The index counts within the list of numeric fields, where AREA2 is 1, and not within the
  // table, where NAME puts it at 2.
  EXPECT_EQ(polygon.FieldIndex, 1);
  EXPECT_EQ(polygon.ShortName, "slope");
  const auto& raster = stored->Variables[1];
  EXPECT_TRUE(host::TryQuery<host::RasterBand>(raster.Layer));
  EXPECT_EQ(raster.FieldName, "");
  // Minus one stands for no field, since 0 would name the first one.
  EXPECT_EQ(raster.FieldIndex, -1);
  EXPECT_EQ(raster.ShortName, "dem");

  // Shown again (Back from step 4): every row as chosen, the polygon row's
  // list shown with its stored field.
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(d.Row(1).cbxLayers.ListIndex(), 5);
    EXPECT_TRUE(d.Row(1).cbxFields.Visible());
    EXPECT_EQ(d.Row(1).cbxFields.Text(), "AREA2");
    EXPECT_EQ(d.Row(2).cbxLayers.Text(), "dem......RASTER");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Press(d.cmdCancel);
  });
  // Cancel discards the result that Next had stored and also unloads the form.
  EXPECT_FALSE(extension_->frmImportStep3Return());
  EXPECT_FALSE(step_->IsLoaded());
}

TEST_F(Step3Test, APolygonLayerTheExportReadProposesTheFieldItReadWhereTheLayerStillHasIt) {
  // The exported column carries the layer's name only; the field the export
  // read is proposed, preselected or picked, and a user's choice still holds.
  ForgetExportedFields();
  // Earlier records are forgotten first, so that only these two count. The key is the layer's
  // name, and zones gets a field its table lacks to show that a proposal is checked against the
  // layer.
  RememberExportedField("slope", "AREA2");
  RememberExportedField("zones", "GONE");
  StoreVariables({"slope", "zones"});
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(d.Row(1).cbxLayers.Text(), "slope......POLYGON LAYER");
    EXPECT_EQ(d.Row(1).cbxFields.Text(), "AREA2");
    a.Pick(d.Row(2).cbxLayers, "slope......POLYGON LAYER");
    // The proposal belongs to the layer, not to the row or its variable: this row stands for zones
    // and still gets AREA2.
    EXPECT_EQ(d.Row(2).cbxFields.Text(), "AREA2");
    a.Pick(d.Row(2).cbxFields, "VAL");
    a.Pick(d.Row(2).cbxLayers, "zones......POLYGON LAYER");
    EXPECT_EQ(d.Row(2).cbxFields.ListCount(), 0);  // no numeric field, none named GONE
    a.Pick(d.Row(2).cbxLayers, "slope......POLYGON LAYER");
    a.Pick(d.Row(2).cbxFields, "VAL");
    a.Press(d.cmdBack);
  });
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(d.Row(2).cbxFields.Text(), "VAL");  // the stored choice, not the proposal
    a.Close(d);
  });
  // A layer the export never read starts on its first field.
  ForgetExportedFields();
  // A remembered field and a stored choice both come before the first field, so both have to go,
  // and a new form starts without earlier picks.
  extension_->SetfrmImportStep3Return(nullptr);
  StoreVariables({"slope"}, {"slope"});
  auto step = forms::MakeForm<frmRImport_3>();
  ShowStep<frmRImport_3>(*step, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(d.Row(1).cbxFields.Text(), "VAL");
    a.Close(d);
  });
}

TEST_F(Step3Test, ARowPreselectedToAPolygonLayerShowsTheFieldItWillStore) {
  // No short name equals zone, so the first that holds it, zones, is taken. VAL leaves row 2 on
  // the prompt, so Next has two reasons to stay disabled.
  StoreVariables({"zone", "VAL"});
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) {
    // "zone" preselects the polygon layer zones, which has no numeric field.
    EXPECT_EQ(d.Row(1).cbxLayers.Text(), "zones......POLYGON LAYER");
    EXPECT_TRUE(d.Row(1).cbxFields.Visible());
    EXPECT_TRUE(d.Row(1).lblAttField.Visible());
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  StoreVariables({"slope"}, {"slope"});
  auto step = forms::MakeForm<frmRImport_3>();
  ShowStep<frmRImport_3>(*step, [&](frmRImport_3& d, forms::Actions& a) {
    a.Pick(d.Row(1).cbxLayers, "slope......POLYGON LAYER");
    a.Press(d.cmdBack);
  });
  // Back stored the choice; the next showing restores the polygon row visibly.
  ShowStep<frmRImport_3>(*step, [&](frmRImport_3& d, forms::Actions& a) {
    EXPECT_EQ(d.Row(1).cbxLayers.Text(), "slope......POLYGON LAYER");
    EXPECT_TRUE(d.Row(1).cbxFields.Visible());
    EXPECT_EQ(d.Row(1).cbxFields.Text(), "VAL");
    a.Close(d);
  });
}

TEST_F(Step3Test, BackStoresRowsOnThePromptAndAMissingStep2ResultIsAnErrorReport) {
  // Neither name is found in a short name, so both rows stay on the prompt. Back stores them all
  // the same, while Next would be disabled.
  StoreVariables({"nothing1", "nothing2"});
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) { a.Press(d.cmdBack); });
  EXPECT_EQ(extension_->InputStep(), 2);
  EXPECT_TRUE(extension_->ShouldContinue());
  const auto stored = extension_->frmImportStep3Return();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->Variables.size(), 2u);
  EXPECT_EQ(stored->Variables[1].ListText, "Select Layer from List Below...");
  EXPECT_EQ(stored->Variables[1].LayerIndex, 0);
  EXPECT_EQ(stored->Variables[1].FieldIndex, -1);
  EXPECT_EQ(stored->Variables[1].ShortName, "");

  // Without step 2's result there are no names to build the rows from. The step still comes up and
  // has to be closed, and the failure arrives as one report.
  extension_->SetfrmImportStep2Return(nullptr);
  ShowStep<frmRImport_3>(*step_, [&](frmRImport_3& d, forms::Actions& a) { a.Close(d); });
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("ArcApplication"), std::string::npos);
}

}  // namespace
}  // namespace quarnel
