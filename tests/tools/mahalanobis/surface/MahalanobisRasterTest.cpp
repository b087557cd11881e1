// The Mahalanobis raster computation from the extension's records: the
// report of each source kind, the saved GRID and its layer, tables that do
// not fit, the failures, the saved tables and a stop at every main step.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/FieldsAndBands.h"
#include "platform/forms/Actions.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/WizardRecords.h"
#include "tools/mahalanobis/surface/MahalanobisRaster.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// Counts places where `what` starts, moving on by one character, so overlapping matches count too:
// "aa" occurs twice in "aaa". The report labels searched for here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Puts the records that the wizard's forms would leave on the extension there by hand and calls
// MahalanobisRaster directly, so no form but the progress meter is needed. A test sets a source,
// then the variables, then calls Run.
class RasterRun : public MahalSession {
 protected:
  // The tables have to exist on disk before OpenMap, which receives them as arguments. They fit
  // two variables, except for cov3, whose 3 x 3 size serves the refusal test.
  void SetUp() override {
    auto arguments = WriteLandscape(dir_);
    // Statistics tables of a and multi's second band, and one of a wrong size.
    fixtures::WriteDbf(dir_ / "means.dbf", {{"Means", fixtures::FieldSpec::Real}}, {{120.5}, {1990.0}});
    fixtures::WriteDbf(dir_ / "cov.dbf", {{"a", fixtures::FieldSpec::Real}, {"b", fixtures::FieldSpec::Real}},
                       {{40.0, 6.0}, {6.0, 90.0}});
    fixtures::WriteDbf(
        dir_ / "cov3.dbf",
        {{"a", fixtures::FieldSpec::Real}, {"b", fixtures::FieldSpec::Real}, {"c", fixtures::FieldSpec::Real}},
        {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}});
    for (const char* table : {"means", "cov", "cov3"})
      arguments.insert(arguments.end(), {"--table", dir_ / (std::string(table) + ".dbf")});
    OpenMap(arguments);
    std::filesystem::create_directory(dir_ / "out");
    // Stands for a wizard ended with OK. Without it Run returns the cancel text and computes
    // nothing.
    extension_->SetShouldContinue(true);
  }

  // An empty list means all points, and UseAllPoints is derived from that. With ids, the layer's
  // selection and SelectedCount are set together so that the record and the map agree.
  void PointSource(const std::vector<int32_t>& only = {}) {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourcePoints;
    source->Points = std::make_shared<PointSourceRecord>();
    source->Points->Layer = Named<host::FeatureLayer>("points");
    source->Points->UseAllPoints = only.empty();
    source->Points->FeatureCount = 10;
    source->Points->SelectedCount = static_cast<int32_t>(only.size());
    source->Points->Layer->Select(only);
    extension_->SetfrmCovSourceReturn(source);
  }
  // The region is the cells of land whose Name equals the given text. The field is looked up by
  // name in the band's attribute table, so its position there does not matter.
  void CategorySource(const std::string& name) {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourceRasterCategory;
    source->Region = std::make_shared<RasterRegionRecord>();
    source->Region->Band = Named<host::RasterLayer>("land")->Raster()->Item(0);
    source->Region->BandName = "land";
    source->Region->FieldIndex = ReturnBandAttributeTable(source->Region->Band)->FindField("Name");
    source->Region->IsTextField = true;
    source->Region->Value = host::Variant(name);
    extension_->SetfrmCovSourceReturn(source);
  }
  // The mean table is fixed at two rows, so passing another covariance table, as with cov3, yields
  // a source whose parts disagree.
  void TablesSource(const std::string& covariance = "cov") {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourceTables;
    source->Tables = std::make_shared<MatrixTablesRecord>(MatrixTablesRecord{Table("means"), Table(covariance)});
    extension_->SetfrmCovSourceReturn(source);
  }
  // a and the second band of multi, optionally the polygons' CLAY, into out/<name>.
  void Variables(bool withPolygon, const std::string& name = "dist") {
    // The order of the pushes is the order of the variables: a comes first and therefore gives the
    // output its grid, and the rows of the tables must follow the same order.
    auto result = std::make_shared<VariablesResult>();
    auto a = std::make_shared<MahalVariableRecord>();
    a->Kind = kRasterVariable;
    a->Dataset = Named<host::RasterLayer>("a")->Raster();
    a->DisplayName = "a";
    result->Variables.push_back(a);
    auto band = std::make_shared<MahalVariableRecord>();
    band->Kind = kRasterVariable;
    // Bands are indexed from 0 here, so Item(1) is the one the display name calls Band 2 and
    // MultiValue(1, ...) computes.
    band->Dataset = Named<host::RasterLayer>("multi")->Raster()->Item(1);
    band->DisplayName = "multi -- [Band 2]";
    result->Variables.push_back(band);
    // A polygon variable takes its values from an attribute, so it needs the field's index and the
    // field besides the layer.
    if (withPolygon) {
      auto soils = std::make_shared<MahalVariableRecord>();
      soils->Kind = kPolygonVariable;
      auto layer = Named<host::FeatureLayer>("soils");
      soils->Dataset = layer;
      soils->DisplayName = "soils";
      soils->FieldIndex = layer->FeatureClass()->FindField("CLAY");
      soils->Field = layer->FeatureClass()->Fields()->Field(soils->FieldIndex);
      result->Variables.push_back(soils);
    }
    result->OutputLocation = dir_ / "out";
    result->OutputKind = 32;
    result->OutputName = name;
    result->OutputWorkspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir_ / "out");
    extension_->SetfrmGridLayersReturn(result);
  }
  void SaveAll() {
    // The position in this list ties each file to its setters below, 0 for the means up to 3 for
    // the correlation. Keep both in the same order.
    const char* names[] = {"Means.dbf", "Covariance.dbf", "Inv_Covariance.dbf", "Correlation.dbf"};
    std::shared_ptr<TableSaveOptions> options[4];
    for (int k = 0; k < 4; ++k)
      options[k] = std::make_shared<TableSaveOptions>(
          TableSaveOptions{names[k], dir_ / "out", dir_ / ("out/" + std::string(names[k])), 1});
    extension_->SetStatsSaveMeans(true);
    extension_->SetStatsSaveMeansOptions(options[0]);
    extension_->SetStatsSaveCov(true);
    extension_->SetStatsSaveCovOptions(options[1]);
    extension_->SetStatsSaveInvCov(true);
    extension_->SetStatsSaveInvCovOptions(options[2]);
    extension_->SetStatsSaveCorrelation(true);
    extension_->SetStatsSaveCorrelationOptions(options[3]);
  }
  // Each run gets a new meter, registered before the computation starts. It stays in meter_ so
  // that a test can press its button during the run and read its caption afterwards.
  std::string Run() {
    meter_ = forms::MakeForm<frmKelProgressMeter>();
    extension_->SetProgressMeterForm(meter_);
    return MahalanobisRaster(*extension_, application_, application_->Document());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / ("out/" + name)); }
};

