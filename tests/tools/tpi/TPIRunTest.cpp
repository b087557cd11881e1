// The TPI tool end to end: quarnel-host opens a map document with a small
// DEM, the script answers the dialog, and the raster it writes is compared
// with a brute-force computation of the same surface.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

// Makes a small DEM from a formula, has the TPI dialog process it in separate host processes, and
// checks the raster, report and map document each run leaves. The surface test takes two paths
// from one Case: RunTool turns it into a script whose output ReadOutput loads, while Members,
// Focal and Reference work out the expected cells directly from the DEM in memory. The grid
// constants are shared by the generator, the reference and the reader, so they hold only together.
// Runs inside one test share a map document, so choices saved by one run are what the next dialog
// opens with.
constexpr int kCols = 23;
constexpr int kRows = 17;
constexpr double kCellX = 30;
constexpr double kCellY = 20;  // non-square cells: the output must keep them
constexpr float kNoData = -9999;

// Cells are stored row by row from the top, index r * kCols + c, the layout Focal and ReadOutput
// also use. The slopes and waves give neighbouring cells different means, so a misplaced
// neighbourhood shows up in the comparison.
std::vector<float> MakeDem() {
  std::vector<float> z(kCols * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      z[r * kCols + c] = static_cast<float>(1000 + 7 * c + 3 * r + 25 * std::sin(c * 0.9) * std::cos(r * 0.7));
  // Five rows by six columns of one value: a two-cell circle spans three columns and five rows
  // here, so around row 12, columns 3 to 6, it sees only 1200 and the deviation is zero.
  for (int r = 10; r < 15; ++r)
    for (int c = 2; c < 8; ++c) z[r * kCols + c] = 1200;  // a flat patch
  // A run of three holes and a single one further down, so that the strict and lenient NoData
  // rules give different surfaces.
  for (int c : {5, 6, 7}) z[2 * kCols + c] = kNoData;
  z[8 * kCols + 15] = kNoData;
  return z;
}

using fixtures::HostRun;
using fixtures::RunHost;

// Members of a neighbourhood as (column, row) offsets, by the engine's rules.
std::vector<std::pair<int, int>> Members(int shape, double a, double b, double c) {
  // Shapes are 0 circle, 1 rectangle, 2 annulus and 3 wedge, with sizes in map units. The meaning
  // of a, b and c depends on the shape: radius; width and height; inner and outer radius; or
  // radius, start angle and end angle.
  std::vector<std::pair<int, int>> m;
  // The search reaches 20 cells each way, that is 600 map units across but only 400 down, so a
  // larger shape would be cut off here without notice. The largest radius passed in is about 75.
  for (int j = -20; j <= 20; ++j)
    for (int i = -20; i <= 20; ++i) {
      // Rows count downwards, so dy is negated to make north positive. Distances are in map units,
      // which makes a circle cover more rows than columns on these 30 by 20 cells.
      const double dx = i * kCellX, dy = -j * kCellY, d = std::hypot(dx, dy);
      bool in = false;
      if (shape == 0) in = d <= a;
      // The inner radius is exclusive and the outer one inclusive, so the centre cell never
      // belongs to an annulus.
      if (shape == 2) in = a < d && d <= b;
      // Sizes are cut down to whole cells, and an even count puts the extra cell to the left or
      // above. A size of 75.0075 each way gives 2 columns and 3 rows: i runs from -1 to 0 and j
      // from -1 to 1.
      if (shape == 1) {
        const int nc = static_cast<int>(std::floor(a / kCellX)), nr = static_cast<int>(std::floor(b / kCellY));
        in = i >= -(nc / 2) && i <= nc - 1 - nc / 2 && j >= -(nr / 2) && j <= nr - 1 - nr / 2;
      }
      // Angles run counterclockwise from east, and the sweep goes from b to c. Measuring both from
      // b, modulo 360, lets a wedge cross east. From 10 to 100 the sweep is 90: north (90) lies 80
      // along it and is in, while east (0) lies 350 along it and is out. The centre has no
      // direction, so it is accepted by its zero distance.
      if (shape == 3) {
        double theta = std::atan2(dy, dx) * 180 / M_PI;
        if (theta < 0) theta += 360;
        auto mod = [](double x) { return std::fmod(std::fmod(x, 360) + 360, 360); };
        in = d <= a && (d == 0 || mod(theta - b) <= mod(c - b));
      }
      if (in) m.emplace_back(i, j);
    }
  return m;
}

// The focal mean and standard deviation of each cell (nullopt: NoData).
void Focal(const std::vector<float>& z, const std::vector<std::pair<int, int>>& members, bool strict,
           std::vector<std::optional<double>>& mean, std::vector<std::optional<double>>& sd) {
  // Both results start as NoData, and only cells with a usable neighbourhood are filled in. The
  // centre cell's own value is not examined here; Reference drops the cells that are themselves
  // NoData.
  mean.assign(z.size(), std::nullopt);
  sd.assign(z.size(), std::nullopt);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      double s1 = 0, s2 = 0;
      int n = 0;
      bool sawNoData = false;
      for (auto [i, j] : members) {
        const int cc = c + i, rr = r + j;
        // Offsets beyond the raster's edge are passed over without counting as NoData, so the
        // strict rule does not blank the border cells.
        if (cc < 0 || rr < 0 || cc >= kCols || rr >= kRows) continue;
        const float v = z[rr * kCols + cc];
        // An exact comparison is enough, since -9999 is stored in a float without rounding.
        if (v == kNoData) {
          sawNoData = true;
          continue;
        }
        s1 += v;
        s2 += static_cast<double>(v) * v;
        ++n;
      }
      // A neighbourhood with no value at all has no mean under either rule; the strict rule also
      // rejects one that met a single NoData cell.
      if (n == 0 || (strict && sawNoData)) continue;
      const double m = s1 / n;
      mean[r * kCols + c] = m;
      // This is the population deviation, divided by n and not n - 1. Rounding can push the
      // difference slightly below zero on nearly flat ground, and the max keeps the square root
      // from returning NaN.
      sd[r * kCols + c] = std::sqrt(std::max(0.0, s2 / n - m * m));
    }
}

