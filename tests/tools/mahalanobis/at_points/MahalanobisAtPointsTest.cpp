// The distances-at-points computation from the wizard's records: each output
// (new dBASE table, existing field, new field) read back through OGR against
// distances worked out from the fixture, the report, the selection kept,
// and every early ending (a stop at each step, a singular covariance, a
// table that is not numeric, a field too narrow for a distance half-way
// through the points) leaving no output and no edit session behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/forms/Actions.h"
#include "platform/host/app/Editor.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/app/TableWindow.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "tests/tools/mahalanobis/at_points/AtPointsData.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/at_points/MahalanobisAtPoints.h"

namespace quarnel {
namespace {

class AtPointsRun : public AtPointsSession {
 protected:
  void SetUp() override {
    // Covariance tables edited by hand: symmetric with a negative pivot, and
    // not symmetric.
    WriteCovarianceDbf(dir_ / "indefinite.dbf", {{{67600, 4000, 0}, {4000, 169, 0}, {0, 0, 1}}});
    WriteCovarianceDbf(dir_ / "asymmetric.dbf", {{{1, 0.5, 0}, {0.25, 1, 0}, {0, 0, 1}}});
    for (const char* table : {"indefinite", "asymmetric"})
      extra_.insert(extra_.end(), {"--table", dir_ / (std::string(table) + ".dbf")});
    AtPointsSession::SetUp();
  }
  std::string Run() {
    StartMeter(7);
    return MahalanobisAtPoints(*extension_, application_, application_->Document());
  }
  bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

TEST_F(AtPointsRun, ANewDbaseTableHoldsTheIdValueAndTheDistanceOfEveryCompletePoint) {
  Steps();
  NewTable();
  const int32_t tablesBefore = application_->Document()->FocusMap()->StandaloneTableCount();
  // The distances step: its main bar's text, and its status text as the
  // message of the status bar's progress bar over the points.
  const auto bar = application_->StatusBar()->ProgressBar();
  std::string barMessage;
  int32_t barMax = -1;
  driver_->OnPump([&] { return meter_ && meter_->lblIndex.Caption() == "Calculating Mahalanobis Distance Values..."; },
                  [&](forms::Actions&) {
                    barMessage = bar->Visible() ? bar->Message() : "";
                    barMax = bar->MaxRange();
                  });
  const std::string report = Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(barMessage, "Calculating Mahalanobis Distance Values...");
  EXPECT_EQ(barMax, 10);
  // No plain message: the details line's text never reaches the status bar,
  // the status text only as the bar's message.
  const auto& messages = application_->StatusBar()->History();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Calculating Mahalanobis Values..."), 0);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Calculating Mahalanobis Distance Values..."), 1);
  EXPECT_TRUE(Has(meter_->txtDetails.Text(), " --> Calculating Mahalanobis Values...\r\n"));

  const auto table = ReadDbf(dir_ / "dist.dbf");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->format.at("Mahal"), (std::pair<int, int>{19, 8}));
  ASSERT_EQ(table->rows.size(), 9u);
  size_t row = 0;
  for (size_t i = 0; i < 10; ++i) {
    const auto expected = ExpectedDistance(i, kAtPointsMean, kAtPointsCovariance);
    if (!expected) continue;
    SCOPED_TRACE(testing::Message() << "point " << i);
    // The link column holds the point's PID (i + 1), not its identifier i.
    EXPECT_EQ(table->rows[row].at("PID"), static_cast<double>(i + 1));
    EXPECT_NEAR(table->rows[row].at("Mahal"), *expected, std::max(1e-9 * *expected, 1e-8));
    ++row;
  }
  EXPECT_EQ(application_->Document()->FocusMap()->StandaloneTableCount(), tablesBefore + 1);
  EXPECT_EQ(application_->Editor()->EditState(), 0);

