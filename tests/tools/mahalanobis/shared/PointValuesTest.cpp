// The sampling step of the distances at points: every variable read in its
// own spatial reference at all or the selected points, exact or
// interpolated, the records rewritten in place, and a stop between
// variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/forms/Actions.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tests/tools/mahalanobis/shared/VariableRecords.h"
#include "tools/mahalanobis/shared/PointValues.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// Each test opens a freshly written landscape, builds variable records and runs the sampling step
// through Sample, then compares what the step wrote into the records with the formulas and
// constants that describe the landscape.
class PointValues : public MahalSession {
 protected:
  void SetUp() override { OpenMap(WriteLandscape(dir_)); }

  // The list comes in by value, but its elements point to shared records, so what the step writes
  // is visible through the caller's own list afterwards. An empty result means the step was
  // stopped.
  std::optional<PointValuesResult> Sample(const std::string& layer, bool all, MahalVariableList variables,
                                          bool exact = true) {
    // Swaps bands for their whole rasters before the list is copied into the request, so the step
    // finds the dataset and band index it is to read.
    ReplaceBandsByRasters(variables);
    PointValuesRequest request;
    request.Points = std::make_shared<PointSourceRecord>();
    request.Points->Layer = Named<host::FeatureLayer>(layer);
    request.Points->UseAllPoints = all;
    request.Variables = variables;
    return UnifyProjectionsPointsToLayers(request, application_, *extension_, progress_, exact);
  }
  // Turns a null value into NaN. NaN equals nothing, so a null where a number is expected fails
  // the comparison, and a test that expects no value can ask std::isnan.
  static double Value(const MahalVariableRecord& variable, int32_t i) {
    const host::Variant v = variable.PointValues->Element(i);
    return v.IsNull() ? NAN : v.ToDouble();
  }
  // Floor rather than a plain cast: a point half a cell left of the grid gives -0.5 and so column
  // -1, where a cast would give column 0. A point 2.5 cells from the left edge is in column 2.
  static int Col(double x) { return static_cast<int>(std::floor((x - kX0) / kCellX)); }
  // Rows count downwards from the top edge kY0, so y is subtracted from it.
  static int Row(double y) { return static_cast<int>(std::floor((kY0 - y) / kCellY)); }

  // Shared by the test and Sample: a test sets StepCounter beforehand and reads the counter, the
  // stop flag and the note afterwards.
  MahalProgress progress_ = NewProgress();
};

TEST_F(PointValues, SelectedPointsInAnotherReferenceReadEveryVariableInItsOwn) {
  auto layer = Named<host::FeatureLayer>("points_geo");
  // Given out of order on purpose. The checks below look up each point by the identifier returned
  // with it, so they do not depend on the order of the search.
  const std::vector<int32_t> selected = {9, 0, 5};
  layer->Select(selected);
  // Kept to show that the very same selection set is on the layer after the step.
  const auto selection = layer->Selection()->SelectionSet();
  progress_.StepCounter = 2;
  MahalVariableList variables = {RasterVariableOf(Named<host::RasterLayer>("a")),
                                 RasterVariableOf(Named<host::RasterLayer>("multi"), 2),
                                 PolygonVariableOf(Named<host::FeatureLayer>("soils"), "CLAY")};
  const auto result = Sample("points_geo", false, variables);
  ASSERT_TRUE(result);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(progress_.StepCounter, 4) << "two steps; the variables are the caller's to count";
  EXPECT_EQ(application_->StatusBar()->Message(0), "Setting Input Data Projection...");
  EXPECT_EQ(layer->Selection()->SelectionSet(), selection) << "the selection is set again";

  // The selection's search order, the identifiers of the features.
  const auto& set = result->PointSet;
  ASSERT_EQ(set.Oids.size(), 3u);
  ASSERT_EQ(set.Points->PointCount(), 3);
  // The point set keeps the layer's reference; the projected coordinates are in the copies held by
  // the variables.
  EXPECT_TRUE(set.Points->SpatialReference()->IsEqual(*layer->FeatureClass()->SpatialReference()));
  EXPECT_EQ(result->SpatialReference, set.Points->SpatialReference());
  ASSERT_EQ(result->Variables.size(), 3u);
  for (const auto& v : result->Variables) {
    ASSERT_TRUE(v->PointValues && v->PointsInOwnReference);
    EXPECT_EQ(v->PointValues->Count(), 3);
  }
  // Band 3 is read in its whole raster, where it is band index 2.
  EXPECT_EQ(host::Query<host::Raster>(variables[1]->Dataset)->BandCount(), 3);
  EXPECT_EQ(variables[1]->BandIndex, 2);
  EXPECT_NE(variables[0]->PointsInOwnReference, variables[2]->PointsInOwnReference) << "each variable its own copy";

  for (int32_t i = 0; i < 3; ++i) {
    // Identifiers start at 0 in this layer and serve as indexes into Points(), so identifier 9 is
    // its tenth entry.
    const auto& utm = Points()[static_cast<size_t>(set.Oids[i])];
    SCOPED_TRACE(set.Oids[i]);
    const auto own = variables[0]->PointsInOwnReference->Point(i);
    // These coordinates went through the layer's other reference and back, so they match to 1e-3
    // and not exactly.
    EXPECT_NEAR(own.X(), utm[0], 1e-3);
    EXPECT_NEAR(own.Y(), utm[1], 1e-3);
    const int c = Col(utm[0]), r = Row(utm[1]);
    // A cell of a without data must give a null value, not a number; multi is expected to have a
    // value at the same place.
    if (ANoData(c, r))
      EXPECT_TRUE(std::isnan(Value(*variables[0], i)));
    else
      EXPECT_DOUBLE_EQ(Value(*variables[0], i), AValue(c, r));
    EXPECT_DOUBLE_EQ(Value(*variables[1], i), MultiValue(2, c, r));
    // The soils change 120 units east of kX0, so the x coordinate alone decides which CLAY value a
    // point must read.
    EXPECT_EQ(Value(*variables[2], i), utm[0] < kX0 + 120 ? kClayWest : kClayEast);
  }
}

