// Raster values at points, exact and bilinear, on small GeoTIFFs.

#include "stats/GridFunctions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/stats/StatsTestSupport.h"

namespace {

using quarnel::CellValues2;
using quarnel::CellValues4CellInterp;

// Samples small GeoTIFFs at points and compares exact and bilinear values with numbers worked by
// hand, looked up in the source cells or computed by a NumPy script. A test writes its raster into
// the fixture's temporary folder, opens it through workspace, dataset and raster, samples it and
// hands the result to ExpectValues. There a NaN in the expected list stands for a Null element,
// and results are matched to points by index. Missing values are ordinary results here, which is
// why the tests also require that no error was reported.
std::shared_ptr<host::Raster> OpenRaster(const std::string& folder, const std::string& name) {
  auto ws = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(folder));
  return ws->OpenRasterDataset(name)->CreateDefaultRaster();
}

std::shared_ptr<host::PointCollection> Points(const std::vector<std::array<double, 2>>& xy) {
  auto points = std::make_shared<host::PointCollection>();
  for (const auto& p : xy) points->AddPoint(host::Point(p[0], p[1]));
  return points;
}

// NaN marks an expected Null.
void ExpectValues(const std::shared_ptr<host::VariantArray>& got, const std::vector<double>& want,
                  const std::vector<std::array<double, 2>>& xy, double tolerance = 1e-12) {
  // A failing ASSERT leaves this helper but not the calling test; it keeps the lines below from
  // dereferencing a null array or indexing past its end.
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Count(), static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const host::Variant& v = got->Element(static_cast<int32_t>(i));
    // NaN compares unequal to itself, so it needs its own branch. The element must be a real Null;
    // a double holding NaN would fail here.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(v.IsNull()) << "(" << xy[i][0] << ", " << xy[i][1] << ")";
    } else {
      ASSERT_EQ(v.Type(), host::VarType::R8) << "(" << xy[i][0] << ", " << xy[i][1] << ")";
      EXPECT_NEAR(v.ToDouble(), want[i], tolerance) << "(" << xy[i][0] << ", " << xy[i][1] << ")";
    }
  }
}

// Serves both as the expected Null and, in one test, as a coordinate that is not a number.
const double N = std::nan("");

class PointSampling : public statstest::WithDriver {
 protected:
  // 4 x 3 cells of 10 x 10 over (100, 200) - (140, 230), values 1..12 by row
  // from the top; -9999 is NoData.
  std::shared_ptr<host::Raster> Example(std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                        double cellHeight = 10) {
    fixtures::RasterSpec spec;
    spec.width = 4;
    // The extent stays 30 high whatever the cell height: 10 gives 3 rows, 15 gives 2. The cast
    // truncates, so a height that does not divide 30 would shorten the raster.
    spec.height = static_cast<int>(30 / cellHeight);
    spec.geotransform = {100, 10, 0, 230, 0, -cellHeight};
    // Fits the list to the cell count; a short list would be padded with zeros and a long one cut.
    values.resize(static_cast<size_t>(spec.width * spec.height));
    // A new name per call lets one test hold several rasters without overwriting a file that is
    // still open.
    std::string name = "r";
    name += std::to_string(counter_++);
    name += ".tif";
    fixtures::WriteFloatTiff(dir_ / name, spec, values);
    return OpenRaster(dir_.path(), name);
  }
  fixtures::TempDir dir_;
  int counter_ = 0;
};

