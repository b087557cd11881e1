// The sample source step: the category value list, the options a map
// allows, the point counts, Next's record and its spatial-reference refusal.
#include <gtest/gtest.h>

#include "common/FieldsAndBands.h"
#include "platform/forms/Actions.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/CategoryValueList.h"
#include "tools/mahalanobis/shared/frmCovSourceBasic.h"

namespace quarnel {
namespace {

using namespace statistics_data;
using fixtures::FieldSpec;
using fixtures::FieldValue;

// Builds value lists from small one-field tables, without a map or a form.
class ValueList : public testing::Test {
 protected:
  // Writes the values as the records of a dBASE table with the single field F, opens it through
  // the shapefile workspace and returns the list built from that field.
  CategoryValueList Build(FieldSpec::Kind kind, const std::vector<FieldValue>& values) {
    std::vector<std::vector<FieldValue>> rows;
    for (const FieldValue& value : values) rows.push_back({value});
    // A new name for each call, t1, t2 and so on, because the calls of one test share a folder.
    const std::string name = "t" + std::to_string(++tables_);
    fixtures::WriteDbf(dir_ / (name + ".dbf"), {{"F", kind}}, rows);
    auto workspace = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir_.path()));
    auto table = workspace->OpenTable(name);
    return BuildCategoryValueList(table, table->FindField("F"));
  }
  fixtures::TempDir dir_;
  int tables_ = 0;
};

// Texts that differ only in letter case become one row with the spelling met first: b, A, a, B
// gives A and b. The order is by character code, capitals first, so Water comes before forest.
// Nulls give no row, and a field with nothing but nulls gives an empty list. Numbers sort by
// value, and 0.1 and 0.1000000001 stay two rows.
TEST_F(ValueList, EachValueOnceInOrderTextsMergedByLetterCase) {
  struct Case {
    FieldSpec::Kind kind;
    std::vector<FieldValue> values;
    std::vector<std::string> rows;
  } cases[] = {
      {FieldSpec::Integer, {3, 1, 2, 1, 3}, {"1", "2", "3"}},
      {FieldSpec::Real, {2.5, 0.0, -1.25, 2.5}, {"-1.25", "0", "2.5"}},
      {FieldSpec::Real, {1e-7, 1234567.5, 0.1, 0.1000000001}, {"1E-07", "0.1", "0.1000000001", "1234567.5"}},
      {FieldSpec::String, {"b", "A", "a", "B"}, {"A", "b"}},
      {FieldSpec::String, {"forest", "Water", "FOREST", "wat er"}, {"Water", "forest", "wat er"}},
      {FieldSpec::Integer, {std::monostate{}, 4, std::monostate{}}, {"4"}},
      {FieldSpec::String, {std::monostate{}}, {}},
  };
  for (const Case& c : cases) {
    const CategoryValueList list = Build(c.kind, c.values);
    EXPECT_EQ(list.text, c.kind == FieldSpec::String);
    EXPECT_EQ(list.rows, c.rows);
    // A numeric list carries a number beside each row's text, so the two vectors must have the
    // same length.
    if (!list.text) {
      EXPECT_EQ(list.numbers.size(), list.rows.size());
    }
  }
}

// Runs the source form as a modal dialog over a chosen set of layers and reads what it leaves in
// the extension.
class SourceStep : public MahalSession {
 protected:
  void Open(const std::vector<std::string>& layers) { OpenMap(layers); }
  // Shows a new form and runs act on it while it is open. The handler is registered first because
  // a modal Show does not return until the form closes; act therefore has to end with OK or
  // Cancel.
  void Show(const std::function<void(frmCovSourceBasic&, forms::Actions&)>& act) {
    step_ = forms::MakeForm<frmCovSourceBasic>();
    step_->ArcApplication(context_);
    // The handler is tied to the form's name, which is what makes the cast to frmCovSourceBasic
    // valid.
    driver_->OnModal("frmCovSourceBasic",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmCovSourceBasic&>(f), a); });
    step_->Show(forms::vbModal);
  }
  // Held by the fixture, so the form object lives on after its dialog has closed.
  std::shared_ptr<frmCovSourceBasic> step_;
};

