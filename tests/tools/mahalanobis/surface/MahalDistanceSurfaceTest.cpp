// The distance surface by map algebra: the expressions, the squared
// distances of 1, 2, 3 and 11 variables against SciPy on rasters with NoData
// patches (one on a wider grid), the main steps and a stop at each kind of
// check.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/forms/Actions.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "stats/Matrix_kel.h"
#include "tests/fixtures/Commands.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/surface/MahalDistanceSurface.h"

namespace quarnel {
namespace {

// Named apart from statistics_data's kCols and kRows: a file after this one
// in a unity batch that uses that namespace would find these instead, silently.
constexpr int kSurfaceCols = 13;
constexpr int kSurfaceRows = 9;
// Eleven variables are the fewest that give an index of two digits, 10, which the names in the
// expressions must handle.
constexpr int kVariables = 11;
// The wide raster reaches 3 columns further west and 2 rows further north.
constexpr int kWideCol = 3;
constexpr int kWideRow = 2;

// Any extra size moves the origin by the fixed wide offsets. Spec(5, 4) is 18 by 13 cells with its
// corner at 499910, 4000330, which is 90 west and 60 north of the common one. The rest, two
// columns and two rows, lies to the east and south.
fixtures::RasterSpec Spec(int extraCols = 0, int extraRows = 0) {
  fixtures::RasterSpec spec;
  spec.width = kSurfaceCols + extraCols;
  spec.height = kSurfaceRows + extraRows;
  spec.geotransform = {500000 - 30.0 * (extraCols ? kWideCol : 0),  30, 0,
                       4000270 + 30.0 * (extraRows ? kWideRow : 0), 0,  -30};
  return spec;
}

// Variable k at a cell of the common grid: smooth, different per variable.
float Value(int k, int col, int row) {
  // The formula also holds for negative columns and rows, which the wide raster uses for its cells
  // outside the common grid.
  return static_cast<float>(40 + 7 * k + 5 * std::sin(0.7 * (col + 3 * k)) + 3 * std::cos(1.3 * row + k) +
                            0.2 * ((col * row + k) % 5));
}
// Gives each variable one empty cell, at a different place: (0, 0) for variable 0 and column 7,
// row 1 for variable 10. Variable 1 also loses a block of two columns by three rows in the
// northwest corner. Negative positions would count as part of that block, so callers must stay
// within the common grid.
bool NoData(int k, int col, int row) {
  return (col == (2 * k) % kSurfaceCols && row == k % kSurfaceRows) || (k == 1 && col < 2 && row < 3);
}

// A symmetric positive definite covariance: A A^T + n I.
std::vector<std::vector<double>> Covariance(int n) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = std::sin(1.0 + i * 2.3 + j * 0.7);
  std::vector<std::vector<double>> c(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) c[i][j] += a[i][k] * a[j][k];
      // Adding n to the diagonal keeps every eigenvalue at n or above, so the inversion cannot
      // meet a singular matrix. For n = 1 the single value is sin(1) squared plus 1, about 1.708.
      if (i == j) c[i][j] += n;
    }
  return c;
}

// Seventeen significant digits bring a double back unchanged, so the reference script works with
// the same means and covariances as the code under test. An empty list gives "[]".
std::string JsonList(const std::vector<double>& values) {
  std::ostringstream out;
  out.precision(17);
  out << "[";
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
  return out.str() + "]";
}