// Subtracts the focal mean from each cell, then scales by type: Standardized Elevation divides by
// the deviation of the cell's own neighbourhood, Standardized TPI by that of the whole surface.
// Any other type returns the plain difference. A cell is NoData when its DEM value is, or when
// Focal found no mean for it.
std::vector<std::optional<double>> Reference(const std::string& type, const std::vector<float>& z,
                                             const std::vector<std::pair<int, int>>& members, bool strict) {
  std::vector<std::optional<double>> mean, sd, out(z.size());
  Focal(z, members, strict, mean, sd);
  for (size_t k = 0; k < z.size(); ++k) {
    if (z[k] == kNoData || !mean[k]) continue;
    const double t = z[k] - *mean[k];
    // A practically flat neighbourhood gives 0 instead of a division by almost nothing, as in the
    // middle of the 1200 patch.
    if (type == "Standardized Elevation")
      out[k] = *sd[k] < 1e-6 ? 0.0 : t / *sd[k];
    else
      out[k] = t;
  }
  // The surface-wide mean and deviation need every cell first, hence a second pass over the
  // finished differences.
  if (type == "Standardized TPI") {
    double s1 = 0, s2 = 0;
    int n = 0;
    for (auto& v : out)
      if (v) {
        // The statistics are summed from values rounded to 32 bits, as a float raster would hold
        // them, while the cell being standardized below keeps its full precision.
        const double f = static_cast<float>(*v);
        s1 += f, s2 += f * f, ++n;
      }
    const double m = s1 / n, s = std::sqrt(s2 / n - m * m);
    for (auto& v : out)
      if (v) v = (*v - m) / s;
  }
  return out;
}

// One entry per cell, row by row as in the DEM. A value means something only where valid is 1.
struct Output {
  std::vector<double> values;
  std::vector<int> valid;
  double gt[6];
};