// A remembered option counts only if the map has a layer for it. With a.tif and points, a
// remembered 2 still opens on the points, since a.tif offers no categories; with land.tif and
// soils, a remembered 1 opens on the raster. With neither kind of layer, both options are off and
// disabled.
TEST_F(SourceStep, TheOptionsFollowWhatTheMapHolds) {
  const auto all = WriteLandscape(dir_);
  struct Case {
    std::vector<std::string> layers;
    // 1 stands for points and 2 for the raster, as the later tests read them back; with 0 the form
    // opens on the points.
    int32_t remembered;
    bool points, raster, pointsEnabled, rasterEnabled;
  } cases[] = {
      {{all.begin(), all.end()}, 0, true, false, true, true},
      {{all.begin(), all.end()}, 2, false, true, true, true},
      {{"--raster", dir_ / "a.tif", "--features", dir_ / "points.shp"}, 2, true, false, true, false},
      {{"--raster", dir_ / "land.tif", "--features", dir_ / "soils.shp"}, 1, false, true, false, true},
      {{"--raster", dir_ / "a.tif"}, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers.size());
    // One test runs several maps, so the application of the case before is shut down and replaced,
    // along with its class registry, before the next map opens.
    if (application_->Started()) {
      application_->Shutdown();
      application_ = std::make_shared<host::Application>();
      registry_ = std::make_shared<host::ClassRegistry>();
    }
    Open(c.layers);
    // Set before the form is shown, since the option has to be in place when the form opens.
    extension_->SetInitialSourceOption(c.remembered);
    Show([&](frmCovSourceBasic& s, forms::Actions& act) {
      EXPECT_EQ(s.optPointTheme.Value(), c.points);
      EXPECT_EQ(s.optRaster.Value(), c.raster);
      EXPECT_EQ(s.optPointTheme.Enabled(), c.pointsEnabled);
      EXPECT_EQ(s.optRaster.Enabled(), c.rasterEnabled);
      // Opening on an option is not enough for OK; no layer has been picked yet.
      EXPECT_FALSE(s.cmdOK.Enabled());
      act.Press(s.cmdCancel);
    });
  }
}

// Picks the layer without a selection first and the one with three selected points second, so the
// choice between all and selected points is seen to follow the picked layer both ways.
TEST_F(SourceStep, APointLayerWithASelectionPreselectsTheSelectedPoints) {
  Open(WriteLandscape(dir_));
  Named<host::FeatureLayer>("points")->Select({1, 5, 6});
  Show([&](frmCovSourceBasic& s, forms::Actions& act) {
    EXPECT_EQ(s.lbxPointLayers.List(0), "1]  points");
    EXPECT_EQ(s.lbxPointLayers.List(1), "2]  points_geo");
    // No layer is picked yet, so there are no points to choose between.
    EXPECT_FALSE(s.optUseAll.Enabled());
    act.Pick(s.lbxPointLayers, 1);
    EXPECT_TRUE(s.optUseAll.Value());
    // With nothing selected, the step must not offer the selected points, as the sample would be
    // empty.
    EXPECT_FALSE(s.optUseSelected.Enabled());
    EXPECT_EQ(s.lblSelected.Caption(), "n = 0 of 10 points");
    act.Pick(s.lbxPointLayers, 0);
    EXPECT_TRUE(s.optUseSelected.Value());
    EXPECT_EQ(s.lblAll.Caption(), "n = 10 points");
    EXPECT_EQ(s.lblSelected.Caption(), "n = 3 of 10 points");
    act.Press(s.cmdOK);
  });
  // Read after the dialog has closed: OK leaves the record in the extension, where the next step
  // finds it.
  const auto result = extension_->frmCovSourceReturn();
  ASSERT_TRUE(result && result->Points);
  EXPECT_EQ(result->SourceKind, kSourcePoints);
  EXPECT_EQ(result->Points->Layer, Named<host::FeatureLayer>("points"));
  EXPECT_FALSE(result->Points->UseAllPoints);
  EXPECT_EQ(result->Points->FeatureCount, 10);
  EXPECT_EQ(result->Points->SelectedCount, 3);
  EXPECT_EQ(extension_->InitialSourceOption(), 1);
  // OK moves the wizard on to step 2, and ShouldContinue tells the caller to show it.
  EXPECT_EQ(extension_->InputStep(), 2);
  EXPECT_TRUE(extension_->ShouldContinue());
}

