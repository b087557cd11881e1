// The statistics computation's outcomes: a stop at each main step, the
// failures, a constant variable, tables that cannot be written, an error,
// and the meter at the end.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/FieldsAndBands.h"
#include "platform/forms/Actions.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/WizardRecords.h"
#include "tools/mahalanobis/statistics/StatMatricesFromGeoDatasets.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// Counts matches of one text in another. Each search resumes one character after the last hit, so
// overlapping matches count too: "aa" occurs twice in "aaa". The stop test uses it to tell from
// the meter's details how many steps have begun.
size_t CountOccurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A test arranges a source, the variables and the tables to save as records on extension_, then
// calls Run, which reads them all from there. The records stay on the extension between runs of
// one test, so a loop must set again whatever its next case needs changed.
class StatisticsRun : public LandscapeSession {
 protected:
  // The run returns "Operation Canceled..." unless the extension says to continue, so the flag is
  // set here for every test. The out folder starts empty, which AnyTableWritten relies on.
  void SetUp() override {
    OpenMap(WriteLandscape(dir_));
    std::filesystem::create_directory(dir_ / "out");
    extension_->SetShouldContinue(true);
  }

  // An empty list stands for all points and a filled one for a selection of these points. The
  // record carries its own counts beside the layer, and FeatureCount is a fixed 10 whatever the
  // list holds.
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
  void CategorySource(const std::string& name) {
    auto source = std::make_shared<SampleSourceResult>();
    source->SourceKind = kSourceRasterCategory;
    source->Region = std::make_shared<RasterRegionRecord>();
    source->Region->Band = Named<host::RasterLayer>("land")->Raster()->Item(0);
    source->Region->BandName = "land";
    // The field is looked up through the band stored just above, so Band has to be set before this
    // line.
    source->Region->FieldIndex = ReturnBandAttributeTable(source->Region->Band)->FindField("Name");
    source->Region->IsTextField = true;
    source->Region->Value = host::Variant(name);
    extension_->SetfrmCovSourceReturn(source);
  }
  // With the polygon, the soils field joins as the third variable, after a and band 2 of multi.
  // That position matters to the tests that expect column 3 to be the constant one.
  void Variables(bool withPolygon) {
    auto result = std::make_shared<VariablesResult>();
    result->Variables = LandscapeVariables(withPolygon);
    extension_->SetfrmGridLayersReturn(result);
  }
  // Every table wanted, as dBASE tables in out/.
  void SaveAll(bool inverse = true) {
    // The order of the names fixes the indexes used below: options[2] is the inverse and
    // options[4] the rank correlation.
    const char* names[] = {"Means.dbf", "Covariance.dbf", "Inv_Covariance.dbf", "Correlation.dbf", "Spearman_Rho.dbf"};
    std::shared_ptr<TableSaveOptions> options[5];
    for (int k = 0; k < 5; ++k)
      options[k] = std::make_shared<TableSaveOptions>(
          TableSaveOptions{names[k], dir_ / "out", dir_ / ("out/" + std::string(names[k])), 1});
    extension_->SetStatsSaveMeans(true);
    extension_->SetStatsSaveMeansOptions(options[0]);
    extension_->SetStatsSaveCov(true);
    extension_->SetStatsSaveCovOptions(options[1]);
    extension_->SetStatsSaveInvCov(inverse);
    // The flag and its options change together, so a table that is not wanted has null options
    // rather than a path left from before.
    extension_->SetStatsSaveInvCovOptions(inverse ? options[2] : nullptr);
    extension_->SetStatsSaveCorrelation(true);
    extension_->SetStatsSaveCorrelationOptions(options[3]);
    extension_->SetStatsSaveSpearman(true);
    extension_->SetStatsSaveSpearmanOptions(options[4]);
  }
  // Makes a new meter for each run and hands it to the extension before the computation starts. It
  // is kept in meter_ so that pump conditions can read it during the run and the tests can look at
  // its texts and button afterwards, even when the extension has let go of it.
  std::string Run() {
    meter_ = forms::MakeForm<frmKelProgressMeter>();
    extension_->SetProgressMeterForm(meter_);
    return StatMatricesFromGeoDatasets(*extension_, application_, application_->Document());
  }
  // Any entry in the folder counts, so it suits only tests that put nothing there themselves.
  bool AnyTableWritten() const { return !std::filesystem::is_empty(dir_ / "out"); }
};

