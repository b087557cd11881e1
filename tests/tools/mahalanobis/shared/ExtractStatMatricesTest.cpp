// The sampling stages: the complete points, the statistics made from them,
// the cases without enough points, a constant variable and a stop.
#include <gtest/gtest.h>

#include <cmath>

#include "common/FieldsAndBands.h"
#include "platform/forms/Actions.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tools/mahalanobis/shared/ExtractStatMatrices.h"
#include "tools/mahalanobis/shared/UnifyProjections.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// The sampling stages are checked against figures worked out here from the landscape's own cell
// formulas. A test makes a variable list, brings it and the sample source into a common
// projection, and passes both to an extraction function that fills a SampleStatistics. The
// expected rows are rebuilt from the same cells, leaving out those where a variable has no data,
// and Moments turns them into a mean and covariance. One progress_ goes through projection and
// extraction alike, so a test must renew it before preparing its sources.
int Col(double x) { return static_cast<int>((x - kX0) / kCellX); }
// Rows count downwards from the top edge kY0, so a smaller y gives a larger row. The cast cuts
// towards zero, which finds the right cell only for points inside the raster: just above the top
// edge it would still give row 0.
int Row(double y) { return static_cast<int>((kY0 - y) / kCellY); }

// Sample mean and covariance (divisor n - 1), two passes.
void Moments(const std::vector<std::vector<double>>& rows, std::vector<double>& mean,
             std::vector<std::vector<double>>& cov) {
  // The table needs at least one row for its width, and two for the covariance, where a single row
  // would divide 0 by 0.
  const size_t n = rows.size(), m = rows.front().size();
  mean.assign(m, 0);
  for (const auto& row : rows)
    for (size_t j = 0; j < m; ++j) mean[j] += row[j] / n;
  cov.assign(m, std::vector<double>(m, 0));
  // The means must be complete before this pass. For the rows 1 and 3 the mean is 0.5 + 1.5 = 2
  // and the variance (1 + 1) / 1 = 2.
  for (const auto& row : rows)
    for (size_t j = 0; j < m; ++j)
      for (size_t k = 0; k < m; ++k) cov[j][k] += (row[j] - mean[j]) * (row[k] - mean[k]) / (n - 1);
}

class Sampling : public LandscapeSession {
 protected:
  void SetUp() override { OpenMap(WriteLandscape(dir_)); }

  // With the polygon layer the list has a third variable, the clay value; without it there are
  // two, both from rasters.
  MahalVariableList Variables(bool withPolygon) {
    MahalVariableList variables = LandscapeVariables(withPolygon);
    ReplaceBandsByRasters(variables);
    return variables;
  }

  // Points of the layer "points" (all, or the given ones), through the
  // common projection.
  UnifiedSources Prepare(MahalVariableList& variables, const std::vector<int32_t>& only = {}) {
    auto layer = Named<host::FeatureLayer>("points");
    PointSourceRecord record;
    record.Layer = layer;
    // An empty list stands for all points, so a test cannot use it to ask for none.
    record.UseAllPoints = only.empty();
    layer->Select(only);
    const SampleSourceItem item = SampleSourceItem::FromPoints(record);
    auto result = UnifyProjections(&item, variables, application_, *extension_, progress_);
    EXPECT_TRUE(result);
    return *result;
  }

  // A member, because Prepare and the extraction must add to the same step counter.
  MahalProgress progress_ = MahalProgress();
};