  ASSERT_EQ(report.rfind("{\\rtf1\\ansi", 0), 0u) << report;
  for (const std::string line :
       {"\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs16 -- Mahalanobis at Points Complete --\r\n",
        "\\par \\pard\\b Points Layer:\\b0  points\r\n", "\\par\\b Only Analyze Selected:\\b0   FALSE\r\n",
        "\\par\\b Analysis Point Count:\\b0   10\r\n", "\\par    1] RASTER:\\b  a\\b0\r\n",
        "\\par    2] RASTER:\\b  multi -- [Band 2]\\b0\r\n",
        "\\par    3] POLYGON FEATURE LAYER:\\b  soils\\b0\r\n\\par        Attribute Field:  Name = CLAY\r\n\r\n\\par "
        "\r\n",
        "\\par\\b Raster Cell Value Option:\\b0  Use Exact Cell Value\r\n",
        "\\par\\b Output Option:\\b0  \\par  -- Option: \\b SAVE TO NEW TABLE\\b0\r\n",
        "\\par    -- Table Name = \\b dist.dbf\\b0\r\n\\par    -- Link ID Field = \\b [PID]\\b0\r\n\r\n",
        "\\par \\par -------------------------------\r\n\\par\\b WARNING:\\b0  Missing data for the following Point "
        "OID values:\r\n\\par    -- POINT OID = 8] Missing a\r\n\\par\\b Points Without a Distance:\\b0  1 (no row "
        "in the table)\r\n \r\n",
        "\\par     Mahanalobis Mean Vector [Source = means] = ", "\\par \\pard\\f2\\fs17 \r\n\\par }\r\n \r\n"})
    EXPECT_TRUE(Has(report, line)) << line << "\n----\n" << report;
  EXPECT_EQ(meter_->cmdStop.Caption(), "Close");
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
}

// A chosen point without a distance reads Null in either field afterwards:
// an existing field loses the value an earlier run left there. Points not
// chosen keep theirs.
TEST_F(AtPointsRun, FieldOutputsHoldThisRunsDistancesAndKeepTheSelection) {
  struct Case {
    int32_t choice;
    std::string name;
    std::vector<int32_t> selected;
    std::string field;  // where the distances are read back
  };
  const Case cases[] = {{kPointOutputExistingField, "VAL", {2, 5, 8}, "VAL"},
                        // Named like a field the layer has: the new one gets its own name.
                        {kPointOutputNewField, "VAL", {}, "VAL1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Tight statistics: distances far beyond the three integer digits of 12.8.
    Steps(c.selected, "tight", "means", true, "samples");
    ToField(c.choice, c.name);
    const std::string report = Run();
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_EQ(Named<host::FeatureLayer>("samples")->SelectedIDs(), c.selected);
    EXPECT_EQ(application_->Editor()->EditState(), 0);
    EXPECT_TRUE(Has(report, "Mahalanobis Value Field\\b0  = [VAL]\r\n")) << report;
    EXPECT_TRUE(Has(report, "Only Analyze Selected:\\b0   " + std::string(c.selected.empty() ? "FALSE" : "TRUE")));
    size_t without = 0;
    for (size_t i = 0; i < 10; ++i)
      if ((c.selected.empty() || std::count(c.selected.begin(), c.selected.end(), int32_t(i))) &&
          !ExpectedDistance(i, kAtPointsMean, kTightCovariance))
        ++without;
    ASSERT_GT(without, 0u);
    EXPECT_TRUE(Has(
        report, "\\par\\b Points Without a Distance:\\b0  " + std::to_string(without) + " (" +
                    (c.choice == kPointOutputNewField ? "the new field left Null" : "the field set to Null") + ")\r\n"))
        << report;

    const auto features = ReadDbf(dir_ / "samples.dbf");
    ASSERT_TRUE(features);
    if (c.choice == kPointOutputNewField) {
      EXPECT_EQ(features->format.at(c.field), (std::pair<int, int>{19, 8}));
    }
    for (size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << "point " << i);
      const bool chosen = c.selected.empty() || std::count(c.selected.begin(), c.selected.end(), int32_t(i));
      const auto expected = ExpectedDistance(i, kAtPointsMean, kTightCovariance);
      const auto& row = features->rows[i];
      if (chosen && expected) {
        ASSERT_GT(*expected, 1000);
        EXPECT_NEAR(row.at(c.field), *expected, 1e-9 * *expected);
      } else if (c.choice == kPointOutputExistingField && !chosen) {
        EXPECT_EQ(row.at(c.field), -1.0);
      } else {
        EXPECT_EQ(row.count(c.field), 0u);
      }
    }
  }
}

