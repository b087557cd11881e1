// The feature-layer and field picker through the test driver: the layers it
// lists and preselects, the fields of a layer, the offered "no field" entry,
// and how OK, Cancel and the close box answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Field.h"
#include "platform/os/Files.h"
#include "platform/os/ShellOpen.h"
#include "shell/clsExtension.h"
#include "tests/tools/export_r/ExportSession.h"
#include "tests/tools/support/FakeUserManual.h"
#include "tools/export_r/ExportRequest.h"
#include "tools/export_r/frmRadudoruzedaLayerID.h"

namespace quarnel {
namespace {

// Nested as polygons, rings, points and x/y: one polygon with one ring, closed by repeating its
// first corner. The three polygon layers share it, since these tests look at layers and fields and
// not at shapes.
const std::vector<std::vector<std::vector<std::array<double, 2>>>> kSquare = {
    {{{0, 0}, {0, 30}, {30, 30}, {30, 0}, {0, 0}}}};

// Shows the picker on a map of one raster, three polygon layers and one point layer. Two of the
// polygon layers carry the same name, soils, from different folders, so tests can tell a match by
// label from a match by object. Pick runs one picker from opening to closing; the answer is then
// read from the extension, where ShouldContinue tells whether there is one.
class frmRadudoruzedaLayerIDTest : public ExportSession {
 protected:
  void SetUp() override {
    os::CreateFolder(dir_ / "a");
    os::CreateFolder(dir_ / "b");
    // One field of each kind the list must sort out: a real and an integer to keep, a text and an
    // area to drop.
    fixtures::WritePolygonShapefile(dir_ / "a/soils.shp", kSquare,
                                    {{"clay", fixtures::FieldSpec::Real},
                                     {"code", fixtures::FieldSpec::Integer},
                                     {"label", fixtures::FieldSpec::String},
                                     {"SHAPE_AREA", fixtures::FieldSpec::Real}},
                                    {{0.25, 3, std::string("loam"), 900.0}});
    fixtures::WritePolygonShapefile(dir_ / "zones.shp", kSquare, {{"depth", fixtures::FieldSpec::Real}}, {{1.5}});
    fixtures::WritePolygonShapefile(dir_ / "b/soils.shp", kSquare, {{"ph", fixtures::FieldSpec::Real}}, {{6.5}});
    // A point layer and, below, a raster: the polygon filter has to leave both out.
    fixtures::WritePointShapefile(dir_ / "wells.shp", {{5, 5}}, {{"yield", fixtures::FieldSpec::Real}}, {{2.0}});
    fixtures::WriteFloatTiff(dir_ / "dem.tif", fixtures::RasterSpec{2, 2}, std::vector<float>(4, 1.0f));
    // Rasters come before feature layers in the map, which fixes the positions the tests use:
    // a/soils is 1 and zones is 2.
    OpenMap({"dem.tif"}, {"a/soils.shp", "zones.shp", "b/soils.shp", "wells.shp"});
  }

  // Shows a picker for polygon layers and numeric and object-identifier
  // fields, as the export dialog does; `act` plays the user.
  void Pick(const std::function<void(frmRadudoruzedaLayerID&, forms::Actions&)>& act, bool offerNoField = false) {
    FieldPickerContext context;
    context.Application = application_;
    context.LayerMask = 32;
    context.Extension = extension_;
    context.FieldMask = 10;
    context.OfferNoIdField = offerNoField;
    auto picker = forms::MakeForm<frmRadudoruzedaLayerID>();
    // The picker learns the application, the extension and the filters from this context, so it
    // must have it before it is shown.
    picker->ArcApplication(context);
    driver_->OnModal("frmRadudoruzedaLayerID",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmRadudoruzedaLayerID&>(f), a); });
    // Modal: `act` runs inside this call and has to close the picker. Afterwards the extension
    // holds the answer, or none.
    picker->Show(1);
    EXPECT_EQ(driver_->PendingCount(), 0u);
  }

  std::shared_ptr<os::Object> LayerAt(int index) { return context_.Document->FocusMap()->Layer(index); }

  // Works for any list control with ListCount and List, so the layer and the field list share it.
  template <class List>
  static std::vector<std::string> Entries(List& list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.ListCount(); ++i) entries.push_back(list.List(i));
    return entries;
  }
};