Output ReadOutput(const std::string& path) {
  GDALAllRegister();
  Output o;
  auto* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
  EXPECT_NE(ds, nullptr) << path;
  // The vectors stay empty when the dataset does not open, so a caller must check their size
  // before using the cells or gt.
  if (!ds) return o;
  ds->GetGeoTransform(o.gt);
  auto* band = ds->GetRasterBand(1);
  o.values.resize(static_cast<size_t>(kCols) * kRows);
  std::vector<GByte> mask(o.values.size());
  EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, kCols, kRows, o.values.data(), kCols, kRows, GDT_Float64, 0, 0), CE_None);
  // Validity comes from GDAL's mask band and not from comparing with a NoData number, so the same
  // reading works whichever value or mask a format uses.
  EXPECT_EQ(band->GetMaskBand()->RasterIO(GF_Read, 0, 0, kCols, kRows, mask.data(), kCols, kRows, GDT_Byte, 0, 0),
            CE_None);
  for (auto m : mask) o.valid.push_back(m != 0);
  GDALClose(ds);
  return o;
}

// The strings are what the script types or picks; shapeIndex, a, b and c feed only Members and
// must be kept in step with them by hand. For a wedge the orders differ: the boxes hold start, end
// and radius, while a, b and c hold radius, start and end. Tests that do not compute a reference
// leave these at 0.
struct Case {
  const char* type;
  const char* shape;
  const char* units;
  std::vector<std::string> boxes;
  bool strict;
  const char* format;
  const char* name;  // output name as typed
  const char* file;  // the dataset written
  int shapeIndex;
  double a, b, c;  // map-unit sizes the dialog must derive
};

// Each test gets a fresh fixture, so its folder, DEM and map document are not shared with the
// other tests.
class TPIRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = kCols;
    spec.height = kRows;
    spec.geotransform = {500000, kCellX, 0, 4000000, 0, -kCellY};
    dem_ = MakeDem();
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, dem_);
    auto made = RunHost("new " + dir_ / "map.json" + " --raster " + dir_ / "dem.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  // The output as typed is the case's name in the test folder unless given.
  HostRun RunTool(const Case& c, const std::string& typedOutput = "", const std::string& workingDir = "") {
    // Writes the case as a dialog script and runs it on the test's map document. The script
    // answers no message box, so it suits outputs that do not exist yet.
    std::ostringstream s;
    auto act = [&s](const std::string& form, const std::string& verb, const std::string& control,
                    const std::string& key, const std::string& value) {
      // The value goes in as raw JSON: text must come through str, which adds quotes but escapes
      // nothing, while true and false are passed bare. An empty key leaves the pair out, as a
      // button press needs.
      s << "{\"form\":\"" << form << "\",\"do\":\"" << verb << "\",\"control\":\"" << control << "\"";
      if (!key.empty()) s << ",\"" << key << "\":" << value;
      s << "},";
    };
    auto str = [](const std::string& v) { return "\"" + v + "\""; };
    s << "{\"clock\":\"fake\",\"actions\":[";
    act("frmBasicTPI", "pick", "cbxLayers", "text", str("dem"));
    act("frmBasicTPI", "pick", "cbxTPIOption", "text", str(c.type));
    act("frmBasicTPI", "pick", "cbxNbrHoodType", "text", str(c.shape));
    act("frmBasicTPI", "pick", "cbxSizeUnits", "text", str(c.units));
    const char* boxes[] = {"txtNbr1", "txtNbr2", "txtNbr3"};
    for (size_t i = 0; i < c.boxes.size(); ++i) act("frmBasicTPI", "set", boxes[i], "value", str(c.boxes[i]));
    act("frmBasicTPI", "check", "chkNull", "value", c.strict ? "true" : "false");
    act("frmBasicTPI", "pick", "cbxFormat", "text", str(c.format));
    act("frmBasicTPI", "set", "txtOutput", "value", str(typedOutput.empty() ? dir_ / c.name : typedOutput));
    act("frmBasicTPI", "press", "cmdOK", "", "");
    act("frmReportDialog", "press", "cmdOK", "", "");
    std::string script = s.str();
    // Every action ends with a comma, so the last one is overwritten by the bracket that closes
    // the list.
    script.back() = ']';
    script += "}";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the host starts reading it.
    std::ofstream(dir_ / "script.json") << script;
    return RunHost("run " + dir_ / "map.json" + " --command Quarnel.cmdTPI --script " + dir_ / "script.json",
                   workingDir);
  }

  fixtures::TempDir dir_;
  std::vector<float> dem_;
};