// SetUp writes the rasters and opens them as layers, Variable wraps a layer as an input, and
// Surface runs the steps from the raster matrix to the squared distances. Progress and stops pass
// through progress_, which each test renews before it calls Surface.
class DistanceSurface : public MahalSession {
 protected:
  void SetUp() override {
    std::vector<std::string> arguments;
    for (int k = 0; k < kVariables; ++k) {
      std::vector<float> cells;
      // Cells go in row by row from the north, since the grid has a negative height per row.
      for (int row = 0; row < kSurfaceRows; ++row)
        for (int col = 0; col < kSurfaceCols; ++col)
          cells.push_back(NoData(k, col, row) ? -9999.0f : Value(k, col, row));
      fixtures::WriteFloatTiff(dir_ / Name(k) + ".tif", Spec(), cells);
      arguments.insert(arguments.end(), {"--raster", dir_ / Name(k) + ".tif"});
    }
    // The second variable once more, on a wider grid.
    const auto wide = Spec(5, 4);
    std::vector<float> cells;
    for (int row = 0; row < wide.height; ++row)
      for (int col = 0; col < wide.width; ++col) {
        // These are the cell's position on the common grid: wide cell (3, 2) is common cell (0,
        // 0), and anything further west or north is negative.
        const int c = col - kWideCol, r = row - kWideRow;
        const bool inside = c >= 0 && r >= 0 && c < kSurfaceCols && r < kSurfaceRows;
        // The position is tested before NoData is asked, because NoData would take negative
        // positions for the empty corner block. Where the grids overlap, the wide raster holds the
        // same values and gaps as v1.
        cells.push_back(inside && NoData(1, c, r) ? -9999.0f : Value(1, c, r));
      }
    fixtures::WriteFloatTiff(dir_ / "wide.tif", wide, cells);
    arguments.insert(arguments.end(), {"--raster", dir_ / "wide.tif"});
    OpenMap(arguments);
  }

  static std::string Name(int k) { return "v" + std::to_string(k); }

  // Fills the record by hand as already prepared, so the tests enter the chain without the
  // preparation of variables. The layer has to be in the open map.
  std::shared_ptr<MahalVariableRecord> Variable(const std::string& layer) {
    auto record = std::make_shared<MahalVariableRecord>();
    record->Kind = kRasterVariable;
    record->DisplayName = layer;
    record->PreparedRaster = Named<host::RasterLayer>(layer)->Raster()->RasterDataset();
    record->Prepared = true;
    return record;
  }

  // The whole chain for the variables; null after a stop.
  std::shared_ptr<host::Raster> Surface(const MahalVariableList& variables, const std::vector<double>& means,
                                        const std::vector<std::vector<double>>& covariance) {
    // The number of means sets the size of everything else, so the covariance must have at least
    // that many rows and columns.
    const int n = static_cast<int>(means.size());
    Matrix_kel meanVector, cov;
    // The means form a column, one row per variable; a vector of another shape is refused by the
    // subtraction, as the last test shows.
    DoubleGrid m(n, 1), c(n, n);
    for (int i = 0; i < n; ++i) {
      m(i, 0) = means[i];
      for (int j = 0; j < n; ++j) c(i, j) = covariance[i][j];
    }
    meanVector.SetMatrixArray(m);
    cov.SetMatrixArray(c);
    // Starts at a value other than the expected 0, so the check below also proves that Invert set
    // it.
    uint8_t status = 9;
    const auto inverse = cov.Invert(status);
    // The fatal form of this check cannot be used in a function that returns a value, so a failure
    // is recorded and the chain goes on.
    EXPECT_EQ(status, 0);
    bool failed = false;
    std::string failure;
    const auto bands = MakeRasterMatrix(variables);
    const auto deviations = ReturnXMinusMeans(bands, meanVector, failed, failure, *extension_, application_, progress_);
    EXPECT_FALSE(failed) << failure;
    // A stop by the user gives null without setting failed, so the pointer has to be tested
    // separately.
    if (!deviations) return nullptr;
    // The squared distance is the transposed deviations times the inverse times the deviations.
    // This step makes the first product, one raster per variable, and MahalStep2 multiplies it by
    // the same deviations and sums.
    const auto step1 = MahalStep1(TransposeRasterMatrix(*deviations), *inverse, *extension_, application_, progress_);
    if (!step1) return nullptr;
    return MahalStep2(*step1, *deviations, *extension_, application_, progress_);
  }

  MahalProgress progress_;
};

// The two steps name their inputs differently: the first writes [Mean0] without an underscore, the
// second [Mean_0] with one. Names that did not match those bound to the rasters would break the
// map algebra.
TEST(DistanceExpressions, NameEveryVariableWithoutLeadingZeros) {
  EXPECT_EQ(MahalStep1Expression(1), "([Mean0] * [Var0])");
  EXPECT_EQ(MahalStep2Expression(1), "([Step1_0] * [Mean_0])");
  EXPECT_EQ(MahalStep1Expression(2), "([Mean0] * [Var0]) + ([Mean1] * [Var1])");
  EXPECT_EQ(MahalStep2Expression(2), "([Step1_0] * [Mean_0]) + ([Step1_1] * [Mean_1])");
  // Eleven variables end at index 10. The check for "Mean01" would catch numbers padded to equal
  // width.
  const std::string eleven = MahalStep1Expression(11);
  const std::string last = " + ([Mean10] * [Var10])";
  EXPECT_EQ(eleven.substr(eleven.size() - last.size()), last);
  EXPECT_EQ(eleven.find("Mean01"), std::string::npos);
}