TEST_F(frmRadudoruzedaLayerIDTest, ListsPolygonLayersPreselectsTheChosenOneAndItsNumericFields) {
  // The map holds dem, a/soils, zones, b/soils and wells, in this order.
  struct Case {
    const char* what;
    int selectedLayer;  // in the map, -1 for none
    int preselected;    // in the picker's list
  } cases[] = {
      {"nothing selected", -1, 0},
      {"zones selected", 2, 1},
      {"a soils layer selected: the later of the two", 1, 2},
      {"a raster selected", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Map positions and list positions differ: zones is layer 2 of the map but entry 1 of the
    // picker, as the raster is not listed. With a/soils selected, entries 0 and 2 both read
    // "soils" and the later one is taken, although it stands for the other layer.
    context_.Document->SetSelectedItem(c.selectedLayer >= 0 ? LayerAt(c.selectedLayer) : nullptr);
    extension_->SetShouldContinue(true);
    // Plants a stale answer. The checks inside the script show that it is gone before the user
    // does anything, and those after it that closing brings none back.
    extension_->SetfrmRadudoruzedaLayerIDReturn(std::make_shared<FeatureFieldsResult>());
    Pick([&](frmRadudoruzedaLayerID& p, forms::Actions& a) {
      EXPECT_FALSE(extension_->ShouldContinue());
      EXPECT_FALSE(extension_->frmRadudoruzedaLayerIDReturn());
      EXPECT_EQ(p.Caption(), " Select Feature Layer and Value Field:");
      EXPECT_EQ(p.txtMessage.Text(),
                "Select Feature Layer and Numeric Attribute Field to convert to a raster.  The feature class "
                "attribute values will be transferred to the raster cells.");
      EXPECT_EQ(Entries(p.lbxLayers), (std::vector<std::string>{"soils", "zones", "soils"}));
      EXPECT_EQ(p.lbxLayers.ListIndex(), c.preselected);
      // A layer is preselected but no field, and OK stays off until one is picked.
      EXPECT_EQ(p.lbxFields.ListIndex(), -1);
      EXPECT_FALSE(p.cmdOK.Enabled());
      a.Close(p);
    });
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmRadudoruzedaLayerIDReturn());
  }

  // The fields of a/soils: the identifier and the numbers, under their
  // aliases, without the area in whatever case and without the text.
  auto soils = host::Query<host::FeatureLayer>(LayerAt(1));
  auto fields = soils->FeatureClass()->Fields();
  // The alias is what the list shows; the field's own name remains clay, which the answer is
  // checked against further down.
  fields->Field(fields->FindField("clay"))->SetAliasName("Clay Content");
  context_.Document->SetSelectedItem(nullptr);
  Pick([&](frmRadudoruzedaLayerID& p, forms::Actions& a) {
    EXPECT_EQ(Entries(p.lbxFields), (std::vector<std::string>{"FID", "Clay Content", "code"}));
    a.Pick(p.lbxFields, "code");
    EXPECT_TRUE(p.cmdOK.Enabled());
    a.Pick(p.lbxLayers, 1);  // another layer: its fields, none chosen
    EXPECT_EQ(Entries(p.lbxFields), (std::vector<std::string>{"FID", "depth"}));
    EXPECT_FALSE(p.cmdOK.Enabled());
    // Picked by position, since the text "soils" would fit two entries. Coming back also rebuilds
    // the field list, so the field has to be picked after the layer.
    a.Pick(p.lbxLayers, 0);
    a.Pick(p.lbxFields, "Clay Content");
    a.Press(p.cmdOK);
  });
  ASSERT_TRUE(extension_->ShouldContinue());
  auto answer = extension_->frmRadudoruzedaLayerIDReturn();
  ASSERT_TRUE(answer);
  // Compares the layer object and not its name, which b/soils shares.
  EXPECT_EQ(answer->Layer, soils);
  ASSERT_EQ(answer->Fields.size(), 1u);
  // An entry of the answer can hold a field or plain text, hence the conversion before its name is
  // read.
  EXPECT_EQ(answer->Fields[0].As<host::Field>()->Name(), "clay");

  // A cancel after that OK leaves no answer behind.
  Pick([&](frmRadudoruzedaLayerID& p, forms::Actions& a) {
    // With a field picked OK would be possible, so the missing answer is due to Cancel alone.
    a.Pick(p.lbxFields, "code");
    a.Press(p.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmRadudoruzedaLayerIDReturn());
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(frmRadudoruzedaLayerIDTest, TheOfferedNoFieldEntryHeadsTheListAndIsAnsweredAsText) {
  Pick(
      [&](frmRadudoruzedaLayerID& p, forms::Actions& a) {
        a.Pick(p.lbxLayers, 1);
        // The extra entry takes position 0 and moves the fields down by one: FID is now 1 and
        // depth 2.
        EXPECT_EQ(Entries(p.lbxFields), (std::vector<std::string>{"<-- No ID Field -->", "FID", "depth"}));
        a.Pick(p.lbxFields, 0);
        a.Press(p.cmdOK);
      },
      true);
  auto answer = extension_->frmRadudoruzedaLayerIDReturn();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->Fields.size(), 1u);
  // The answer carries the entry's text in place of a field. Code that reads Fields must tell the
  // two apart before it treats the entry as a field.
  EXPECT_EQ(answer->Fields[0].ToString(), "<-- No ID Field -->");
}

TEST_F(frmRadudoruzedaLayerIDTest, ManualOpensTheUserManualBesideTheLibrary) {
  // Must exist before the button is pressed, so that the opening is recorded here.
  FakeUserManual manual;
  Pick([&](frmRadudoruzedaLayerID& p, forms::Actions& a) {
    a.Press(p.cmdManual);
    // Manual leaves the picker open; without this press the modal call would not end.
    a.Press(p.cmdCancel);
  });
  EXPECT_EQ(manual.opened, std::vector<std::string>{manual.Path()});
}

}  // namespace
}  // namespace quarnel