TEST_F(TPIRun, SurfacesMatchBruteForceInEveryFormatThatStoresFloats) {
  // A size in cells is scaled by the mean cell side, 25 here. The factors just above or below 1
  // settle ties at the boundary: a radius of 2 cells becomes 50.005, which takes in the offset of
  // one column and two rows, at exactly 50 map units.
  const double m = (kCellX + kCellY) / 2;
  const Case cases[] = {
      {"TPI", "Circle", "Cells", {"2"}, false, "TIFF File", "tpi_circle", "tpi_circle.tif", 0, 2 * m * 1.0001, 0, 0},
      {"TPI", "Circle", "Cells", {"2"}, true, "ESRI GRID", "tpigrid", "tpigrid", 0, 2 * m * 1.0001, 0, 0},
      {"TPI",
       "Rectangle",
       "DEM Horizontal Units",
       {"90", "60"},
       false,
       "Imagine Image",
       "rect",
       "rect.img",
       1,
       90,
       60,
       0},
      {"TPI",
       "Annulus",
       "Cells",
       {"1", "3"},
       false,
       "TIFF File",
       "ann.tif",
       "ann.tif",
       2,
       1 * m * 0.9999,
       3 * m * 1.0001,
       0},
      {"TPI",
       "Wedge",
       "Cells",
       {"10", "100", "3"},
       true,
       "TIFF File",
       "wedge",
       "wedge.tif",
       3,
       3 * m * 1.0001,
       10,
       100},
      {"Standardized Elevation",
       "Circle",
       "Cells",
       {"2"},
       false,
       "TIFF File",
       "stde",
       "stde.tif",
       0,
       2 * m * 1.0001,
       0,
       0},
      {"Standardized TPI",
       "Rectangle",
       "Cells",
       {"3", "3"},
       false,
       "TIFF File",
       "stdtpi",
       "stdtpi.tif",
       1,
       3 * m * 1.0001,
       3 * m * 1.0001,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.shape + " " + c.format);
    const HostRun run = RunTool(c);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Calculate TPI Function Complete:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string(" --> Filename: ") + c.file), std::string::npos) << run.out;
    const auto expected = Reference(c.type, dem_, Members(c.shapeIndex, c.a, c.b, c.c), c.strict);
    const Output out = ReadOutput(dir_ / c.file);
    // Stops the test when the output could not be opened, before gt or any cell is read.
    ASSERT_EQ(out.values.size(), expected.size());
    EXPECT_DOUBLE_EQ(out.gt[1], kCellX);
    EXPECT_DOUBLE_EQ(out.gt[5], -kCellY);
    int mismatches = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
      const bool valid = out.valid[k];
      // Validity must match exactly. The tolerance is 0.001 for expected values up to 1 in size
      // and relative beyond that, so an expected 40 may be off by 0.04.
      if (valid != expected[k].has_value() ||
          (valid && std::fabs(out.values[k] - *expected[k]) > 1e-3 * std::max(1.0, std::fabs(*expected[k])))) {
        // Details are printed for the first four bad cells only; the check after the loop reports
        // the total.
        if (++mismatches < 5)
          ADD_FAILURE() << "cell " << k << ": got " << (valid ? std::to_string(out.values[k]) : "NoData")
                        << ", expected " << (expected[k] ? std::to_string(*expected[k]) : "NoData");
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The JPEG formats cannot store the TPI surface: the dialog says so at OK,
// and nothing is computed or written.
TEST_F(TPIRun, JpegFormatsAreRefusedAtOkBeforeAnyComputation) {
  for (const char* format : {"JPEG File", "JPEG 2000 File"}) {
    SCOPED_TRACE(format);
    // The refusal leaves the dialog open, so the script has to close it after answering the
    // message.
    std::ofstream(dir_ / "script.json") << R"({"clock": "fake", "actions": [
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxLayers", "text": "dem"},
      {"form": "frmBasicTPI", "do": "set", "control": "txtNbr1", "value": "1"},
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxFormat", "text": ")"
                                        << format << R"("},
      {"form": "frmBasicTPI", "do": "set", "control": "txtOutput", "value": ")"
                                        << dir_ / "j"
                                        << R"("},
      {"form": "frmBasicTPI", "do": "press", "control": "cmdOK"},
      {"do": "msgbox", "answer": "OK", "expect": "cannot store the 32-bit floating-point cells"},
      {"form": "frmBasicTPI", "do": "close"}]})";
    const HostRun run =
        RunHost("run " + dir_ / "map.json" + " --command Quarnel.cmdTPI --script " + dir_ / "script.json");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Neither the success report nor the failure report may appear, which shows that the tool
    // never started.
    EXPECT_EQ(run.out.find("Calculate TPI"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Function failed..."), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "j.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "j.jp2"));
  }
}