// Each case writes its surface to a file and adds its inputs, means and covariance to one JSON
// text. The Python reference then reads all the cases in one run, and its exit status decides the
// comparison.
TEST_F(DistanceSurface, SquaredDistancesOfOneToElevenVariablesMatchSciPy) {
  struct Case {
    std::vector<std::string> layers;
    std::vector<int> offsetOf;  // 1: the layer is the wide raster
  };
  // The empty last case is filled by the loop below with all eleven variables, so it has to stay
  // last.
  std::vector<Case> cases = {{{"v0"}, {0}}, {{"v0", "wide"}, {0, 1}}, {{"v0", "v1", "v2"}, {0, 0, 0}}, {{}, {}}};
  for (int k = 0; k < kVariables; ++k) {
    cases.back().layers.push_back(Name(k));
    cases.back().offsetOf.push_back(0);
  }
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path());
  std::string json = "[";
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.layers.size());
    SCOPED_TRACE(n);
    MahalVariableList variables;
    std::vector<double> means;
    for (int k = 0; k < n; ++k) {
      variables.push_back(Variable(c.layers[k]));
      means.push_back(42 + 6.5 * k);
    }
    const auto covariance = Covariance(n);
    progress_ = NewProgress();
    const auto surface = Surface(variables, means, covariance);
    ASSERT_TRUE(surface);
    // One step for the deviations, one for each variable's column and one for the final sum. The
    // status text leaves out the deviations, so for n = 11 the counter ends at 13 while the text
    // says step 12 of 12.
    EXPECT_EQ(progress_.StepCounter, n + 2);
    EXPECT_EQ(progress_.StatusText, "Calculating Mahalanobis Distances [Step " + std::to_string(n + 1) + " of " +
                                        std::to_string(n + 1) + "]...");
    // The number of variables names the file, so two cases of equal size would overwrite each
    // other.
    const std::string output = "d" + std::to_string(n) + ".tif";
    surface->SaveAs(output, workspace, "TIFF");

    std::string inputs;
    std::vector<double> flat;
    for (int k = 0; k < n; ++k) {
      const bool wide = c.offsetOf[k] == 1;
      // The offset is the common grid's first cell within the raster, in columns then rows. The
      // literal 3 and 2 have to follow kWideCol and kWideRow.
      inputs += std::string(k ? ", " : "") + "{\"path\": \"" + dir_ / c.layers[k] +
                ".tif\", \"offset\": " + (wide ? "[3, 2]" : "[0, 0]") + "}";
      for (double v : covariance[k]) flat.push_back(v);
    }
    std::string rows;
    for (int k = 0; k < n; ++k) rows += std::string(k ? ", " : "") + JsonList(covariance[k]);
    // The text starts as "[", so a length above one means that a case is already there and a comma
    // is needed. The grid is the common one in every case, including the one with the wide raster.
    json += std::string(json.size() > 1 ? ", " : "") + "{\"output\": \"" + dir_ / output + "\", \"inputs\": [" +
            inputs + "], \"mean\": " + JsonList(means) + ", \"covariance\": [" + rows +
            "], \"grid\": [500000, 30, 0, 4000270, 0, -30]}";
  }
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the script opens it.
  std::ofstream(dir_ / "cases.json") << json << "]";
  const auto check = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_MAHAL_SURFACE_REFERENCE) + " " +
                                          dir_ / "cases.json");
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(DistanceSurface, MainStepsCountOnFromTheCallerAndNameEachColumn) {
  frmKelProgressMeter& meter = StartMeter(20);
  progress_ = NewProgress();
  // Pretends that a caller has already done five steps. Two variables add four, one for the
  // deviations, two for the columns and one for the sum, so the counter ends at 9.
  progress_.StepCounter = 5;
  progress_.StatusText = "Inverting Covariance Matrix...";
  ASSERT_TRUE(Surface({Variable("v0"), Variable("v1")}, {40, 47}, Covariance(2)));
  EXPECT_EQ(progress_.StepCounter, 9);
  const std::string& details = progress_.DetailsText;
  for (const char* line :
       {" --> Generating Vector of Deviations from Means...", " --> Preparing for Actual Mahalanobis Calculation",
        " --> Calculating Mahalanobis Distances [Step 1 of 3]...",
        " --> Calculating Mahalanobis Distances [Step 3 of 3]..."})
    EXPECT_NE(details.find(line), std::string::npos) << line;
  EXPECT_EQ(meter.txtDetails.Text(), details);
  // The chain is only part of a longer run, so it leaves the button as Stop and the closing of the
  // meter to its caller.
  EXPECT_EQ(meter.cmdStop.Caption(), "Stop");
  // The status bar lags one step behind the step text.
  EXPECT_EQ(application_->StatusBar()->Message(0), "Calculating Mahalanobis Distances [Step 2 of 3]...");
}

