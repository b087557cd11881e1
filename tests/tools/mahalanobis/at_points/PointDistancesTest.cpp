// The squared distances at the points, checked against R's mahalanobis() on
// the values the sampling step read: three variables (a raster, one band of
// a three-band raster, a polygon attribute) at ten points, one of them on a
// NoData cell.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "stats/Matrix_kel.h"
#include "tests/fixtures/Commands.h"
#include "tests/tools/mahalanobis/shared/StatisticsData.h"
#include "tests/tools/mahalanobis/shared/VariableRecords.h"
#include "tools/mahalanobis/at_points/PointDistances.h"
#include "tools/mahalanobis/shared/PointValues.h"
#include "tools/mahalanobis/shared/VariablePreparation.h"

namespace quarnel {
namespace {

using namespace statistics_data;

// The fixture opens a map on a landscape written to the session's folder and gives the tests a
// short way to build matrices. One test feeds DistancesAtPoints values sampled from real layers
// and has R compute the same distances from those values; the other hands it a small record built
// in memory, where the answers can be worked out by hand.
class PointDistances : public MahalSession {
 protected:
  void SetUp() override { OpenMap(WriteLandscape(dir_)); }

  // The grid is rows of columns, so a mean vector is one row with a column for each variable, in
  // the order of the variable list.
  static std::shared_ptr<Matrix_kel> Matrix(const DoubleGrid& grid) {
    auto m = std::make_shared<Matrix_kel>();
    m->SetMatrixArray(grid);
    return m;
  }
};

TEST_F(PointDistances, MatchRsMahalanobisAndSkipPointsMissingAValue) {
  MahalVariableList variables = {RasterVariableOf(Named<host::RasterLayer>("a")),
                                 RasterVariableOf(Named<host::RasterLayer>("multi"), 1),
                                 PolygonVariableOf(Named<host::FeatureLayer>("soils_geo"), "CLAY")};
  // This has to come before the list is copied into the request, so that the request and the later
  // CSV loop use the same variable records.
  ReplaceBandsByRasters(variables);
  PointValuesRequest request;
  request.Points = std::make_shared<PointSourceRecord>();
  request.Points->Layer = Named<host::FeatureLayer>("points");
  request.Variables = variables;
  MahalProgress progress = NewProgress();
  // Sampling leaves each variable's values in its own record, in the order of PointSet.Oids. The
  // CSV loop below relies on that shared index.
  const auto values = UnifyProjectionsPointsToLayers(request, application_, *extension_, progress, true);
  ASSERT_TRUE(values);

  // Statistics that are not the points' own, as from another sample.
  const DoubleGrid mean{{108.5, 2004.25, 14.0}};
  // Symmetric and positive definite (its determinant is 77788.125), so the inverse exists and no
  // squared distance can be negative.
  const DoubleGrid covariance{{40.0, 12.5, 3.0}, {12.5, 95.0, -8.25}, {3.0, -8.25, 22.5}};
  // Starts at a value other than 0, so the check below passes only if Invert itself reports
  // success.
  uint8_t status = 9;
  const auto inverse = Matrix(covariance)->Invert(status);
  ASSERT_EQ(status, 0);

  std::map<int32_t, double> written;
  int steps = 0;
  std::string working;
  const auto outcome = DistancesAtPoints(
      *values, *Matrix(mean), *inverse, working, [&] { ++steps; }, [&](int32_t oid, double d2) { written[oid] = d2; });
  // The step callback runs for the incomplete point too: ten steps, but nine distances written.
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(outcome.Written, 9);
  EXPECT_TRUE(outcome.DataMissing);
  // Point 8 lies on the NoData cell of raster a.
  EXPECT_EQ(outcome.MissingList,
            "\\par -------------------------------\r\n\\par\\b WARNING:\\b0  Missing data for the following Point OID "
            "values:\r\n\\par    -- POINT OID = 8] Missing a\r\n");
  EXPECT_EQ(written.count(8), 0u);
  EXPECT_EQ(outcome.WithoutDistance, std::vector<int32_t>{8});
  // In the working text the missing value appears as -9999.000 in the place of raster a, the first
  // variable.
  EXPECT_NE(working.find(" --> Point ID 8] [-9999.000], ["), std::string::npos) << working;

  // R on the same values, as the sampling step read them.
  std::ofstream csv(dir_ / "values.csv");
  csv << "oid,a,b,c\n";
  for (size_t i = 0; i < values->PointSet.Oids.size(); ++i) {
    csv << values->PointSet.Oids[i];
    for (const auto& v : variables) {
      const host::Variant value = v->PointValues->Element(static_cast<int32_t>(i));
      csv << ",";
      if (value.IsNull())
        csv << "NA";
      else
        csv << std::setprecision(17) << value.ToDouble();
    }
    csv << "\n";
  }
  // Closed here so that the rows are on disk before R opens the file.
  csv.close();
  // The temporary stream closes at the end of the statement, before Rscript runs. R fills a matrix
  // by columns, which makes no difference here because S is symmetric.
  std::ofstream(dir_ / "check.R")
      << "v <- read.csv('" << dir_ / "values.csv"
      << "'); v <- v[complete.cases(v), ]\n"
      << "m <- c(108.5, 2004.25, 14.0)\n"
      << "S <- matrix(c(40, 12.5, 3, 12.5, 95, -8.25, 3, -8.25, 22.5), 3, 3)\n"
      << "d <- mahalanobis(as.matrix(v[, 2:4]), m, S)\n"
      << "write.table(data.frame(v$oid, sprintf('%.17g', d)), row.names = FALSE, col.names = FALSE, quote = FALSE)\n";
  const auto r = fixtures::RunCommand("Rscript " + dir_ / "check.R" + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream lines(r.output);
  int32_t oid = 0;
  double d2 = 0;
  int compared = 0;
  while (lines >> oid >> d2) {
    // Checked first because written[oid] would insert a 0 for an unknown point. The tolerance
    // below is relative, one part in 1e9 of R's distance.
    ASSERT_EQ(written.count(oid), 1u) << oid;
    EXPECT_NEAR(written[oid], d2, 1e-9 * d2) << "point " << oid;
    ++compared;
  }
  // The loop ends at the first line that isn't a pair of numbers, such as an R message, so the
  // count shows that no point was left out.
  EXPECT_EQ(compared, 9) << r.output;
}

TEST_F(PointDistances, EveryPointCompleteAndAValueListThatCouldNotBeRead) {
  PointValuesResult values;
  values.PointSet.Oids = {3, 4};
  auto variable = std::make_shared<MahalVariableRecord>();
  variable->DisplayName = "x";
  variable->PointValues = host::VariantArray::Create();
  for (const double value : {1.0, 3.0}) variable->PointValues->Add(host::Variant(value));
  values.Variables = {variable};
  std::map<int32_t, double> written;
  std::string working;
  // With one variable the distance is (x - mean)² times the inverse: (1 - 2)² * 0.25 and (3 - 2)²
  // * 0.25 both give 0.25. The null step callback must be accepted.
  auto outcome = DistancesAtPoints(values, *Matrix({{2.0}}), *Matrix({{0.25}}), working, nullptr,
                                   [&](int32_t oid, double d2) { written[oid] = d2; });
  EXPECT_FALSE(outcome.DataMissing);
  EXPECT_EQ(written, (std::map<int32_t, double>{{3, 0.25}, {4, 0.25}}));
  EXPECT_NE(working.find("Mahalanobis Value = 0.25\r\n\r\n"), std::string::npos) << working;

  // No values list at all: missing everywhere, nothing written.
  variable->PointValues.reset();
  // Without this the two distances of the first call would still be in the map and hide whether
  // the second call wrote any.
  written.clear();
  outcome = DistancesAtPoints(values, *Matrix({{2.0}}), *Matrix({{0.25}}), working, nullptr,
                              [&](int32_t oid, double d2) { written[oid] = d2; });
  EXPECT_TRUE(outcome.DataMissing);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(outcome.Written, 0);
}

}  // namespace
}  // namespace quarnel