TEST_F(Sampling, StatisticsOfThePointsWhereEveryVariableHasAValue) {
  progress_ = NewProgress();
  MahalVariableList variables = Variables(true);
  const UnifiedSources sources = Prepare(variables);
  SampleStatistics statistics;
  // The caller supplies the Spearman matrix before the stage runs; tests that leave it out do not
  // read it.
  statistics.Spearman = std::make_shared<Matrix_kel>();
  ExtractStatMatricesFromPointCollection(sources.Points, variables, false, statistics, *extension_, application_,
                                         progress_);
  EXPECT_EQ(progress_.StepCounter, 4);
  EXPECT_EQ(statistics.PointsUsed, 9);  // point 8 lies on a NoData cell of "a"
  EXPECT_EQ(statistics.Outcome, "Operation Successful");
  std::vector<std::vector<double>> rows;
  // The expected rows follow the extraction's rule: a point without a value in one variable is
  // dropped for all of them. Clay depends only on which side of kX0 + 120 the point lies.
  for (size_t i = 0; i < Points().size(); ++i) {
    const int c = Col(Points()[i][0]), r = Row(Points()[i][1]);
    if (ANoData(c, r)) continue;
    rows.push_back({AValue(c, r), MultiValue(1, c, r), Points()[i][0] < kX0 + 120 ? kClayWest : kClayEast});
  }
  std::vector<double> mean;
  std::vector<std::vector<double>> cov;
  Moments(rows, mean, cov);
  ASSERT_FALSE(statistics.MeanVector->IsNull());
  ASSERT_FALSE(statistics.Covariance->IsNull());
  ASSERT_FALSE(statistics.Correlation->IsNull());
  ASSERT_FALSE(statistics.Spearman->IsNull());
  int32_t failure = 0;
  for (int32_t j = 0; j < 3; ++j) {
    // ReturnCellValue counts rows and columns from 1, hence j + 1, and the mean vector is a single
    // row.
    EXPECT_NEAR(statistics.MeanVector->ReturnCellValue(1, j + 1, failure), mean[j], 1e-9 * std::fabs(mean[j]));
    for (int32_t k = 0; k < 3; ++k) {
      // The limit is absolute, 0.000002, because a covariance may lie close to zero, where a
      // relative limit would allow almost nothing.
      EXPECT_NEAR(statistics.Covariance->ReturnCellValue(j + 1, k + 1, failure), cov[j][k], 1e-9 * 2000);
      const double r = cov[j][k] / std::sqrt(cov[j][j] * cov[k][k]);
      EXPECT_NEAR(statistics.Correlation->ReturnCellValue(j + 1, k + 1, failure), r, 1e-12);
    }
  }
}