// The same chain is stopped at different depths for both kinds of source. Inversion is step 5 for
// points but step 6 for a category, and only a stop there leaves the parameter header in the
// report.
TEST_F(StatisticsRun, AStopAtEachMainStepEndsWithThatStepsNote) {
  struct Case {
    bool category;
    // This number is used twice: as the count of " --> " marks in the details at which Stop is
    // pressed, and as the step the note must name. For step 3 the press comes once the third mark
    // shows. The test therefore depends on each main step up to the stop writing one mark.
    int32_t step;
    bool header;  // the stop at the inversion step keeps the parameter header
  } cases[] = {{false, 1, false}, {false, 2, false}, {false, 3, false}, {false, 4, false},
               {false, 5, true},  {true, 3, false},  {true, 4, false},  {true, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.category ? "category" : "points") << ", step " << c.step);
    c.category ? CategorySource("Water") : PointSource();
    Variables(true);
    SaveAll();
    // The press has to be arranged before Run, which returns only when the computation has ended.
    // The condition checks meter_ for null because no meter exists before the first run, and uses
    // "at least" so that a mark written between two checks cannot be missed.
    driver_->OnPump(
        [&] { return meter_ && CountOccurrences(meter_->txtDetails.Text(), " --> ") >= static_cast<size_t>(c.step); },
        [&](forms::Actions& act) { act.Press(meter_->cmdStop); });
    const std::string report = Run();
    const std::string note = "NOTE:  Exited Function Prematurely at Step " + std::to_string(c.step) + "\r\n";
    EXPECT_NE(report.find(note), std::string::npos) << report;
    // The note has to be plain text here; the rich text form of it, with \par at its line ends,
    // belongs to the distance surface.
    EXPECT_EQ(report.find("\\par"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(report.rfind("Sample Point Source Options:", 0) == 0, c.header) << report;
    if (!c.header) {
      EXPECT_EQ(report.rfind("\r\n-----", 0), 0u);
    }
    EXPECT_NE(report.find("Analysis Began: "), std::string::npos);
    // All five tables were asked for, so an empty folder shows that the stop came before any of
    // them was written. The folder is shared by the cases, so a table from an earlier case would
    // show up here as well.
    EXPECT_FALSE(AnyTableWritten());
    EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
  }
}

// The report is compared exactly from its first character through the list of variables. After
// that only the order of the matrix titles, the start of the block of saved tables and the closing
// rule are checked.
TEST_F(StatisticsRun, TheReportIsTheHeaderTheWantedMatricesAndTheTablesSaved) {
  const std::string rule = "-----------------------------------------\r\n";
  const std::string out = dir_ / "out";
  // The 10 in the closing note is the number of points selected, not the feature count of 1,500
  // set below. Point 8 is the one left out, as the failure test shows when it selects that point
  // alone.
  const std::string variables =
      "Mahalanobis Input Variable Options:\r\n   1] RASTER: a\r\n   2] RASTER: multi -- [Band 2]\r\n"
      "   3] POLYGON FEATURE LAYER: soils\r\n       Attribute Field:  Name = CLAY\r\n\r\n" +
      rule + "Note:  Only 9 of 10 sample points had non-null values for all input variables...\r\n\r\n";
  // The pass without tables has to come first. SaveAll leaves its flags and options on the
  // extension and nothing here clears them, so in the other order both passes would save tables.
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "every table" : "no table");
    PointSource({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Only the count in the record changes, not the layer. A number above 999 shows that the
    // report groups thousands, as in "n = 10 of 1,500".
    extension_->frmCovSourceReturn()->Points->FeatureCount = 1500;
    Variables(true);
    if (tables) SaveAll();
    const std::string report = Run();

    std::string header =
        "Sample Point Source Options:\r\n--> Source = Point Layer [points]\r\n"
        "    Option to use Selected Points (n = 10 of 1,500)\r\n" +
        rule + "Save Statistical Tables Options:\r\n";
    const std::pair<const char*, const char*> saved[] = {
        {"  Mean Vector Saved:", "Means.dbf"},
        {"  Covariance Matrix Saved:", "Covariance.dbf"},
        {"  Inverse Covariance Matrix Saved:", "Inv_Covariance.dbf"},
        {"  Correlation Matrix Saved:", "Correlation.dbf"},
        {"  Spearman's Rank Correlation (Rho) Matrix Saved:", "Spearman_Rho.dbf"}};
    for (const auto& [label, name] : saved)
      if (tables)
        header += std::string(label) + "\r\n    Table Name = " + name + "\r\n    WS Path = " + out +
                  "\r\n    Full Path = " + out + "/" + name + "\r\n";
    if (!tables) header += "No ancillary tables saved...\r\n";
    header += "\r\n" + rule + variables;
    // A mismatch ends the test here, because the searches below start at the length of the header
    // and would mean nothing in a different report.
    ASSERT_EQ(report.substr(0, header.size()), header);

    // The wanted matrices in order: with no table wanted, none is printed.
    size_t at = header.size();
    // Each search starts where the last title was found, so a title out of order is missed. This
    // also covers titles that contain one another: if the plain covariance were absent, its title
    // would match inside "Inverse Covariance Matrix", and the search for the inverse would then
    // start eight characters too late and fail.
    for (const char* title :
         {"Mean Vector = \r", "Covariance Matrix = \r", "Inverse Covariance Matrix = \r", "Check Multiplication = \r",
          "Correlation Matrix = \r", "Spearman's Rank Correlation (Rho) Matrix = \r"}) {
      const size_t found = report.find(title, at);
      EXPECT_EQ(found != std::string::npos, tables) << title;
      if (found != std::string::npos) at = found;
    }
    const std::string hyphens(49, '-');
    const std::string block = hyphens + "\r\nStatistical Tables Saved:\r\n  --> Mean Vector:\r\n      Saved to " + out +
                              "/Means.dbf\r\n  --> Variable 'a': Stored in Row 1 (OID = 0)...\r\n";
    EXPECT_EQ(report.find(block) != std::string::npos, tables) << report;
    // The closing rule is 49 hyphens after a line break of two characters, which makes 51. The
    // size is tested first because subtracting 51 from a shorter length would wrap round and make
    // substr throw.
    EXPECT_EQ(report.size() >= 51 && report.substr(report.size() - 51) == "\r\n" + hyphens, tables) << report;
    if (!tables) {
      // Without tables nothing may follow the header, so the whole report is compared.
      EXPECT_EQ(report, header);
    }
    EXPECT_TRUE(ErrorReports().empty());
  }
}

// These outcomes are expected ones: the report becomes a plain reason, no table is written, and no
// error report is made.
TEST_F(StatisticsRun, FailuresReplaceTheReportWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Each of these parts must occur somewhere in the report; their order is not tested.
    std::vector<std::string> expected;
  } cases[] = {
      {"not confirmed",
       [&] {
         PointSource();
         Variables(false);
         extension_->SetShouldContinue(false);
       },
       {"Operation Canceled..."}},
      {"no complete point",
       [&] {
         // Point 8 lacks a value for at least one variable, so selecting it alone leaves no sample
         // at all.
         PointSource({8});
         Variables(false);
       },
       {"Operation Failed:\r\n--------------------------------\r\n"
        "Failed to generate Mean Vector and Covariance Matrices from sample points...\r\n"
        "No sample points intersected all Variable sources"}},
      {"one point",
       [&] {
         // A single complete point has a mean but no covariance, which needs at least two samples.
         PointSource({3});
         Variables(false);
       },
       {"Failed to generate Mean Vector and Covariance Matrices from sample points...\r\nOnly one sample point"}},
      // The soils field is the same at every western point.
      {"constant, inverse wanted",
       [&] {
         // A constant third variable has zero variance and zero covariance with the others. The
         // matrix then has a row of zeros and cannot be inverted, and a correlation would divide
         // by a zero standard deviation, so both complaints appear in one report.
         PointSource({0, 1, 2, 7});
         Variables(true);
       },
       {"  --> FAILED AT MatrixLUDecomp_kel because of Singular Matrix...", "Mean Vector = ",
        "  --> Failed to create Correlation Matrix: the variable in column 3 has the same value in every row"}},
      {"constant, no inverse",
       [&] {
         PointSource({0, 1, 2, 7});
         Variables(true);
         // With the inversion switched off, the correlation is the first thing to fail, so its
         // message follows the heading directly.
         extension_->SetStatsSaveInvCov(false);
       },
       {"Operation Failed:\r\n--------------------------------\r\n  --> Failed to create Correlation Matrix"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything is asked for before the case is arranged, so that a case can switch a single
    // table off again.
    SaveAll();
    c.arrange();
    const std::string report = Run();
    for (const std::string& part : c.expected) EXPECT_NE(report.find(part), std::string::npos) << report;
    EXPECT_EQ(report.find("Sample Point Source Options:"), std::string::npos) << report;
    EXPECT_FALSE(AnyTableWritten());
    EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
    // The first case clears this flag, and the later cases use the same extension; without the
    // reset they would all end as canceled.
    extension_->SetShouldContinue(true);
  }
  EXPECT_TRUE(ErrorReports().empty());
}

// The same four western points as in the failures above, but only the means are wanted. The
// constant soils column then does no harm, since neither an inverse nor a correlation is asked
// for.
TEST_F(StatisticsRun, AConstantVariableIsFineWhenNoCorrelationIsWanted) {
  PointSource({0, 1, 2, 7});
  Variables(true);
  extension_->SetStatsSaveMeans(true);
  extension_->SetStatsSaveMeansOptions(
      std::make_shared<TableSaveOptions>(TableSaveOptions{"Means.dbf", dir_ / "out", dir_ / "out/Means.dbf", 1}));
  const std::string report = Run();
  EXPECT_EQ(report.find("Operation Failed"), std::string::npos) << report;
  // All four points have every value, so the note about dropped points must not appear.
  EXPECT_EQ(report.find("Note:  Only"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out/Means.dbf"));
}

// One table that cannot be written does not fail the run: the report marks it and the means are
// still saved.
TEST_F(StatisticsRun, ATableThatCannotBeWrittenIsMarkedNotSaved) {
  CategorySource("forest");  // both spellings of Forest
  Variables(false);
  SaveAll(false);
  // An existing covariance table the user declines to replace, then no
  // other place.
  fixtures::WriteDbf(dir_ / "out/Covariance.dbf", {{"x", fixtures::FieldSpec::Real}}, {{1.0}});
  // The answers are used up in this order: No to replacing the table, an empty result from the
  // browser that follows, then OK to the failure message.
  driver_->ExpectMessageBox(forms::vbNo, "Table Already Exists:");
  driver_->ExpectBrowse({});
  driver_->ExpectMessageBox(forms::vbOK, "Failed to create Covariance Matrix Table!");
  const std::string report = Run();
  // A category without the inverse: five main steps.
  EXPECT_NE(meter_->lblRecordNumber.Caption().find("5 of 5..."), std::string::npos)
      << meter_->lblRecordNumber.Caption();
  EXPECT_NE(report.find("  --> Covariance Matrix:\r\n      NOT SAVED (the table could not be created at " +
                        dir_ / "out/Covariance.dbf" + ")"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  --> Mean Vector:\r\n      Saved to " + dir_ / "out/Means.dbf"), std::string::npos);
  // The search value is shown as it was given, not as either spelling stored in the raster's
  // table.
  EXPECT_NE(report.find("Search Value = forest  [Is String = True]"), std::string::npos);
  EXPECT_EQ(report.find("Inverse Covariance Matrix ="), std::string::npos);
  EXPECT_EQ(report.find("Check Multiplication"), std::string::npos);
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

// An unexpected error inside the computation must not escape to the caller. It ends as a report
// that begins like any other failure, plus one error report.
TEST_F(StatisticsRun, AnErrorIsReportedAndTheReportSaysSo) {
  PointSource();
  Variables(false);
  // The dataset is removed from the record already stored on the extension, so Variables has to
  // run first.
  extension_->frmGridLayersReturn()->Variables[0]->Dataset.reset();
  const std::string report = Run();
  EXPECT_EQ(report.rfind("Operation Failed:\r\n--------------------------------\r\n", 0), 0u);
  EXPECT_NE(report.find("the error report"), std::string::npos);
  // One report holds both the outer procedure and the one that failed, so the error is not
  // reported again on its way up.
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("StatMatricesFromGeoDatasets"), std::string::npos);
  EXPECT_NE(ErrorReports()[0].find("UnifyProjections"), std::string::npos);
  EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
}

TEST_F(StatisticsRun, TheMeterClosesWhenFinishedOrWaitsWithItsClosingLines) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    PointSource();
    Variables(false);
    extension_->SetProgressDialogAutoClose(close);
    const std::string report = Run();
    EXPECT_EQ(report.find("Operation Failed"), std::string::npos);
    // With automatic closing the extension drops its meter, but meter_ still owns the form, so its
    // frame can be read on the next line.
    EXPECT_EQ(extension_->ProgressMeterForm() == nullptr, close);
    EXPECT_EQ(meter_->Frame()->Visible(), !close);
    if (!close) {
      EXPECT_NE(meter_->txtDetails.Text().find(" --> Calculations Complete...\r\n"), std::string::npos);
      EXPECT_NE(meter_->txtDetails.Text().find("Time Elapsed: "), std::string::npos);
      EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
    }
  }
}

}  // namespace
}  // namespace quarnel
