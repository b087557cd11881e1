// The variables step in both wizards: its lists, Add, Remove and the order
// buttons, the tabs of each mode, the variable order of the points wizard,
// and the spatial-reference decisions of Next.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include "platform/forms/Actions.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/VariableReferenceCheck.h"
#include "tools/mahalanobis/shared/frmGridLayersBasic.h"
#include "ui/messages/MessageBoxRecords.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// Drives the variables form as a user would and checks what it leaves in the extension. A scripted
// handler plays the user while the modal show runs. It works on the lists and buttons, and ends
// the form with Cancel or Next. The checks after the show then read the stored result, the next
// step number and the continue flag, which the form and the wizard share through the extension.
// The last case needs no form: it calls the reference comparison directly and checks its flags and
// its texts.
std::vector<std::string> ListRows(forms::ListBox& list) {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < list.ListCount(); ++i) rows.push_back(list.List(i));
  return rows;
}

// Opens a map written from the landscape data for each case. The row numbers used below depend on
// the order of that map's layers: a, the three bands of multi, geo and land among the rasters,
// soils and soils_geo among the polygons.
class VariablesStep : public MahalSession {
 protected:
  void SetUp() override { OpenMap(WriteLandscape(dir_)); }

  // Shows a step set up for the mode; `act` plays the user and must end it.
  void Show(int32_t mode, const std::function<void(frmGridLayersBasic&, forms::Actions&)>& act) {
    // Kept in a member, not a local, so that a case can still ask after the show whether the form
    // is hidden or unloaded.
    step_ = forms::MakeForm<frmGridLayersBasic>();
    // The mode is set on a copy, so the fixture's own context stays as it was for a second Show in
    // the same case.
    ToolContext context = context_;
    context.WizardMode = mode;
    step_->ArcApplication(context);
    // Must be registered before the modal show below, which runs it. It holds `act` by reference,
    // which works because the show returns before `act` goes out of scope.
    driver_->OnModal("frmGridLayersBasic",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmGridLayersBasic&>(f), a); });
    step_->Show(forms::vbModal);
  }
  // Stands in for step 1 by storing a point sample source under the named layer. Call it before
  // Show: the form offers the cell value options for such a source, and Next compares the source's
  // reference with those of the variables.
  void PointSource(const std::string& layer) {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourcePoints;
    source->Points = std::make_shared<PointSourceRecord>();
    source->Points->Layer = Named<host::FeatureLayer>(layer);
    extension_->SetfrmCovSourceReturn(source);
  }

  std::shared_ptr<frmGridLayersBasic> step_;
};

