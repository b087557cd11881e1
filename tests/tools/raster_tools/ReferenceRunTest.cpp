// The three tools end to end on real rasters: quarnel-host runs each command
// with a script, and an independent SciPy/NumPy computation checks every
// cell of what it wrote, in each output format that stores 32-bit floats.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include <string>
#include <vector>

#include "tests/tools/raster_tools/RasterToolsTestSupport.h"

namespace raster_tools_tests {
namespace {

// Each test drives the host through Run, which writes a script and returns the host's exit code
// and output, then queues the file it produced with ExpectReference. Nothing is compared at that
// point: TearDown passes the whole queue to one Python process, so a wrong cell shows up after the
// test body has ended. Input rasters, map document, script and outputs share one temporary folder,
// so output names within a test must differ or a later run would replace a file still waiting to
// be checked.
class ReferenceRun : public ::testing::Test {
 protected:
  // Writes the three input rasters first and then has the host build map.json from them. A fatal
  // failure here makes GoogleTest skip the test body, and TearDown then finds no queued cases.
  void SetUp() override {
    // Taller than the strips the input is read in (256 rows): rows come from
    // a full strip and a short last one.
    WriteCategoricalRaster(dir_ / "classes.tif", 61, 301);
    fixtures::RasterSpec spec;
    spec.width = 9;
    spec.height = 7;
    spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
    std::vector<float> cells(63);
    // The remainder is cast to int before 3 is taken away, since the unsigned size_t would wrap
    // below zero. The cells cycle through -1.5, -1.0, -0.5, 0, 0.5, 1.0 and 1.5; k = 3 gives 0, so
    // the inverse without a constant meets zero cells.
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<float>(static_cast<int>(k % 7) - 3) * 0.5f;
    // Replaces 1.0 with the cell that the inverse test's constant of 0.1 brings to zero, or to
    // within float rounding of it.
    cells[5] = -0.1f;
    cells[6] = 0.0f;
    cells[20] = -9999.0f;
    cells[21] = 1e-30f;  // its reciprocal is beyond a float
    fixtures::WriteFloatTiff(dir_ / "values.tif", spec, cells);
    WriteDoubleTiff(dir_ / "doubles.tif", spec.geotransform, {0.1, 1.0 / 3, -2.5, 1e-8, 0.0, 7e20});
    // The order of the --raster arguments matters: the density tests on classes.tif pick their
    // layer by index 0, so it has to stay first.
    const HostRun made = RunHost("new " + dir_ / "map.json" + " --raster " + dir_ / "classes.tif" + " --raster " +
                                 dir_ / "values.tif" + " --raster " + dir_ / "doubles.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  // One row of Float64 cells.
  static void WriteDoubleTiff(const std::string& path, const std::array<double, 6>& geotransform,
                              std::vector<double> cells) {
    // Drivers must be registered before GetDriverByName can find GTiff.
    GDALAllRegister();
    // The dataset is closed when the pointer leaves this function, which puts the cells on disk
    // before SetUp starts the host.
    std::unique_ptr<GDALDataset> ds(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), static_cast<int>(cells.size()), 1, 1, GDT_Float64, nullptr));
    ASSERT_TRUE(ds);
    double transform[6];
    std::copy(geotransform.begin(), geotransform.end(), transform);
    ds->SetGeoTransform(transform);
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, static_cast<int>(cells.size()), 1, cells.data(),
                                             static_cast<int>(cells.size()), 1, GDT_Float64, 0, 0),
              CE_None);
  }

  // Runs the command with the actions, then the report's OK.
  HostRun Run(const std::string& command, std::vector<std::string> actions) {
    // Script turns the comma after the last action into the closing bracket, so it needs at least
    // one action; this one guarantees that.
    actions.push_back(Action("frmReportDialog", "press", "cmdOK"));
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // host reads a complete script. Each run overwrites the previous run's script.json.
    std::ofstream(dir_ / "script.json") << Script(actions);
    return RunHost("run " + dir_ / "map.json" + " --command Quarnel." + command + " --script " + dir_ / "script.json");
  }