// Answering Yes to the existing-output question only sets the old output
// aside: a run that writes the new one deletes it, a run that fails puts it
// back, and neither leaves anything hidden in the folder.
TEST_F(TPIRun, AReplacedOutputGoesOnlyOnceTheNewOneIsWritten) {
  // Leaves a one-cell result to be replaced. The later script asks for two cells, so the new file
  // must differ from this one.
  ASSERT_EQ(RunTool({"TPI", "Circle", "Cells", {"1"}, false, "TIFF File", "keep", "keep.tif", 0, 0, 0, 0}).exitCode, 0);
  auto bytes = [&] {
    std::ifstream in(dir_ / "keep.tif", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto hidden = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
  };
  // OK is pressed twice: the first press raises the question and the notice, the second starts the
  // run. Type, shape and units are not set here and come from the settings the first run saved in
  // the document.
  std::ofstream(dir_ / "script.json") << R"({"clock": "fake", "actions": [
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxLayers", "text": "dem"},
      {"form": "frmBasicTPI", "do": "set", "control": "txtNbr1", "value": "2"},
      {"form": "frmBasicTPI", "do": "pick", "control": "cbxFormat", "text": "TIFF File"},
      {"form": "frmBasicTPI", "do": "set", "control": "txtOutput", "value": ")"
                                      << dir_ / "keep"
                                      << R"("},
      {"form": "frmBasicTPI", "do": "press", "control": "cmdOK"},
      {"do": "msgbox", "answer": "Yes", "expect": "Already exists"},
      {"do": "msgbox", "answer": "OK", "expect": "File Deleted..."},
      {"form": "frmBasicTPI", "do": "press", "control": "cmdOK"},
      {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})";
  const std::string run = "run " + dir_ / "map.json" + " --command Quarnel.cmdTPI --script " + dir_ / "script.json";

  // The input cannot be read: the run fails and the old output is back.
  const std::string old = bytes();
  // Keeps an intact copy, since the damage below is done to the DEM in place.
  std::filesystem::copy_file(dir_ / "dem.tif", dir_ / "dem.good");
  fixtures::DamageTiffStripOffsets(dir_ / "dem.tif");
  HostRun failed = RunHost(run);
  EXPECT_EQ(failed.exitCode, 1) << failed.out;
  EXPECT_NE(failed.out.find("Function failed..."), std::string::npos) << failed.out;
  EXPECT_EQ(bytes(), old);
  // The statistics file beside the raster has to come back along with it.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.tif.aux.xml"));
  EXPECT_TRUE(hidden().empty());

  // The input is whole again: the new output replaces the old one.
  std::filesystem::remove(dir_ / "dem.tif");
  // copy_file throws when the target exists, which is why the damaged DEM is removed first.
  std::filesystem::copy_file(dir_ / "dem.good", dir_ / "dem.tif");
  HostRun replaced = RunHost(run);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.out;
  EXPECT_NE(replaced.out.find(" --> Filename: keep.tif"), std::string::npos) << replaced.out;
  EXPECT_NE(bytes(), old);
  EXPECT_TRUE(hidden().empty());
}