TEST_F(PointSampling, ExactValuesUnderPoints) {
  const auto raster = Example();
  EXPECT_EQ(quarnel::ReturnPixelWidth(raster), 10);
  EXPECT_EQ(quarnel::ReturnPixelHeight(raster), 10);
  EXPECT_EQ(quarnel::ReturnCellSize(raster), 10);
  // (117, 216) is column 1, row (230 - 216) / 10 = 1.4, so row 1 and value 6. (140, 200) lies on
  // the right and bottom edges and still counts as the last cell, 12, while a thousandth beyond an
  // edge is outside.
  const std::vector<std::array<double, 2>> xy{{117, 216},    {100, 230},     {140, 200},
                                              {99.999, 215}, {120, 230.001}, {N, 215}};
  ExpectValues(CellValues2(Points(xy), raster, 0), {6, 1, 12, N, N, N}, xy);
  // No points must give an array of length 0, not a null pointer.
  ExpectValues(CellValues2(Points({}), raster, 0), {}, {});

  // NoData and not-a-number cells are missing.
  const auto holes = Example({1, -9999, 3, 4, 5, NAN, 7, 8, 9, 10, 11, 12});
  // The three points fall on the -9999 cell, the NaN cell and the intact cell holding 7.
  const std::vector<std::array<double, 2>> at{{115, 225}, {115, 215}, {125, 215}};
  ExpectValues(CellValues2(Points(at), holes, 0), {N, N, 7}, at);

  // Cells 10 wide and 20 high: (117, 216) lies in column 1, row 0.
  const auto tall = Example({1, 2, 3, 4, 5, 6, 7, 8}, 15);
  // With a cell height of 15 the row is (230 - 216) / 15 = 0.93, so row 0 and value 2. Dividing by
  // the cell width instead would give row 1 and value 6.
  const std::vector<std::array<double, 2>> p{{117, 216}};
  ExpectValues(CellValues2(Points(p), tall, 0), {2}, p);
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(PointSampling, BilinearWorkedExamples) {
  const auto raster = Example();
  // For (117, 216) the position among cell centres is column 1.7 - 0.5 = 1.2 and row 1.4 - 0.5 =
  // 0.9. That blends 2, 3, 6 and 7: 0.1 * (0.8 * 2 + 0.2 * 3) + 0.9 * (0.8 * 6 + 0.2 * 7) = 5.8.
  // Within half a cell of the border a neighbour is missing, hence Null. (125, 205) is the centre
  // of a bottom cell and is Null too, because the row below takes part even with weight 0.
  const std::vector<std::array<double, 2>> xy{
      {117, 216}, {112, 224}, {127, 213}, {113, 207}, {120, 215},    {125, 215},  // inside
      {103, 216}, {117, 228}, {137, 216}, {125, 205}, {99.999, 216},              // border band, outside
  };
  ExpectValues(CellValues4CellInterp(Points(xy), raster, 0), {5.8, 2.1, 8.0, 9.0, 6.5, 7, N, N, N, N, N}, xy);

  // A missing neighbour makes the point Null even with weight 0.
  const auto hole = Example({1, 2, 3, 4, 5, 6, 7, 8, 9, -9999, 11, 12});
  // The point is the centre of the cell holding 7, so the other three weights are 0. The hole lies
  // in column 1, row 2, so the expected Null also fixes which block is used on a centre: columns 1
  // and 2, rows 1 and 2.
  const std::vector<std::array<double, 2>> centre{{125, 215}};
  ExpectValues(CellValues4CellInterp(Points(centre), hole, 0), {N}, centre);
  EXPECT_EQ(Reports(), 0u);
}

// Points in row order are read a strip of rows at a time, scattered ones a
// small block around each: on a raster wider and taller than either, with
// NoData cells, every order of the cell centres (and of points on the
// cells' corners along the raster's edges) gives each point its own cell.
TEST_F(PointSampling, ExactValuesDoNotDependOnThePointOrder) {
  fixtures::RasterSpec spec;
  spec.width = 150;
  spec.height = 40;
  spec.geotransform = {100, 10, 0, 630, 0, -10};
  std::vector<float> cells;
  // Row * 1000 + column makes every valid cell unique, so a wrong cell shows in the value itself.
  // The largest, 39149, is exact in a float, which permits a tolerance of 0 below. The factor 7
  // shifts the NoData cells from row to row.
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c) cells.push_back((r * 7 + c) % 31 == 0 ? -9999.0f : r * 1000.0f + c);
  fixtures::WriteFloatTiff(dir_ / "orders.tif", spec, cells);
  const auto raster = OpenRaster(dir_.path(), "orders.tif");

  std::vector<std::array<double, 2>> rowOrder;
  for (int r = 0; r < spec.height; ++r)
    for (int c = 0; c < spec.width; ++c) rowOrder.push_back({105.0 + 10 * c, 625.0 - 10 * r});
  // Truncation gives a point on an inner corner to the cell on its right and below. The min pulls
  // the far edges back in: x = 1600 gives column 150, which becomes 149.
  auto cellAt = [&](const std::array<double, 2>& p) {
    const int c = std::min(static_cast<int>((p[0] - 100) / 10), spec.width - 1);
    const int r = std::min(static_cast<int>((630 - p[1]) / 10), spec.height - 1);
    const float v = cells[static_cast<size_t>(r * spec.width + c)];
    return v == -9999.0f ? N : static_cast<double>(v);
  };
  auto reversed = rowOrder;
  std::reverse(reversed.begin(), reversed.end());
  auto shuffled = rowOrder;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  std::vector<std::array<double, 2>> columnOrder, gappedRows, edges;
  for (int c = 0; c < spec.width; ++c)
    for (int r = 0; r < spec.height; ++r) columnOrder.push_back({105.0 + 10 * c, 625.0 - 10 * r});
  // Takes every fifth row and every second column, with a start that changes by row (0, 2, 1,
  // ...), so that the order is sorted but full of gaps.
  for (int r = 0; r < spec.height; r += 5)
    for (int c = r % 3; c < spec.width; c += 2) gappedRows.push_back({105.0 + 10 * c, 625.0 - 10 * r});
  // Walks the cell corners along the top and bottom edges, then along the sides; the raster's four
  // corners occur twice, so repeated points are covered as well.
  for (int c = 0; c <= spec.width; ++c) edges.insert(edges.end(), {{100.0 + 10 * c, 630}, {100.0 + 10 * c, 230}});
  for (int r = 0; r <= spec.height; ++r) edges.insert(edges.end(), {{1600, 630.0 - 10 * r}, {100, 630.0 - 10 * r}});
  for (const auto* order : {&rowOrder, &reversed, &shuffled, &columnOrder, &gappedRows, &edges}) {
    std::vector<double> want;
    for (const auto& p : *order) want.push_back(cellAt(p));
    ExpectValues(CellValues2(Points(*order), raster, 0), want, *order, 0);
  }
  EXPECT_EQ(Reports(), 0u);
}