TEST_F(VariablesStep, ListsEveryBandAndMovesVariablesBetweenTheLists) {
  Show(kStatisticsWizard, [&](frmGridLayersBasic& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), "Matrix Variables [Step 2 of 3]:");
    // Each band of a raster with several bands has its own row, while a raster listed whole
    // carries no band suffix. The number is the row's position, not part of the name.
    EXPECT_EQ(ListRows(s.lbxSingleBandLayers),
              (std::vector<std::string>{"1] a", "2] multi -- [Band 1]", "3] multi -- [Band 2]", "4] multi -- [Band 3]",
                                        "5] geo", "6] land"}));
    EXPECT_FALSE(s.cmdAdd.Enabled());
    EXPECT_FALSE(s.cmdOK.Enabled());
    // Rows 0, 2 and 4 are selected and row 4 is released again, so Add moves two: a, and the
    // second band of multi from the row numbered 3.
    act.Select(s.lbxSingleBandLayers, 0, true);
    act.Select(s.lbxSingleBandLayers, 2, true);
    act.Select(s.lbxSingleBandLayers, 4, true);
    act.Select(s.lbxSingleBandLayers, 4, false);
    act.Press(s.cmdAdd);
    EXPECT_EQ(ListRows(s.lbxSelected), (std::vector<std::string>{"1] RASTER: a", "2] RASTER: multi -- [Band 2]"}));
    // Six rows less two leave four, and the numbers close up: band 3 goes from 4 to 2.
    EXPECT_EQ(ListRows(s.lbxSingleBandLayers),
              (std::vector<std::string>{"1] multi -- [Band 1]", "2] multi -- [Band 3]", "3] geo", "4] land"}));

    // Tabs count from 1, list rows from 0.
    act.SelectTab(s.TabStrip1, 2);
    EXPECT_FALSE(s.lbxSingleBandLayers.Visible());
    EXPECT_EQ(ListRows(s.lbxPolygonThemes), (std::vector<std::string>{"1] soils", "2] soils_geo"}));
    // The later pick decides: soils_geo is picked first, yet the layer added below is soils.
    act.Pick(s.lbxPolygonThemes, 1);
    act.Pick(s.lbxPolygonThemes, 0);
    // The object identifier and the shape are left out of this list, so row 1 here is not field
    // index 1 of the layer.
    EXPECT_EQ(ListRows(s.lbxFields), (std::vector<std::string>{"ID", "CLAY"}));
    // A polygon layer alone is not a variable; Add waits for its value field.
    EXPECT_FALSE(s.cmdAdd.Enabled());
    act.Pick(s.lbxFields, 1);
    act.Press(s.cmdAdd);
    EXPECT_EQ(ListRows(s.lbxPolygonThemes), std::vector<std::string>{"1] soils_geo"});
    EXPECT_EQ(s.lbxSelected.List(2), "3] POLYGON: soils  [Field = CLAY]");
    const auto& soils = *s.SelectedVariables()[2];
    EXPECT_EQ(soils.Kind, "Polygon");
    EXPECT_EQ(soils.FieldIndex, 3);  // after the object identifier, the shape and ID
    EXPECT_EQ(soils.Field->Name(), "CLAY");
    // The dataset's type depends on the row: a band row stores the band itself, a whole raster row
    // stores the raster.
    EXPECT_TRUE(host::TryQuery<host::RasterBand>(s.SelectedVariables()[1]->Dataset));
    EXPECT_TRUE(host::TryQuery<host::Raster>(s.SelectedVariables()[0]->Dataset));

    act.Pick(s.lbxSelected, 1);
    act.Press(s.cmdRemove);
    act.SelectTab(s.TabStrip1, 1);
    // A removed variable returns to its place among the bands, not to the end of the list, and the
    // rows after it are renumbered.
    EXPECT_EQ(ListRows(s.lbxSingleBandLayers)[1], "2] multi -- [Band 2]");
    EXPECT_EQ(ListRows(s.lbxSelected), (std::vector<std::string>{"1] RASTER: a", "2] POLYGON: soils  [Field = CLAY]"}));
    EXPECT_TRUE(s.cmdOK.Enabled());
    act.Press(s.cmdCancel);
  });
  // Cancel stops the wizard and stores no result, although two variables were still selected.
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->frmGridLayersReturn(), nullptr);
}