TEST_F(DistanceSurface, AStopEndsTheChainWithTheRichTextNoteOfItsStep) {
  struct Case {
    const char* innerText;  // the inner bar's text at which the user stops
    int step;               // the step the note names, from 5
    bool stopLine;          // the cancel check writes its stop line
  };
  // From 5, the deviations are step 6, the two columns 7 and 8, and the sum 9. The conversion of
  // the inverse's four values begins no step of its own, so a stop there still names step 6.
  const Case cases[] = {{"Deviations from Means, Step 1 of 1...", 6, true},
                        {"Converting Matrix Values to Rasters, Step 2 of 4...", 6, false},
                        {"Calculating Mahalanobis Distances [Step 2 of 3]...", 8, true},
                        {"Calculating Mahalanobis Distances [Step 3 of 3]...", 9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.innerText);
    frmKelProgressMeter& meter = StartMeter(20);
    progress_ = NewProgress();
    // Changes the form of the note: line ends become \par and the text closes with a brace, both
    // checked below.
    progress_.RichTextReport = true;
    progress_.StepCounter = 5;
    // The caption must match exactly, which picks one moment within a step rather than the start
    // of it. The press is arranged before Surface, which returns only once the chain has ended.
    driver_->OnPump([&] { return meter.lblIndexShort.Caption() == c.innerText; },
                    [&](forms::Actions& act) { act.Press(meter.cmdStop); });
    EXPECT_FALSE(Surface({Variable("v0"), Variable("v1")}, {40, 47}, Covariance(2)));
    EXPECT_TRUE(progress_.Stopped);
    EXPECT_EQ(progress_.CancelNote.rfind(std::string(41, '-') + "\\par\r\nNOTE:  Exited Function Prematurely at Step " +
                                             std::to_string(c.step) + "\\par\r\n",
                                         0),
              0u);
    EXPECT_EQ(progress_.CancelNote.back(), '}');
    EXPECT_EQ(meter.cmdStop.Caption(), "Close");
    // Comparing the search result with the flag tests both ways: the line is there where expected
    // and absent where not.
    EXPECT_EQ(meter.txtDetails.Text().find("Operation cancelled prematurely") != std::string::npos, c.stopLine);
  }
}

TEST_F(DistanceSurface, BandsThatDoNotFitTheMeansAreReportedByTheSubtraction) {
  // No variable at all, and a mean vector of two columns for one band.
  Matrix_kel one, two;
  one.SetMatrixArray(DoubleGrid{{1.0}});
  two.SetMatrixArray(DoubleGrid{{1.0, 2.0}});
  // The first case has fewer bands than means, the second has a single band but a mean vector of
  // the wrong shape.
  const std::pair<MahalVariableList, const Matrix_kel*> cases[] = {{{}, &one}, {{Variable("v0")}, &two}};
  size_t reports = 0;
  for (const auto& [variables, means] : cases) {
    progress_ = NewProgress();
    bool failed = false;
    std::string failure;
    // The result is null although neither failed nor Stopped is set, so a caller that looks only
    // at those two would go on with nothing. The error report is the only sign of the cause.
    EXPECT_FALSE(
        ReturnXMinusMeans(MakeRasterMatrix(variables), *means, failed, failure, *extension_, application_, progress_));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(progress_.Stopped);
    // The reports pile up over the cases, so the expected number grows by one each time.
    EXPECT_EQ(ErrorReports().size(), ++reports);
  }
}

}  // namespace
}  // namespace quarnel