// Against an independent NumPy computation on a random raster with
// non-square cells: exact values by cell lookup, bilinear values as the sum
// of the four nearest centres weighted (1 - |dx| / w)(1 - |dy| / h).
TEST_F(PointSampling, AgreesWithNumPyOnARandomRaster) {
  // Without NumPy the test is skipped rather than failed, because the reference values cannot be
  // computed.
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "NumPy missing";
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-50, 50);
  fixtures::RasterSpec spec;
  spec.width = 9;
  spec.height = 7;
  spec.geotransform = {1000, 2.5, 0, 5000, 0, -4};
  std::vector<float> cells;
  for (int i = 0; i < spec.width * spec.height; ++i) cells.push_back(static_cast<float>(value(random)));
  fixtures::WriteFloatTiff(dir_ / "random.tif", spec, cells);
  // The ranges reach one unit beyond the raster on each side, so that some points can fall outside
  // and must come back as Null.
  std::uniform_real_distribution<double> px(999, 1000 + 2.5 * 9 + 1), py(5000 - 4 * 7 - 1, 5001);
  std::vector<std::array<double, 2>> xy;
  // Braces evaluate from left to right, so x is drawn before y and the fixed seed gives the same
  // sequence of draws.
  for (int i = 0; i < 300; ++i) xy.push_back({px(random), py(random)});

  std::ostringstream script;
  // 17 significant digits carry a double through text unchanged. With fewer, a point close to a
  // cell boundary could land in another cell in Python than in C++.
  script.precision(17);
  script << "import numpy as np\nv = np.array([";
  for (float c : cells) script << static_cast<double>(c) << ",";
  script << "]).reshape(7, 9)\np = np.array([";
  for (const auto& p : xy) script << "[" << p[0] << "," << p[1] << "],";
  // The origin, cell size and the counts 9 and 7 are written out here and in the reshape, so they
  // must change together with spec. Each point prints exactly two words, with nan for Null, as the
  // reading loop below relies on pairs.
  script << "])\n"
            "x0, y1, w, h = 1000.0, 5000.0, 2.5, 4.0\n"
            "for x, y in p:\n"
            "    inside = 1000.0 <= x <= 1000.0 + 9 * w and 5000.0 - 7 * h <= y <= 5000.0\n"
            "    if not inside:\n"
            "        print('nan nan'); continue\n"
            "    c = min(int(np.floor((x - x0) / w)), 8); r = min(int(np.floor((y1 - y) / h)), 6)\n"
            "    exact = v[r, c]\n"
            "    fc = (x - x0) / w - 0.5; fr = (y1 - y) / h - 0.5\n"
            "    c0 = int(np.floor(fc)); r0 = int(np.floor(fr))\n"
            "    if c0 < 0 or r0 < 0 or c0 + 1 > 8 or r0 + 1 > 6:\n"
            "        print(exact, 'nan'); continue\n"
            "    tx = fc - c0; ty = fr - r0\n"
            "    b = (v[r0, c0] * (1 - tx) * (1 - ty) + v[r0, c0 + 1] * tx * (1 - ty)\n"
            "         + v[r0 + 1, c0] * (1 - tx) * ty + v[r0 + 1, c0 + 1] * tx * ty)\n"
            "    print(repr(float(exact)), repr(float(b)))\n";
  const std::string path = "/tmp/quarnel-stats-points-" + std::to_string(::getpid()) + ".py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python opens it.
  std::ofstream(path) << script.str();
  const fixtures::CommandRun run = fixtures::RunCommand("/usr/bin/python3 " + path);
  const std::string& output = run.output;
  ASSERT_EQ(run.status, 0) << output;
  std::remove(path.c_str());
  std::istringstream in(output);
  std::vector<double> exact, bilinear;
  std::string a, b;
  while (in >> a >> b) {
    // The words are read as text and converted by strtod because it accepts "nan", which stream
    // extraction into a double need not do.
    exact.push_back(std::strtod(a.c_str(), nullptr));
    bilinear.push_back(std::strtod(b.c_str(), nullptr));
  }
  ASSERT_EQ(exact.size(), xy.size());
  const auto raster = OpenRaster(dir_.path(), "random.tif");
  const auto points = Points(xy);
  // Exact values are copied cells and must match to the bit; the bilinear sum may round
  // differently in the two programs, hence 1e-9.
  ExpectValues(CellValues2(points, raster, 0), exact, xy, 0);
  ExpectValues(CellValues4CellInterp(points, raster, 0), bilinear, xy, 1e-9);
  EXPECT_EQ(Reports(), 0u);
}

}  // namespace