TEST_F(Sampling, TooFewPointsLeaveTheMatricesEmptyWithTheirReason) {
  struct Case {
    std::vector<int32_t> points;
    int32_t used;
    bool mean;
  } cases[] = {{{8}, 0, false}, {{3}, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    progress_ = NewProgress();
    MahalVariableList variables = Variables(false);
    const UnifiedSources sources = Prepare(variables, c.points);
    SampleStatistics statistics;
    ExtractStatMatricesFromPointCollection(sources.Points, variables, false, statistics, *extension_, application_,
                                           progress_);
    EXPECT_EQ(statistics.PointsUsed, c.used);
    EXPECT_EQ(statistics.MeanVector->IsNull(), !c.mean);
    EXPECT_TRUE(statistics.Covariance->IsNull());
    EXPECT_TRUE(statistics.Correlation->IsNull());
    if (c.used == 1) {
      EXPECT_NE(statistics.Outcome.find("needs at least two"), std::string::npos);
    }
  }
  // Too few points is a result with a reason, not an error, so no error dialog may appear.
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(Sampling, AConstantVariableHasNoCorrelationAndSaysWhy) {
  progress_ = NewProgress();
  MahalVariableList variables = Variables(true);
  // In the west half clay has one value, so column 3 has variance 0. Four points still give a
  // covariance, but a correlation would divide by that zero, and equal values have equal ranks,
  // which stops Spearman in the same way.
  const UnifiedSources sources = Prepare(variables, {0, 1, 2, 7});  // all in the west half
  SampleStatistics statistics;
  statistics.Spearman = std::make_shared<Matrix_kel>();
  ExtractStatMatricesFromPointCollection(sources.Points, variables, false, statistics, *extension_, application_,
                                         progress_);
  EXPECT_EQ(statistics.PointsUsed, 4);
  EXPECT_FALSE(statistics.Covariance->IsNull());
  EXPECT_TRUE(statistics.Correlation->IsNull());
  EXPECT_NE(statistics.Outcome.find("column 3 has the same value in every row"), std::string::npos);
  EXPECT_TRUE(statistics.Spearman->IsNull());
  EXPECT_NE(statistics.SpearmanOutcome.find("same value in every row"), std::string::npos);
}

TEST_F(Sampling, ACategoryIsSampledAtItsCellCentres) {
  progress_ = NewProgress();
  MahalVariableList variables = Variables(false);
  auto region = std::make_shared<RasterRegionRecord>();
  region->Band = Named<host::RasterLayer>("land")->Raster()->Item(0);
  // The category is found by its text in the "Name" column of the band's attribute table, not by
  // its cell number.
  region->FieldIndex = ReturnBandAttributeTable(region->Band)->FindField("Name");
  region->IsTextField = true;
  region->Value = host::Variant("Water");
  const SampleSourceItem item = SampleSourceItem::FromRegion(region);
  const auto sources = UnifyProjections(&item, variables, application_, *extension_, progress_);
  ASSERT_TRUE(sources && sources->Region);
  SampleStatistics statistics;
  ExtractStatMatricesFromRaster(sources->Region, variables, statistics, *extension_, application_, progress_);
  EXPECT_EQ(progress_.StepCounter, 5);
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (Category(c, r) == 3 && !ANoData(c, r)) rows.push_back({AValue(c, r), MultiValue(1, c, r)});
  EXPECT_EQ(statistics.PointsUsed, static_cast<int32_t>(rows.size()));
  std::vector<double> mean;
  std::vector<std::vector<double>> cov;
  Moments(rows, mean, cov);
  int32_t failure = 0;
  for (int32_t j = 0; j < 2; ++j) {
    EXPECT_NEAR(statistics.MeanVector->ReturnCellValue(1, j + 1, failure), mean[j], 1e-9 * std::fabs(mean[j]));
    // Only the variances are compared, so a relative limit works here.
    EXPECT_NEAR(statistics.Covariance->ReturnCellValue(j + 1, j + 1, failure), cov[j][j], 1e-9 * cov[j][j]);
  }
}

TEST_F(Sampling, AStopWhileTheSecondVariableIsSampledEndsTheStage) {
  // The extraction is not handed the meter: it reaches it through extension_, where StartMeter
  // puts it. It must therefore be started first.
  frmKelProgressMeter& meter = StartMeter(4);
  progress_ = NewProgress();
  MahalVariableList variables = Variables(true);
  const UnifiedSources sources = Prepare(variables);
  // 10 points times 3 variables: the second variable fills the inner bar
  // from a third to two thirds.
  auto innerFraction = [&] {
    return static_cast<double>(meter.icnProgressLineShort.Width()) / meter.pct_barBorderShort.Width();
  };
  // The press is arranged beforehand because the extraction does not return until it ends. A
  // fraction above 0.4 is first reached inside the second variable's share of the bar.
  driver_->OnPump([&] { return innerFraction() > 0.4; }, [&](forms::Actions& act) { act.Press(meter.cmdStop); });
  SampleStatistics statistics;
  ExtractStatMatricesFromPointCollection(sources.Points, variables, false, statistics, *extension_, application_,
                                         progress_);
  EXPECT_TRUE(progress_.Stopped);
  // Two thirds is about 0.667, so staying below 0.67 shows that the third variable was not
  // sampled.
  EXPECT_LT(innerFraction(), 0.67);
  EXPECT_EQ(progress_.StepCounter, 3);
  EXPECT_NE(progress_.CancelNote.find("NOTE:  Exited Function Prematurely at Step 3\r\n"), std::string::npos);
  // The note is in plain text here, so it must hold no rich text paragraph marks.
  EXPECT_EQ(progress_.CancelNote.find("\\par"), std::string::npos);
  EXPECT_TRUE(statistics.MeanVector->IsNull());
  EXPECT_EQ(meter.cmdStop.Caption(), "Close");
}

}  // namespace
}  // namespace quarnel