// Goes through a whole-number, a text and a decimal field of the same category raster. The stored
// value must have the field's own kind, so category 3 is kept as the number 3 and not as the text
// of its row.
TEST_F(SourceStep, ACategoryOfATextOrNumericFieldGoesIntoTheRecord) {
  Open(WriteLandscape(dir_));
  struct Case {
    int field;
    std::vector<std::string> values;
    // Row 0 of the value list is the prompt, so the first category is row 1: pick 3 in the first
    // case is "3", and pick 2 in the second is O'Hara.
    int pick;
    host::Variant stored;
  } cases[] = {
      {0, {"Select Category Value from List Below:", "1", "2", "3", "4"}, 3, host::Variant(3.0)},
      {1, {"Select Category Value from List Below:", "Forest", "O'Hara", "Water"}, 2, host::Variant("O'Hara")},
      {2, {"Select Category Value from List Below:", "0.25", "1", "2.5"}, 3, host::Variant(2.5)},
  };
  for (const Case& c : cases) {
    Show([&](frmCovSourceBasic& s, forms::Actions& act) {
      // The map also has point layers, so the raster option has to be chosen before its lists are
      // used.
      act.Choose(s.optRaster);
      EXPECT_EQ(s.lbxLayers.List(0), "1]  land");
      act.Pick(s.lbxLayers, 0);
      EXPECT_EQ(s.lbxFields.ListCount(), 3);  // Value, Name, Weight
      act.Pick(s.lbxFields, c.field);
      std::vector<std::string> values;
      for (int32_t i = 0; i < s.cbxValue.ListCount(); ++i) values.push_back(s.cbxValue.List(i));
      EXPECT_EQ(values, c.values);
      // Picking a field leaves the prompt showing, and the prompt is no category, so OK stays
      // disabled until a value is picked.
      EXPECT_FALSE(s.cmdOK.Enabled());
      act.Pick(s.cbxValue, c.pick);
      EXPECT_TRUE(s.cmdOK.Enabled());
      act.Press(s.cmdOK);
    });
    const auto region = extension_->frmCovSourceReturn()->Region;
    ASSERT_TRUE(region);
    EXPECT_EQ(region->BandName, "land");
    EXPECT_EQ(region->Value, c.stored);
    EXPECT_EQ(region->IsTextField, c.field == 1);
    // FieldIndex refers to the band's attribute table, where positions may differ from those in
    // the form's list, so the field is compared by name.
    EXPECT_EQ(ReturnBandAttributeTable(region->Band)->Fields()->Field(region->FieldIndex)->Name(),
              std::vector<std::string>({"Value", "Name", "Weight"})[static_cast<size_t>(c.field)]);
  }
  EXPECT_EQ(extension_->InitialSourceOption(), 2);
}

// OK on a layer without a spatial reference must show an error that names the layer, keep the form
// open and store no record.
TEST_F(SourceStep, ASourceWithoutASpatialReferenceIsRefused) {
  // The closing 0, like spec.epsg = 0 below, writes the data without a spatial reference.
  fixtures::WritePointShapefile(dir_ / "bare.shp", {{1, 1}, {2, 2}}, {{"N", FieldSpec::Integer}}, {{1}, {2}}, 0);
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  spec.epsg = 0;
  WriteCategoryRaster(dir_ / "plain.tif", spec, {1, 1, 2, 2}, {{1, "x", 0}, {2, "y", 0}});
  Open({"--features", dir_ / "bare.shp", "--raster", dir_ / "plain.tif"});
  Show([&](frmCovSourceBasic& s, forms::Actions& act) {
    act.Pick(s.lbxPointLayers, 0);
    // Registered before OK is pressed, because the message box opens during that press and has to
    // be answered for the press to return.
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) {
      EXPECT_EQ(box.Caption(), "ERROR: Unknown or Missing Spatial Reference:");
      const auto text = static_cast<forms::TextBox*>(box.Control("txtMessage"))->Text();
      EXPECT_NE(text.find("sample locations (bare) is missing a spatial reference."), std::string::npos);
      a.Press(*box.Control("cmdYes"));
    });
    act.Press(s.cmdOK);
    // The refusal leaves the user on the form to pick another layer. The points option is
    // remembered even so, while the wizard is not told to go on.
    EXPECT_TRUE(s.Visible());
    EXPECT_EQ(extension_->frmCovSourceReturn(), nullptr);
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_EQ(extension_->InitialSourceOption(), 1);
    // Closes the form, which is still open after the refusal, so that Show can return.
    act.Press(s.cmdCancel);
  });
}

}  // namespace
}  // namespace quarnel