TEST_F(RasterRun, FromTablesTheGridLiesOnTheFirstVariablesGridWithItsLayerAndReport) {
  TablesSource();
  Variables(false);
  const std::string report = Run();
  // rfind with position 0 matches just at the start of the text, so this is a prefix test. A
  // finished run returns rich text, a failed one plain text beginning with Operation Failed.
  ASSERT_EQ(report.rfind("{\\rtf1", 0), 0u) << report;
  // The surface: Float32 on a's grid, NoData where a has none.
  GDALDataset* grid = static_cast<GDALDataset*>(GDALOpen((dir_ / "out/dist").c_str(), GA_ReadOnly));
  ASSERT_NE(grid, nullptr);
  double gt[6];
  grid->GetGeoTransform(gt);
  EXPECT_EQ(grid->GetRasterXSize(), kCols);
  EXPECT_EQ(grid->GetRasterYSize(), kRows);
  EXPECT_DOUBLE_EQ(gt[0], kX0);
  EXPECT_DOUBLE_EQ(gt[3], kY0);
  EXPECT_DOUBLE_EQ(gt[1], kCellX);
  // The cell height is negative because rows run downwards from the top left corner at kX0, kY0.
  EXPECT_DOUBLE_EQ(gt[5], -kCellY);
  EXPECT_EQ(grid->GetRasterBand(1)->GetRasterDataType(), GDT_Float32);
  GDALClose(grid);
  const auto cells = fixtures::ReadBand(dir_ / "out/dist");
  // The inverse of cov worked out by hand: the determinant is 40 * 90 - 6 * 6 = 3564, the diagonal
  // entries change places and the others change sign.
  const double inv[2][2] = {{90.0 / 3564, -6.0 / 3564}, {-6.0 / 3564, 40.0 / 3564}};
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const double cell = cells[static_cast<size_t>(r * kCols + c)];
      if (ANoData(c, r)) {
        // A cell without data reads back as a huge negative number, so a bound is enough and the
        // exact value need not be known.
        EXPECT_LT(cell, -1e38);
        continue;
      }
      // The expected value is the squared distance, with no root taken. Deviations of 2 and 3
      // would give (4 * 90 - 2 * 2 * 3 * 6 + 9 * 40) / 3564 = 648 / 3564, about 0.18.
      const double d0 = AValue(c, r) - 120.5, d1 = MultiValue(1, c, r) - 1990.0;
      const double expected = d0 * d0 * inv[0][0] + 2 * d0 * d1 * inv[0][1] + d1 * d1 * inv[1][1];
      EXPECT_NEAR(cell, expected, 1e-5 * std::max(1.0, expected)) << c << ", " << r;
    }
  // Its layer, named after it, drawn over the 260 colours.
  const auto layer = Named<host::RasterLayer>("dist");
  ASSERT_TRUE(layer);
  // The report's parts, in order, names escaped.
  const size_t layerAt = report.find("\\par\\b  -- Name =\\b0 dist\r\n");
  const size_t statsAt = report.find("\\par     Mahanalobis Mean Vector = ");
  const size_t sourceAt = report.find("\\par -- Existing Tables:\r\n\\par  Mean Vector = means\r\n");
  // A text that is not found yields npos, the largest size_t, so the two comparisons also fail
  // when the first or second part is missing. The last part would pass them when missing and needs
  // its own check.
  EXPECT_LT(layerAt, statsAt);
  EXPECT_LT(statsAt, sourceAt);
  EXPECT_NE(sourceAt, std::string::npos) << report;
  EXPECT_NE(report.find("\\par    2] RASTER:\\b  multi -- [Band 2]\\b0\r\n"), std::string::npos);
  EXPECT_NE(report.find("\\par No ancillary tables saved...\r\n"), std::string::npos);
  EXPECT_NE(report.find("Analysis Began:"), std::string::npos);
  // A successful run without saved tables does not mention the inverse matrix, unlike the stopped
  // and failed runs tested below.
  EXPECT_EQ(report.find("Inverse Covariance"), std::string::npos);
  EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
}