TEST_F(AtPointsRun, EditsGoingOnAreSavedFirstAndTheLayersTableWindowIsReplaced) {
  application_->Editor()->StartEditing(Named<host::FeatureLayer>("points")->FeatureClass()->Workspace());
  auto window = std::make_shared<host::LayerTableWindow>();
  window->SetLayer(Named<host::FeatureLayer>("samples"));
  window->SetApplication(application_);
  window->Show(true);
  Steps({}, "cov", "means", true, "samples");
  ToField(kPointOutputExistingField, "VAL");
  application_->Log().Clear();
  Run();
  const auto editing = application_->Log().Find("StopEditing");
  ASSERT_EQ(editing.size(), 2u);
  EXPECT_EQ(editing[0].args, "save");
  EXPECT_EQ(editing[1].args, "save");
  EXPECT_EQ(application_->Log().Count("StartEditing"), 1u);
  EXPECT_FALSE(window->Visible());
  // A new window on the layer is shown in its place.
  const auto shown = application_->Log().Find("Show", "LayerTableWindow");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].args, "false");
  EXPECT_EQ(shown[1].args, "true");
  EXPECT_EQ(application_->Log().Count("SetLayer", "LayerTableWindow"), 1u);
}

TEST_F(AtPointsRun, ARunThatEndsEarlyLeavesNoOutputAndNoEditSession) {
  struct Ending {
    const char* what;
    const char* stopAt;  // the details line Stop is pressed at, or null
    std::string covariance, means;
    std::string expected;  // in the report
    int step = 0;          // the step a stop's note names
  };
  const Ending endings[] = {
      {"stop at the tables", "Extracting data from tables...", "cov", "means",
       "-----------------------------------------\\par\r\nNOTE:  Exited", 2},
      {"stop while sampling", "Setting Input Data Projection...", "cov", "means", "\r\n-----", 4},
      {"stop at the inversion", "Inverting Covariance Matrix...", "cov", "means",
       "Mahalanobis Input Variable Options:\r\nSelected Mahalanobis Output Options:\r\n", 8},
      {"stop at the distances", "Calculating Mahalanobis Values...", "cov", "means", "   3] POLYGON", 9},
      {"singular covariance", nullptr, "singular", "means",
       "Operation Failed:\r\n--------------------------------\r\n  --> Failed to invert covariance matrix:\r\n  --> "
       "FAILED AT MatrixLUDecomp_kel because of Singular Matrix...\r\n     This is generally due to one variable "
       "having NO variance at all"},
      // Refused where the tables are read, naming the table and the reason.
      {"indefinite covariance", nullptr, "indefinite", "means",
       "Operation Failed:\r\n--------------------------------\r\nThe covariance table indefinite cannot be used:\r\n  "
       "--> "
       "it is not positive semi-definite"},
      {"asymmetric covariance", nullptr, "asymmetric", "means",
       "The covariance table asymmetric cannot be used:\r\n  --> it is not symmetric: row 2, column 1 differs from "
       "row 1, column 2."},
      {"text mean table", nullptr, "cov", "textmeans",
       "Operation Failed:\r\n--------------------------------\r\nFailed to Convert Mean Vector Table to "
       "Matrix...\r\nError Message = Field at Index ("},
  };
  const int32_t choices[] = {kPointOutputNewTable, kPointOutputNewField, kPointOutputExistingField};
  for (const Ending& e : endings) {
    for (int32_t choice : choices) {
      SCOPED_TRACE(testing::Message() << e.what << ", output " << choice);
      Steps({}, e.covariance, e.means, true, "samples");
      if (choice == kPointOutputNewTable)
        NewTable();
      else
        ToField(choice, choice == kPointOutputNewField ? "D2" : "VAL");
      if (e.stopAt)
        driver_->OnPump([&] { return meter_ && Has(meter_->txtDetails.Text(), e.stopAt); },
                        [&](forms::Actions& act) { act.Press(meter_->cmdStop); });
      const std::string report = Run();
      EXPECT_TRUE(Has(report, e.expected)) << report;
      if (e.stopAt) {
        EXPECT_TRUE(Has(report, "NOTE:  Exited Function Prematurely at Step " + std::to_string(e.step) + "\\par\r\n"))
            << report;
        EXPECT_EQ(report.back(), '}');
      }
      EXPECT_FALSE(std::filesystem::exists(dir_ / "dist.dbf"));
      const auto features = ReadDbf(dir_ / "samples.dbf");
      ASSERT_TRUE(features);
      EXPECT_EQ(features->format.count("D2"), 0u);
      for (const auto& row : features->rows) EXPECT_EQ(row.at("VAL"), -1.0);
      EXPECT_EQ(application_->Editor()->EditState(), 0);
      EXPECT_EQ(meter_->cmdStop.Caption(), e.stopAt ? "Close" : "Stop");
      EXPECT_TRUE(ErrorReports().empty());
    }
  }
}