TEST_F(VariablesStep, OrderButtonsMoveTheSelectedVariable) {
  // One press of one button: `row` is the 0-based row picked before it, `order` the names
  // afterwards, and `selected` the row where the moved variable must still be selected. For
  // cmdShiftDown at row 1, band 1 changes places with band 2 and ends at row 2.
  struct Case {
    const char* button;
    int32_t row;
    std::vector<std::string> order;
    int32_t selected;
  } cases[] = {
      {"cmdShiftAllUp", 2, {"multi -- [Band 2]", "a", "multi -- [Band 1]", "multi -- [Band 3]"}, 0},
      {"cmdShiftUp", 1, {"multi -- [Band 1]", "a", "multi -- [Band 2]", "multi -- [Band 3]"}, 0},
      {"cmdShiftDown", 1, {"a", "multi -- [Band 2]", "multi -- [Band 1]", "multi -- [Band 3]"}, 2},
      {"cmdShiftAllDown", 0, {"multi -- [Band 1]", "multi -- [Band 2]", "multi -- [Band 3]", "a"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Show(kStatisticsWizard, [&](frmGridLayersBasic& s, forms::Actions& act) {
      // The first four rows are a and the bands of multi, so each case starts from a, band 1, band
      // 2, band 3.
      for (int i = 0; i < 4; ++i) act.Select(s.lbxSingleBandLayers, i, true);
      act.Press(s.cmdAdd);
      // With no row picked there is nothing to move. Below, the first row blocks the upward
      // buttons and the last row the downward ones.
      EXPECT_FALSE(s.cmdShiftUp.Enabled());
      act.Pick(s.lbxSelected, 0);
      EXPECT_FALSE(s.cmdShiftAllUp.Enabled());
      EXPECT_TRUE(s.cmdShiftDown.Enabled());
      act.Pick(s.lbxSelected, 3);
      EXPECT_FALSE(s.cmdShiftAllDown.Enabled());
      act.Pick(s.lbxSelected, c.row);
      // Finding the button by name lets one body serve all four cases. The cast is unchecked, so a
      // name in the table must be that of a command button.
      act.Press(*static_cast<forms::CommandButton*>(s.Control(c.button)));
      std::vector<std::string> order;
      // Reads the records rather than the list's text, since the records are what Next hands on;
      // their order has to follow the rows.
      for (const auto& record : s.SelectedVariables()) order.push_back(record->DisplayName);
      EXPECT_EQ(order, c.order);
      EXPECT_EQ(s.lbxSelected.ListIndex(), c.selected);
      // The position prefix is written anew after a move, so whichever variable is now first
      // carries number 1.
      EXPECT_EQ(s.lbxSelected.List(0).substr(0, 3), "1] ");
      act.Press(s.cmdCancel);
    });
  }
}

TEST_F(VariablesStep, NextStoresTheRecordsThemselvesAndTheCellValueChoice) {
  PointSource("points");
  // The choice remembered in the extension sets the option the form opens with: true selects
  // optNeighborhood. Next writes the new choice back, which is why it reads false at the end.
  extension_->SetUseInterpCellValue(true);
  Show(kStatisticsWizard, [&](frmGridLayersBasic& s, forms::Actions& act) {
    EXPECT_TRUE(s.optNeighborhood.Value());
    EXPECT_TRUE(s.optExact.Visible());
    EXPECT_FALSE(s.imgIcon.Visible());
    EXPECT_EQ(s.TabStrip1.Tabs().Count(), 2);
    // Row 1 is selected before row 0, but Add follows the order of the list, not of the clicks: a
    // comes first and band 1 second.
    act.Select(s.lbxSingleBandLayers, 1, true);
    act.Select(s.lbxSingleBandLayers, 0, true);
    act.Press(s.cmdAdd);
    act.Choose(s.optExact);
    act.Press(s.cmdOK);
  });
  const auto result = extension_->frmGridLayersReturn();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Variables.size(), 2u);
  // Compares pointers: the result shares the form's records, so a change to one is seen through
  // the other.
  EXPECT_EQ(result->Variables[0], step_->SelectedVariables()[0]);
  EXPECT_EQ(result->Variables[1]->DisplayName, "multi -- [Band 1]");
  EXPECT_TRUE(result->UseExactCellValue);
  EXPECT_FALSE(extension_->UseInterpCellValue());
  // No control was touched for the three output values; Next fills them in itself.
  EXPECT_EQ(result->OutputKind, 0);
  EXPECT_EQ(result->OutputName, "temp");
  EXPECT_EQ(result->OutputWorkspace, nullptr);
  EXPECT_EQ(extension_->InputStep(), 3);
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_FALSE(step_->Visible());
  EXPECT_TRUE(step_->IsLoaded());  // hidden, to be shown again after a Back of step 3
}

TEST_F(VariablesStep, DifferingReferencesAskAndCancelKeepsTheStepOpen) {
  PointSource("points");
  // a (UTM) then geo (WGS 84): the variables differ; geo also differs from
  // the points, so OK leads to the source box.
  Show(kStatisticsWizard, [&](frmGridLayersBasic& s, forms::Actions& act) {
    // Row 0 is a and row 4 is geo.
    act.Select(s.lbxSingleBandLayers, 0, true);
    act.Select(s.lbxSingleBandLayers, 4, true);
    act.Press(s.cmdAdd);
    // Registered just before the press, because the box opens and is answered while that press
    // runs. Its Cancel leaves the form visible and stores nothing.
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) { a.Press(*box.Control("cmdCancel")); });
    act.Press(s.cmdOK);
    EXPECT_TRUE(s.Visible());
    EXPECT_EQ(extension_->frmGridLayersReturn(), nullptr);
    // Both handlers are registered ahead of the one press that opens both boxes, in the order they
    // appear: first the box about the variables, then the box about the sample source.
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) {
      EXPECT_EQ(box.Caption(), "PROBLEM - Multiple Spatial References:");
      a.Press(*box.Control("cmdYes"));
    });
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) {
      auto& message = *static_cast<forms::TextBox*>(box.Control("txtMessage"));
      EXPECT_NE(message.Text().find("Your source dataset for the mean and covariance sample locations (points)"),
                std::string::npos);
      EXPECT_NE(message.Text().find("into the projection of the first input dataset (a)."), std::string::npos);
      a.Press(*box.Control("cmdYes"));
    });
    act.Press(s.cmdOK);
  });
  // A result exists only because both boxes were answered with Yes.
  EXPECT_TRUE(extension_->frmGridLayersReturn());
}