// A radius far beyond the raster (typed, or a cell count no integer holds)
// gives the surface of one that just covers it, in no more time.
TEST_F(TPIRun, ANeighbourhoodBeyondTheRasterGivesTheResultOfItsDiagonal) {
  // Forty cells make a radius of 1000 map units, while the raster measures 690 by 340 with a
  // diagonal of about 769, so every cell sees the whole raster.
  ASSERT_EQ(RunTool({"TPI", "Circle", "Cells", {"40"}, false, "TIFF File", "diag", "diag.tif", 0, 0, 0, 0}).exitCode,
            0);
  for (const char* radius : {"100000", "1000000000000"}) {
    SCOPED_TRACE(radius);
    const HostRun run = RunTool({"TPI", "Circle", "Cells", {radius}, false, "TIFF File", "far", "far.tif", 0, 0, 0, 0});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const Output diagonal = ReadOutput(dir_ / "diag.tif"), far = ReadOutput(dir_ / "far.tif");
    // The comparison is exact, without a tolerance: both runs must sum the same cells to the same
    // result.
    EXPECT_EQ(far.values, diagonal.values);
    EXPECT_EQ(far.valid, diagonal.valid);
    // The next radius writes to the same name, and the existing-output question would find no
    // answer in the script.
    std::filesystem::remove(dir_ / "far.tif");
    std::filesystem::remove(dir_ / "far.tif.aux.xml");
  }
}

// The report, line by line (quarnel-host prints its CR LF line ends as LF),
// and the layer the run adds.
TEST_F(TPIRun, TheReportNamesEveryChoiceAndTheLayerHasItsRamp) {
  const HostRun run = RunTool(
      {"Standardized Elevation", "Annulus", "Cells", {"1", "3"}, true, "TIFF File", "rep", "rep.tif", 2, 0, 0, 0});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string rule(58, '-');
  // One unbroken block, so the order of the lines and anything inserted between them are checked
  // too. It ends where the start time would follow.
  const std::string expected = "Calculate TPI Function Complete:\n" + rule +
                               "\nAnalysis Parameters:\n"
                               " --> TPI Type = Standardized Elevation\n"
                               " --> Input Raster Layer: dem\n"
                               " --> Neighborhood = Annulus [Inner Radius = 1 cells, Outer Radius = 3 cells]\n"
                               " --> Option to Mark as NoData if any NoData Cells in Neighborhood: TRUE\n"
                               " --> Output Format: TIFF File\n"
                               " --> Filename: rep.tif\n"
                               " --> Workspace = " +
                               dir_.path() + "\n" + rule + "\nAnalysis Began: ";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nAnalysis Complete: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nTime Elapsed: 0 seconds...\n"), std::string::npos) << run.out;

  // The new layer is stretched over 260 colours: green to pale yellow in 130
  // steps, then pale yellow to red in 130, each channel interpolated and
  // rounded half to even.
  std::ifstream in(dir_ / "map.json");
  const auto doc = nlohmann::json::parse(in);
  nlohmann::json renderer;
  // The layer is named after the output without its extension. If none matches, the renderer stays
  // null and the checks below fail.
  for (const auto& layer : doc["maps"][0]["layers"])
    if (layer["name"] == "rep") renderer = layer["renderer"];
  EXPECT_EQ(renderer["type"], "stretch");
  const auto& ramp = renderer["ramp"];
  ASSERT_EQ(ramp.size(), 260u);
  const int green[] = {0, 140, 0}, paleYellow[] = {255, 255, 200}, red[] = {190, 0, 0};
  for (int i = 0; i < 260; ++i) {
    const int* from = i < 130 ? green : paleYellow;
    const int* to = i < 130 ? paleYellow : red;
    // Dividing by 129 makes each half reach both of its end colours, so entries 129 and 130 are
    // both pale yellow. Entry 1 is (1.98, 140.89, 1.55) before rounding, which gives (2, 141, 2).
    const int step = i % 130;
    for (int channel = 0; channel < 3; ++channel)
      ASSERT_EQ(ramp[i][channel], std::nearbyint(from[channel] + (to[channel] - from[channel]) * step / 129.0))
          << "colour " << i << " channel " << channel;
  }
}