// A point layer whose field NARROW (3 digits, 1 decimal) holds 9.0 and fits
// the first three distances but not the fourth (27.9): the run fails in the
// middle of the point loop, after writing into the field.
class AtPointsNarrowFieldRun : public AtPointsRun {
 protected:
  void SetUp() override {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create((dir_ / "narrow.shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRSpatialReference sr;
    sr.importFromEPSG(26912);
    OGRLayer* layer = ds->CreateLayer("narrow", &sr, wkbPoint);
    OGRFieldDefn narrow("NARROW", OFTReal);
    narrow.SetWidth(3);
    narrow.SetPrecision(1);
    ASSERT_EQ(layer->CreateField(&narrow), OGRERR_NONE);
    for (const auto& p : statistics_data::Points()) {
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetField("NARROW", 9.0);
      OGRPoint point(p[0], p[1]);
      feature.SetGeometry(&point);
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    ds.reset();
    extra_ = {"--features", dir_ / "narrow.shp"};
    AtPointsRun::SetUp();
  }
};

TEST_F(AtPointsNarrowFieldRun, AFailureInThePointLoopLeavesTheFieldsOldValues) {
  // The distances as written, in point order: some fit before one does not.
  std::vector<std::string> shown;
  for (size_t i = 0; i < statistics_data::Points().size(); ++i)
    if (const auto d = ExpectedDistance(i, kAtPointsMean, kAtPointsCovariance)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", *d);
      shown.push_back(text);
    }
  ASSERT_EQ(shown[0].size(), 3u);
  ASSERT_GT(shown[3].size(), 3u);
  Steps({}, "cov", "means", true, "narrow");
  auto out = std::make_shared<PointOutputResult>();
  out->Choice = kPointOutputExistingField;
  out->Field = PointField("NARROW", "narrow");
  extension_->SetfrmMahalOutputOptions(out);
  Run();
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_TRUE(Has(ErrorReports()[0], "does not fit field 'NARROW'")) << ErrorReports()[0];
  EXPECT_EQ(application_->Editor()->EditState(), 0);
  const auto features = ReadDbf(dir_ / "narrow.dbf");
  ASSERT_TRUE(features);
  ASSERT_EQ(features->rows.size(), statistics_data::Points().size());
  for (const auto& row : features->rows) EXPECT_EQ(row.at("NARROW"), 9.0) << "point " << row.at("#fid");
  // The open layer reads the old values too.
  auto cursor = Named<host::FeatureLayer>("narrow")->FeatureClass()->Search(nullptr, false);
  const int32_t index = Named<host::FeatureLayer>("narrow")->FeatureClass()->FindField("NARROW");
  while (auto feature = cursor->NextFeature()) EXPECT_EQ(feature->Value(index).ToDouble(), 9.0);
}

TEST_F(AtPointsRun, NothingRunsWhenTheWizardDidNotEndWithOK) {
  Steps();
  NewTable();
  extension_->SetShouldContinue(false);
  EXPECT_EQ(Run(), "Operation Canceled...");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "dist.dbf"));
}

}  // namespace
}  // namespace quarnel