// Recomputes the bilinear value of every point from the cell formula and compares it with what the
// step read with exact set to false.
TEST_F(PointValues, InterpolatedValuesComeFromTheFourNearestCentres) {
  MahalVariableList variables = {RasterVariableOf(Named<host::RasterLayer>("a"))};
  const auto result = Sample("points", true, variables, false);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->PointSet.Oids.size(), Points().size());
  for (int32_t i = 0; i < static_cast<int32_t>(Points().size()); ++i) {
    const auto& p = Points()[static_cast<size_t>(result->PointSet.Oids[i])];
    // Subtracting 0.5 measures from cell centres instead of cell edges. A point 3.75 cells from
    // the left edge gives f = 3.25: it lies between the centres of columns 3 and 4.
    const double f = (p[0] - kX0) / kCellX - 0.5, g = (kY0 - p[1]) / kCellY - 0.5;
    const int c = static_cast<int>(std::floor(f)), r = static_cast<int>(std::floor(g));
    const double v = Value(*variables[0], i);
    SCOPED_TRACE(i);
    // One missing centre among the four is enough for a null value. The range tests come first so
    // that ANoData is not asked about a cell outside the grid.
    if (c < 0 || r < 0 || c + 1 >= kCols || r + 1 >= kRows || ANoData(c, r) || ANoData(c + 1, r) || ANoData(c, r + 1) ||
        ANoData(c + 1, r + 1)) {
      EXPECT_TRUE(std::isnan(v));
      continue;
    }
    // The fractions are the weights of the right and lower neighbours. With f = 3.25, u is 0.25,
    // so column 3 counts 0.75 and column 4 counts 0.25; the four products add up to 1.
    const double u = f - c, w = g - r;
    const double expected = AValue(c, r) * (1 - u) * (1 - w) + AValue(c + 1, r) * u * (1 - w) +
                            AValue(c, r + 1) * (1 - u) * w + AValue(c + 1, r + 1) * u * w;
    EXPECT_NEAR(v, expected, 1e-9);
  }
}

TEST_F(PointValues, AnEmptySelectionGivesEmptyValueLists) {
  Named<host::FeatureLayer>("points")->Select({});
  MahalVariableList variables = {RasterVariableOf(Named<host::RasterLayer>("a")),
                                 PolygonVariableOf(Named<host::FeatureLayer>("soils_geo"), "CLAY")};
  const auto result = Sample("points", false, variables);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->PointSet.Oids.empty());
  // The lists must exist with a count of 0; a null list would be something else, the mark of a
  // variable that was not read.
  for (const auto& v : variables) EXPECT_EQ(v->PointValues->Count(), 0);
}

// Presses Stop as soon as the first variable has its values, then checks which records were
// written, what the note says and how the meter is left.
TEST_F(PointValues, AStopBeforeTheSecondVariableLeavesItAsItWas) {
  frmKelProgressMeter& meter = StartMeter(7);
  progress_.RichTextReport = true;
  progress_.StepCounter = 2;
  MahalVariableList variables = {RasterVariableOf(Named<host::RasterLayer>("a")),
                                 PolygonVariableOf(Named<host::FeatureLayer>("soils"), "CLAY")};
  // The condition looks at the record itself, so the press falls after the first variable is done
  // and before the second is written, however often the messages are pumped.
  driver_->OnPump([&] { return variables[0]->PointValues != nullptr; },
                  [&](forms::Actions& act) { act.Press(meter.cmdStop); });
  // The first step's status text names the source data's projection as
  // identified, its main bar (the first text drawn there) as set.
  const std::string undrawn = meter.lblIndex.Caption();
  std::string firstMainBar;
  driver_->OnPump([&] { return meter.lblIndex.Caption() != undrawn; },
                  [&](forms::Actions&) { firstMainBar = meter.lblIndex.Caption(); });
  // Sample returns an empty optional after a stop, though the first record keeps its values.
  EXPECT_FALSE(Sample("points", true, variables));
  EXPECT_EQ(firstMainBar, "Setting Source Data Projection...");
  const auto& messages = application_->StatusBar()->History();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Identifying Source Data Projection..."), 1);
  EXPECT_TRUE(progress_.Stopped);
  EXPECT_TRUE(variables[0]->PointValues);
  EXPECT_FALSE(variables[1]->PointValues);
  const std::string note =
      "-----------------------------------------\\par\r\nNOTE:  Exited Function Prematurely at Step 4\\par\r\n";
  // Compares the opening of the note only. Step 4 is the starting count of 2 plus the two steps
  // taken here.
  EXPECT_EQ(progress_.CancelNote.substr(0, note.size()), note);
  EXPECT_EQ(meter.cmdStop.Caption(), "Close");
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
}

}  // namespace
}  // namespace quarnel