TEST_F(VariablesStep, ThePointsWizardComparesTheCountWithTheCovarianceTable) {
  // Statistics tables of three variables.
  fixtures::WriteDbf(
      dir_ / "cov.dbf",
      {{"ELEV", fixtures::FieldSpec::Real}, {"SLOPE_DEG", fixtures::FieldSpec::Real}, {"X", fixtures::FieldSpec::Real}},
      {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}});
  // One mean per row, in the order of the covariance table's columns: 1234.5 belongs to ELEV,
  // 0.1234567 to SLOPE_DEG and -2.0 to X.
  fixtures::WriteDbf(dir_ / "means.dbf", {{"Means", fixtures::FieldSpec::Real}}, {{1234.5}, {0.1234567}, {-2.0}});
  auto workspace = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir_.path()));
  auto tables = std::make_shared<MatrixTablesRecord>();
  tables->MeanVector = std::make_shared<host::StandaloneTable>();
  tables->MeanVector->Create(workspace->OpenTable("means"));
  tables->Covariance = std::make_shared<host::StandaloneTable>();
  tables->Covariance->Create(workspace->OpenTable("cov"));
  auto source = std::make_shared<PointsSourceResult>();
  source->Tables = tables;
  // Stored before the show, since the form takes the expected number of variables and the text of
  // the third tab from these tables.
  extension_->SetfrmMahalVectorSource(source);

  Show(kPointsWizard, [&](frmGridLayersBasic& s, forms::Actions& act) {
    EXPECT_EQ(s.Caption(), "Mahalanobis Variables [Step 2 of 3]:");
    ASSERT_EQ(s.TabStrip1.Tabs().Count(), 3);
    EXPECT_EQ(s.CovarianceVariableCount(), 3);
    // Dots fill each name to the same width, here 13: nine after ELEV, four after SLOPE_DEG,
    // twelve after X. The means differ in decimals: 1234.5 is shown with two and a thousands
    // separator, 0.1234567 is rounded to six.
    EXPECT_EQ(s.txtFields.Text(),
              "Mahalanobis Variable Order:\r\n"
              "  1] ELEV.........Mean = 1,234.50\r\n"
              "  2] SLOPE_DEG....Mean = 0.123457\r\n"
              "  3] X............Mean = -2.00\r\n"
              "---------------------------\r\nSource:\r\n"
              "  --> Covariance Table = cov\r\n  --> Means Table = means");
    act.SelectTab(s.TabStrip1, 3);
    EXPECT_TRUE(s.txtFields.Visible());
    // The third tab only shows text, so there is nothing on it to add.
    EXPECT_FALSE(s.cmdAdd.Enabled());
    act.SelectTab(s.TabStrip1, 1);
    act.Select(s.lbxSingleBandLayers, 0, true);
    act.Select(s.lbxSingleBandLayers, 1, true);
    act.Press(s.cmdAdd);
    // Next needs exactly as many variables as the covariance table has: two are too few, three
    // enable it, and the fourth added below disables it again.
    EXPECT_FALSE(s.cmdOK.Enabled());
    act.Select(s.lbxSingleBandLayers, 3, true);  // geo: another reference
    act.Press(s.cmdAdd);
    EXPECT_TRUE(s.cmdOK.Enabled());
    act.Select(s.lbxSingleBandLayers, 0, true);
    act.Press(s.cmdAdd);
    EXPECT_FALSE(s.cmdOK.Enabled());
    // Row 3 is the fourth variable; removing it brings the count back to three.
    act.Pick(s.lbxSelected, 3);
    act.Press(s.cmdRemove);
    // The variables lie in two references: this wizard asks as the other two do.
    driver_->OnModal("frmMsgBox", [](forms::Form& box, forms::Actions& a) {
      EXPECT_EQ(box.Caption(), "PROBLEM - Multiple Spatial References:");
      a.Press(*box.Control("cmdYes"));
    });
    act.Press(s.cmdOK);
  });
  ASSERT_TRUE(extension_->frmGridLayersReturn());
  EXPECT_EQ(extension_->frmGridLayersReturn()->Variables.size(), 3u);
}