// The choices of a run travel with the document (the extension's stream,
// 1-based positions: 3 folder, 5 format, 7 NoData rule, 11-16 type, shape,
// units and the three sizes) and the next opening of the dialog shows them.
TEST_F(TPIRun, RemembersTheSettingsInTheDocument) {
  const HostRun run = RunTool(
      {"Standardized TPI", "Annulus", "Cells", {"1", "3"}, true, "Imagine Image", "keep", "keep.img", 2, 0, 0, 0});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::ifstream in(dir_ / "map.json");
  const auto doc = nlohmann::json::parse(in);
  const auto& stream = doc["extensions"]["Quarnel.clsExtension"];
  // Checked before any position is read, since the lookups below index the array directly.
  ASSERT_EQ(stream.size(), 100u);
  auto value = [&](size_t position) { return stream[position - 1]["v"]; };
  EXPECT_EQ(value(3), dir_.path());
  EXPECT_EQ(value(5), 1);  // Imagine Image
  EXPECT_EQ(value(7), true);
  EXPECT_EQ(value(11), 2);  // Standardized TPI
  EXPECT_EQ(value(12), 2);  // Annulus
  EXPECT_EQ(value(13), 0);  // Cells
  EXPECT_EQ(value(14), 1.0);
  EXPECT_EQ(value(15), 3.0);
  // dump() writes compact JSON, so the pattern has no space after the colon.
  EXPECT_NE(doc.dump().find("\"name\":\"keep\""), std::string::npos);

  // A new process sets nothing and only reads the controls, so what it sees can come only from the
  // saved document. The check box reads as 1 here although the stream holds true. Cancel ends the
  // script without a run.
  std::ofstream(dir_ / "again.json") << R"({"clock": "fake", "actions": [
    {"form": "frmBasicTPI", "do": "assert", "control": "cbxTPIOption", "property": "Text", "equals": "Standardized TPI"},
    {"form": "frmBasicTPI", "do": "assert", "control": "cbxNbrHoodType", "property": "Text", "equals": "Annulus"},
    {"form": "frmBasicTPI", "do": "assert", "control": "cbxSizeUnits", "property": "Text", "equals": "Cells"},
    {"form": "frmBasicTPI", "do": "assert", "control": "txtNbr1", "property": "Text", "equals": "1"},
    {"form": "frmBasicTPI", "do": "assert", "control": "txtNbr2", "property": "Text", "equals": "3"},
    {"form": "frmBasicTPI", "do": "assert", "control": "chkNull", "property": "Value", "equals": 1},
    {"form": "frmBasicTPI", "do": "assert", "control": "cbxFormat", "property": "Text", "equals": "Imagine Image"},
    {"form": "frmBasicTPI", "do": "press", "control": "cmdCancel"}]})";
  const HostRun again =
      RunHost("run " + dir_ / "map.json" + " --command Quarnel.cmdTPI --script " + dir_ / "again.json");
  EXPECT_EQ(again.exitCode, 0) << again.out;
}

// Output paths typed relative, as on any command line, are taken from the
// working directory, and the document remembers the absolute folder.
TEST_F(TPIRun, RelativeOutputPathsResolveAgainstTheWorkingDirectory) {
  const std::string elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directories(elsewhere + "/out");
  struct Typed {
    const char* output;
    const char* written;
  } cases[] = {{"out/rel_tpi", "/out/rel_tpi.tif"}, {"bare_tpi", "/bare_tpi.tif"}};
  for (const Typed& t : cases) {
    SCOPED_TRACE(t.output);
    // The case's own names stay empty because the typed path replaces them. The script and map
    // paths are full ones, so only the output depends on the working directory.
    const HostRun run =
        RunTool({"TPI", "Circle", "Cells", {"1"}, false, "TIFF File", "", "", 0, 0, 0, 0}, t.output, elsewhere);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(std::filesystem::exists(elsewhere + t.written)) << run.out;
  }
  std::ifstream in(dir_ / "map.json");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This searches the file's text as saved, where a space follows the colon. The entry comes from
  // the first run and must still be there after the second, which wrote one folder higher.
  EXPECT_NE(doc.find("\"workspace\": \"" + elsewhere + "/out\""), std::string::npos) << doc;
  // The relative folder must not have been stored as it was typed.
  EXPECT_EQ(doc.find("\"out\""), std::string::npos) << doc;
}

}  // namespace