// Two variables meet a 3 x 3 covariance table. The message has to name the table and both sizes,
// and no raster may be left behind.
TEST_F(RasterRun, TablesThatDoNotFitTheVariablesAreRefusedBeforeAnythingIsMade) {
  TablesSource("cov3");
  Variables(false);
  const std::string report = Run();
  EXPECT_EQ(report.rfind("Operation Failed:\r\n" + std::string(32, '-') + "\r\n", 0), 0u) << report;
  EXPECT_NE(report.find("Covariance Matrix (cov3) is 3 x 3, expected 2 x 2"), std::string::npos) << report;
  EXPECT_FALSE(Exists("dist"));
  EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
}

// A variable that has one value in the whole sample has variance 0 and covariance 0 with the
// others. Its row and column in the matrix are zero, so the matrix has no inverse.
TEST_F(RasterRun, AConstantVariableEndsInTheSingularMatrixText) {
  CategorySource("Forest");  // the west half, where the soils' CLAY is one value
  Variables(true);
  const std::string report = Run();
  EXPECT_EQ(report.rfind("Operation Failed:", 0), 0u) << report;
  EXPECT_NE(report.find("  --> FAILED AT MatrixLUDecomp_kel because of Singular Matrix...\r\n"), std::string::npos);
  EXPECT_NE(report.find("NO variance at all"), std::string::npos);
  // The covariance matrix was ready before the inversion failed, so the failure text still shows
  // it, which lets the user find the variable at fault.
  EXPECT_NE(report.find("Mahanalobis Covariance Matrix = "), std::string::npos);
  EXPECT_FALSE(Exists("dist"));
}

TEST_F(RasterRun, OnlyTheTablesWrittenAreListedWithTheirPathsEscaped) {
  for (bool points : {true, false}) {
    SCOPED_TRACE(points ? "points" : "tables");
    // Both passes write into the same folder, and an existing raster is not overwritten, so each
    // pass needs its own output name.
    const std::string name = points ? "dpoints" : "dtables";
    points ? PointSource() : TablesSource();
    Variables(false, name);
    // Asks for the four tables in both passes. With a tables source the correlation request has to
    // be passed over without a file, a path or a heading in the report.
    SaveAll();
    const std::string report = Run();
    ASSERT_EQ(report.rfind("{\\rtf1", 0), 0u) << report;
    EXPECT_TRUE(Exists(name));
    // A tables source has no correlation to save.
    EXPECT_EQ(Exists("Correlation.dbf"), points);
    EXPECT_EQ(Count(report, "\\par     Full Path = "), points ? 4u : 3u);
    EXPECT_EQ(report.find("\\par   Correlation Matrix Saved:") != std::string::npos, points);
    EXPECT_NE(report.find("\\par   Mean Vector Saved:\r\n\\par     Table Name = Means.dbf\r\n"), std::string::npos);
    if (points) {
      EXPECT_NE(report.find("\\par -- Source = Point Layer [points]\r\n\\par     Option to use All Points (n = 10)\r\n"
                            "\\par     Raster Cell Value Option: Use Exact Cell Value\r\n"),
                std::string::npos)
          << report;
    }
    // The tables of the first pass are removed, otherwise its Correlation.dbf would still be there
    // when the second pass checks that none was written.
    for (const char* file : {"Means.dbf", "Covariance.dbf", "Inv_Covariance.dbf", "Correlation.dbf"})
      std::filesystem::remove(dir_ / ("out/" + std::string(file)));
  }
}