TEST(VariableReferences, WhichBoxesNextShowsAndWhatTheyList) {
  // A local system is a reference object, but neither geographic nor projected. The check counts
  // it as missing, like a null reference, and lists it with a text of its own.
  OGRSpatialReference local;
  local.SetLocalCS("site grid");
  const auto utm = host::SpatialReferenceFromEpsg(26912);
  const auto wgs = host::SpatialReferenceFromEpsg(4326);
  const auto unknown = host::MakeSpatialReference(&local);
  const ReferencedDataset pointsUtm{"points", "", utm};
  // UTM zone 25 south on WGS 84 written as a DEM may hold it (its datum
  // unnamed, or named "WGS84"), and as ESRI's form holds it.
  const std::string zone25 =
      "PROJCS[\"UTM Zone 25, Southern Hemisphere\",GEOGCS[\"WGS 84\",DATUM[\"DATUM\",SPHEROID[\"WGS 84\",6378137,"
      "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"]"
      ","
      "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",-33],PARAMETER[\"scale_factor\",0.9996],"
      "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",10000000],UNIT[\"Meter\",1]]";
  auto named = [&](const char* datum) {
    std::string wkt = zone25;
    // The search includes the keyword and its bracket because the plain word would match the
    // keyword first. Adding 7 skips `DATUM["`, and the 5 characters replaced are the name, which
    // gives for example `DATUM["unknown"`.
    wkt.replace(wkt.find("DATUM[\"DATUM\"") + 7, 5, datum);
    return host::SpatialReferenceFromWkt(wkt);
  };
  const auto utmUnknownDatum = named("unknown");
  const auto utm25OddDatumName = named("WGS84");
  const auto utm25 = host::SpatialReferenceFromEpsg(32725);
  const auto sirgas25 = host::SpatialReferenceFromEpsg(31985);
  // Writes a reference out as ESRI text and reads it back, giving the same system under ESRI's
  // names. The comparison must not take the two for different.
  const auto Esri = [](const std::shared_ptr<host::SpatialReference>& s) {
    return host::SpatialReferenceFromWkt(s->ExportToEsriWkt());
  };
  // A null `source` means there are no sample points to compare, so `sourceDiffers` stays false.
  // The source is held against more than the first variable: with a in UTM and g in WGS 84, points
  // in UTM agree with a and still differ.
  struct Case {
    std::vector<ReferencedDataset> variables;
    const ReferencedDataset* source;
    bool missing, variablesDiffer, sourceDiffers;
  } cases[] = {
      {{{"a", "Raster", utm}, {"b", "Polygon", utm}}, &pointsUtm, false, false, false},
      {{{"a", "Raster", utm}, {"g", "Raster", wgs}}, &pointsUtm, false, true, true},
      {{{"g", "Raster", wgs}, {"h", "Raster", wgs}}, &pointsUtm, false, false, true},
      {{{"g", "Raster", wgs}, {"h", "Raster", wgs}}, nullptr, false, false, false},
      // Missing comes first; the later variable still differs from the first.
      {{{"a", "Raster", nullptr}, {"g", "Raster", wgs}}, nullptr, true, true, false},
      {{{"a", "Raster", utm}, {"u", "Polygon", unknown}}, &pointsUtm, true, false, true},
      // One reference, named as this program's GRIDs and ogr2ogr's
      // shapefiles name it, against another datum of the same zone.
      {{{"dem", "Raster", utmUnknownDatum}, {"grid", "Raster", Esri(utmUnknownDatum)}}, nullptr, false, false, false},
      {{{"dem", "Raster", utm25}, {"shp", "Polygon", Esri(utm25)}, {"ren", "Raster", utm25OddDatumName}},
       nullptr,
       false,
       false,
       false},
      {{{"dem", "Raster", utm25}, {"sirgas", "Raster", sirgas25}}, nullptr, false, true, false},
      {{{"dem", "Raster", utmUnknownDatum}, {"sirgas", "Raster", sirgas25}}, nullptr, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables.back().name);
    // The flags do not exclude one another: a null reference followed by WGS 84 sets both
    // `missing` and `variablesDiffer`.
    const ReferenceCheck check = CheckVariableReferences(c.variables, c.source);
    EXPECT_EQ(check.missing, c.missing);
    EXPECT_EQ(check.variablesDiffer, c.variablesDiffer);
    EXPECT_EQ(check.sourceDiffers, c.sourceDiffers);
  }
  const ReferenceCheck listed =
      CheckVariableReferences({{"a", "Raster", nullptr}, {"b", "Polygon", nullptr}, {"u", "Raster", unknown}}, nullptr);
  // The whole text is compared, so spacing counts: a raster without a reference has two spaces
  // after the equals sign, a polygon layer one.
  EXPECT_EQ(listed.listing,
            "  1] a    (RASTER Dataset)\r\n       --> Spatial Reference =  <- NOTHING ->\r\n\r\n"
            "  2] b    (POLYGON Dataset)\r\n       --> Spatial Reference = <- NOTHING ->\r\n\r\n"
            "  3] u    (RASTER Dataset)\r\n       --> Spatial Reference =  <- TYPE UNKNOWN ->\r\n\r\n");
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the text.
  EXPECT_EQ(
      MissingReferencesMessage(listed).rfind(
          "WARNING:\r\n---------------------------------------------\r\nOne or more of your selected datasets", 0),
      0u);
  // The last argument is the first dataset's name, which the message puts in parentheses as the
  // projection to be used.
  const std::string source = SourceReferenceMessage(listed, pointsUtm, "a");
  EXPECT_NE(source.find("locations (points) lies in a different projection"), std::string::npos);
  EXPECT_NE(source.find("first input dataset (a).  Click"), std::string::npos);
  EXPECT_NE(source.find("  --> Sample Source Spatial reference = " + utm->Name() + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quarnel