  // Each case is checked once the test's runs are done (SciPy starts once).
  void ExpectReference(const std::string& arguments) { cases_ += (cases_.empty() ? "" : " -- ") + arguments; }
  void TearDown() override {
    // After a fatal failure an output may not exist, so the queued cases are dropped and the
    // report shows just the run that failed. A non-fatal EXPECT failure still lets the comparison
    // go ahead.
    if (cases_.empty() || HasFatalFailure()) return;
    // The queue holds the cases joined by " -- ". Standard error is merged into the output so that
    // a Python traceback appears in the failure message.
    const auto check = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_RASTER_TOOLS_REFERENCE) + " " +
                                            cases_ + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
  }

  // As a fixture member it is destroyed after TearDown, so the outputs are still there when Python
  // reads them.
  fixtures::TempDir dir_;
  std::string cases_;
};

// The same strict flag sets chkNull in the dialog and the 1 or 0 in the reference arguments, so
// both sides follow one rule for NoData.
TEST_F(ReferenceRun, DensityOfATextCategoryMatchesSciPy) {
  struct Case {
    int radius;
    bool strict;
    const char* format;
    const char* file;
  };
  // Each radius runs with the flag off and on, and the three output formats are spread over the
  // cases rather than multiplied with them. The grid's name has no extension.
  const Case cases[] = {{1, false, "TIFF File", "d1.tif"}, {1, true, "TIFF File", "d1s.tif"},
                        {3, false, "ESRI GRID", "d3"},     {3, true, "Imagine Image", "d3s.img"},
                        {7, false, "TIFF File", "d7.tif"}, {7, true, "TIFF File", "d7s.tif"}};
  for (const auto& c : cases) {
    const std::string form = "frmDensityRaster";
    const HostRun run = Run(
        "cmdDensity",
        {Action(form, "pick", "lbxLayers", "index", "0"), Action(form, "pick", "lbxFields", "text", Quoted("Cover")),
         Action(form, "pick", "cbxValue", "text", Quoted("Forest")),
         Action(form, "set", "txtCells", "value", Quoted(std::to_string(c.radius))),
         Action(form, "check", "chkNull", "value", c.strict ? "true" : "false"),
         Action(form, "pick", "cbxFormat", "text", Quoted(c.format)),
         Action(form, "set", "txtOutput", "value", Quoted(dir_ / c.file)), Action(form, "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // "Forest", "forest" and "FOREST" are one category: raster values 0, 1 and 5.
    ExpectReference("density " + dir_ / "classes.tif" + " " + dir_ / c.file + " " + std::to_string(c.radius) + " " +
                    (c.strict ? "1" : "0") + " 0,1,5");
  }
}

TEST_F(ReferenceRun, DensityOfANumericCategoryAndOfTheValueFieldItself) {
  const std::string form = "frmDensityRaster";
  for (const auto& [field, value, targets] :
       {std::tuple<const char*, const char*, const char*>{"Weight", "1.5", "3"}, {"Value", "6", "6"}}) {
    const std::string file = std::string("w") + targets + ".tif";
    // chkNull is left as the dialog opens, and the reference is told 0, so this also depends on
    // the box starting unchecked.
    const HostRun run = Run(
        "cmdDensity",
        {Action(form, "pick", "lbxLayers", "index", "0"), Action(form, "pick", "lbxFields", "text", Quoted(field)),
         Action(form, "pick", "cbxValue", "text", Quoted(value)), Action(form, "set", "txtCells", "value", Quoted("2")),
         Action(form, "pick", "cbxFormat", "text", Quoted("TIFF File")),
         Action(form, "set", "txtOutput", "value", Quoted(dir_ / file)), Action(form, "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ExpectReference("density " + dir_ / "classes.tif" + " " + dir_ / file + " 2 0 " + targets);
  }
}

// The index is computed over all classes in the neighbourhood, so the reference arguments end at
// the strict flag, with no target values as density has.
TEST_F(ReferenceRun, ShannonIndexMatchesSciPy) {
  struct Case {
    int radius;
    bool strict;
    const char* format;
    const char* file;
  };
  const Case cases[] = {{1, false, "TIFF File", "s1.tif"},
                        {3, true, "ESRI GRID", "s3s"},
                        {7, false, "Imagine Image", "s7.img"},
                        {7, true, "TIFF File", "s7s.tif"}};
  for (const auto& c : cases) {
    const std::string form = "frmLayerID";
    const HostRun run = Run("cmdShannon", {Action(form, "pick", "lbxLayers", "text", Quoted("classes")),
                                           Action(form, "set", "txtCells", "value", Quoted(std::to_string(c.radius))),
                                           Action(form, "check", "chkNull", "value", c.strict ? "true" : "false"),
                                           Action(form, "pick", "cbxFormat", "text", Quoted(c.format)),
                                           Action(form, "set", "txtOutput", "value", Quoted(dir_ / c.file)),
                                           Action(form, "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ExpectReference("shannon " + dir_ / "classes.tif" + " " + dir_ / c.file + " " + std::to_string(c.radius) + " " +
                    (c.strict ? "1" : "0"));
  }
}

// The first case never fills in txtAdd: it matches the reference only if the dialog itself starts
// with 0.1. The second unchecks chkAdd, which the reference expresses as a constant of 0.
TEST_F(ReferenceRun, InverseWithAndWithoutAConstantMatchesNumPy) {
  for (const auto& [add, constant, file] :
       {std::tuple<bool, const char*, const char*>{true, "0.1", "inv1.tif"}, {false, "0", "inv0.img"}}) {
    const std::string form = "frmInvertRaster";
    const HostRun run = Run(
        "cmdInvert", {Action(form, "pick", "cbxLayers", "text", Quoted("values")),
                      Action(form, "check", "chkAdd", "value", add ? "true" : "false"),
                      Action(form, "pick", "cbxFormat", "text", Quoted(add ? "TIFF File" : "Imagine Image")),
                      Action(form, "set", "txtOutput", "value", Quoted(dir_ / file)), Action(form, "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ExpectReference("invert " + dir_ / "values.tif" + " " + dir_ / file + " " + constant);
  }
}

// Category numbers beyond 2^24, which a 32-bit float merges (16777216 and
// 16777217 are one float), stay apart in all three tools.
TEST_F(ReferenceRun, IntegerCellsBeyondTwoToThe24AreReadExactly) {
  constexpr int32_t kLow = 16777216, kHigh = 16777217;
  fixtures::RasterSpec spec;
  spec.width = 12;
  spec.height = 10;
  spec.geotransform = {500000, 30, 0, 4000000, 0, -30};
  std::vector<int32_t> cells(120);
  // Rows 0 to 6 hold kLow in columns 0 to 5 and kHigh in columns 6 to 11; rows 7 to 9 hold 5. Were
  // the two large values merged, the density of "low" would also count the right half, and the
  // Shannon index along the border at column 6 would see one class instead of two.
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 12; ++c) cells[static_cast<size_t>(r) * 12 + c] = r > 6 ? 5 : (c < 6 ? kLow : kHigh);
  fixtures::WriteIntTiff(dir_ / "big.tif", spec, cells);
  {
    // The block closes the dataset, and so saves the attribute table, before the host is asked to
    // add the raster. SetUp has already registered the drivers.
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "big.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    ASSERT_TRUE(ds);
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Name", GFT_String, GFU_Name);
    const std::pair<int32_t, const char*> rows[] = {{5, "five"}, {kLow, "low"}, {kHigh, "high"}};
    for (int k = 0; k < 3; ++k) {
      rat.SetValue(k, 0, rows[k].first);
      rat.SetValue(k, 1, rows[k].second);
    }
    ds->GetRasterBand(1)->SetDefaultRAT(&rat);
  }
  // Adds to the document SetUp made, so the layer is picked by its name, "big", from here on.
  ASSERT_EQ(RunHost("add " + dir_ / "map.json" + " --raster " + dir_ / "big.tif").exitCode, 0);
  for (const auto& [name, value] : {std::pair<const char*, int32_t>{"low", kLow}, {"high", kHigh}}) {
    const std::string form = "frmDensityRaster", file = dir_ / (std::string("big_") + name + ".tif");
    const HostRun run =
        Run("cmdDensity", {Action(form, "pick", "lbxLayers", "text", Quoted("big")),
                           Action(form, "pick", "lbxFields", "text", Quoted("Name")),
                           Action(form, "pick", "cbxValue", "text", Quoted(name)),
                           Action(form, "set", "txtCells", "value", Quoted("1")),
                           Action(form, "pick", "cbxFormat", "text", Quoted("TIFF File")),
                           Action(form, "set", "txtOutput", "value", Quoted(file)), Action(form, "press", "cmdOK")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The target is printed from the integer, so it reaches the reference with every digit.
    ExpectReference("density " + dir_ / "big.tif" + " " + file + " 1 0 " + std::to_string(value));
  }
  const HostRun shannon =
      Run("cmdShannon", {Action("frmLayerID", "pick", "lbxLayers", "text", Quoted("big")),
                         Action("frmLayerID", "set", "txtCells", "value", Quoted("1")),
                         Action("frmLayerID", "pick", "cbxFormat", "text", Quoted("TIFF File")),
                         Action("frmLayerID", "set", "txtOutput", "value", Quoted(dir_ / "big_h.tif")),
                         Action("frmLayerID", "press", "cmdOK")});
  ASSERT_EQ(shannon.exitCode, 0) << shannon.out;
  ExpectReference("shannon " + dir_ / "big.tif" + " " + dir_ / "big_h.tif" + " 1 0");
  // With no constant added, the reciprocals of kLow and kHigh are neighbouring 32-bit floats,
  // 2^-24 and 2^-24 - 2^-48, so the difference between the inputs survives in the output.
  const HostRun invert =
      Run("cmdInvert", {Action("frmInvertRaster", "pick", "cbxLayers", "text", Quoted("big")),
                        Action("frmInvertRaster", "check", "chkAdd", "value", "false"),
                        Action("frmInvertRaster", "pick", "cbxFormat", "text", Quoted("TIFF File")),
                        Action("frmInvertRaster", "set", "txtOutput", "value", Quoted(dir_ / "big_i.tif")),
                        Action("frmInvertRaster", "press", "cmdOK")});
  ASSERT_EQ(invert.exitCode, 0) << invert.out;
  ExpectReference("invert " + dir_ / "big.tif" + " " + dir_ / "big_i.tif" + " 0");
}

// Float64 cells are read as 32-bit floats: 0.1 less 0.1 is not 0 but the
// float's excess, whose reciprocal is about 6.71e8.
TEST_F(ReferenceRun, AFloat64InputIsReadAsFloats) {
  // The constant has to keep double precision too: 0.1 as a float is about 0.10000000149, which
  // less 0.1 leaves 1.49e-9. Had -0.1 also been rounded to a float, the sum would be exactly 0.
  const std::string form = "frmInvertRaster";
  const HostRun run = Run("cmdInvert", {Action(form, "pick", "cbxLayers", "text", Quoted("doubles")),
                                        Action(form, "set", "txtAdd", "value", Quoted("-0.1")),
                                        Action(form, "pick", "cbxFormat", "text", Quoted("TIFF File")),
                                        Action(form, "set", "txtOutput", "value", Quoted(dir_ / "inv64.tif")),
                                        Action(form, "press", "cmdOK")});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "inv64.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(ds);
  float first = 0;
  ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0), CE_None);
  // The tolerance accepts 6.70e8 to 6.72e8. This pins the first cell independently of the Python
  // reference, which checks the whole row afterwards.
  EXPECT_NEAR(first, 6.71e8, 0.01e8);
  ExpectReference("invert " + dir_ / "doubles.tif" + " " + dir_ / "inv64.tif" + " -0.1");
}

}  // namespace
}  // namespace raster_tools_tests