TEST_F(RasterRun, AStopAtEachMainStepEndsTheRichTextReportWithThatStepsNote) {
  struct Case {
    // 1 is points, 2 a raster category and 3 tables. Step numbers depend on the kind: the last
    // distance step is 9 for points but 10 for a category. Likewise the inverse matrix appears in
    // the report from step 6 on, for a category from step 7, so a point run stopped at 5 lacks it.
    int kind;
    int32_t step;
    const char* text;  // the step's details line
  };
  const Case cases[] = {{1, 1, "Setting Source Data Projection..."},
                        {1, 3, "Extracting Raster Values from Sample Points..."},
                        {1, 5, "Inverting Covariance Matrix..."},
                        {1, 6, "Generating Vector of Deviations from Means..."},
                        {1, 8, "Calculating Mahalanobis Distances [Step 2 of 3]..."},
                        {1, 9, "Calculating Mahalanobis Distances [Step 3 of 3]..."},
                        {2, 3, "Converting Raster Region to Sample Points..."},
                        {2, 10, "Calculating Mahalanobis Distances [Step 3 of 3]..."},
                        {3, 2, "Extracting data from tables..."},
                        {3, 6, "Generating Vector of Deviations from Means..."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", step " << c.step);
    c.kind == 1 ? PointSource() : c.kind == 2 ? CategorySource("Water") : TablesSource();
    // The same output name serves every case, because a stopped run must leave no raster and the
    // next one would otherwise fail on it.
    Variables(false);
    // Has to be registered before Run, which blocks until the computation ends. meter_ is still
    // null before the first run, hence the test for it. The stop is pressed once the details show
    // the case's text, so it falls into a known step.
    driver_->OnPump([&] { return meter_ && meter_->txtDetails.Text().find(c.text) != std::string::npos; },
                    [&](forms::Actions& act) { act.Press(meter_->cmdStop); });
    const std::string report = Run();
    EXPECT_EQ(report.rfind("{\\rtf1", 0), 0u) << report;
    EXPECT_NE(report.find("NOTE:  Exited Function Prematurely at Step " + std::to_string(c.step) + "\\par\r\n"),
              std::string::npos)
        << report;
    // The rich text opens with a brace, so a report cut short still has to end with the closing
    // one to be readable.
    EXPECT_EQ(report.back(), '}');
    // The statistics text is kept from the deviations on.
    EXPECT_EQ(report.find("Mahanalobis Inverse Covariance Matrix = ") != std::string::npos, c.step >= 6 + (c.kind == 2))
        << report;
    EXPECT_FALSE(Exists("dist"));
    EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
  }
}

TEST_F(RasterRun, NothingRunsWhenTheWizardDidNotEndWithOK) {
  TablesSource();
  Variables(false);
  // Undoes what SetUp set. The records are complete, so the flag alone decides that nothing runs.
  extension_->SetShouldContinue(false);
  EXPECT_EQ(Run(), "Operation Canceled...");
  EXPECT_FALSE(Exists("dist"));
}

TEST_F(RasterRun, AnExistingRasterIsNotOverwrittenAndTheErrorIsReportedOnce) {
  TablesSource();
  Variables(false);
  // The first run has to succeed, as its raster is the obstacle for the second. Its cells are kept
  // to show that the failed run left them unchanged.
  ASSERT_EQ(Run().rfind("{\\rtf1", 0), 0u);
  const auto before = fixtures::ReadBand(dir_ / "out/dist");
  TablesSource("cov");
  Variables(false);
  const std::string report = Run();
  EXPECT_EQ(report.rfind("Operation Failed:\r\n", 0), 0u) << report;
  // The returned text points to the error report without repeating it, and exactly one such report
  // may exist. The inverse matrix in the text shows that the statistics were done before the
  // output failed.
  EXPECT_NE(report.find("the error report shows what failed"), std::string::npos);
  // The statistics text so far follows the pointer.
  EXPECT_NE(report.find("Mahanalobis Inverse Covariance Matrix = "), std::string::npos);
  EXPECT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(fixtures::ReadBand(dir_ / "out/dist"), before);
  EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
}

}  // namespace
}  // namespace quarnel
