// The 4- and 6-class tools end to end: quarnel-host opens a map document,
// the script fills the dialog, renames a class and confirms; the class
// raster it writes is checked against an independent NumPy reference (a
// brute-force TPI over the circle, Horn's slope, the class tree), its
// attribute table against the cells, in every format the tools can store
// classes in; JPEG refuses the classes. Then the commands in process: their
// members, a cancelled and a confirmed run, and the landform placeholder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/forms/RichTextBox.h"
#include "platform/host/CallLog.h"
#include "platform/host/app/Protocol.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/slope_position/HostScript.h"
#include "tests/tools/slope_position/SlopeDialogSession.h"

namespace quarnel {
namespace {

constexpr int kCols = 16;
constexpr int kRows = 13;
constexpr float kNoData = -9999;

// A tilted, rippled surface with a flat plateau and three NoData cells (one
// on the edge, one in a corner).
std::vector<float> MakeDem() {
  std::vector<float> z(kCols * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      z[r * kCols + c] = static_cast<float>(500 + 2 * c + 14 * std::sin(c * 1.3) * std::cos(r * 0.9));
  for (int r = 8; r < 12; ++r)
    for (int c = 10; c < 15; ++c) z[r * kCols + c] = 530;
  z[4 * kCols + 9] = z[0 * kCols + 3] = z[12 * kCols + 0] = kNoData;
  return z;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Tool {
  int classes;
  std::vector<const char*> thresholds;  // A, B, (C, D,) S as typed
  std::vector<double> breaks;           // the TPI breaks
  double slope;
  std::vector<std::string> names;  // after renaming class 1
  std::string form() const { return "frmSlope" + std::to_string(classes); }
  std::string command() const { return "Quarnel.cmdSlope" + std::to_string(classes); }
};

const Tool kFour{4, {"-3", "3", "20"}, {-3, 3}, 20, {"Pit {x}", "Gentle Slopes", "Steep Slopes", "Ridges"}};
const Tool kSix{6,
                {"-5", "-1.5", "1.5", "5", "20"},
                {-5, -1.5, 1.5, 5},
                20,
                {"Pit {x}", "Lower Slopes", "Gentle Slopes", "Steep Slopes", "Upper Slopes", "Ridges"}};

class SlopeCommandRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = kCols;
    spec.height = kRows;
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, MakeDem());
    std::filesystem::copy_file(std::string(QUARNEL_SOURCE_DIR) + "/data/sample_dem.tif", dir_ / "sample_dem.tif");
    const HostRun made =
        RunHost("new " + dir_ / "map.json" + " --raster " + dir_ / "dem.tif" + " --raster " + dir_ / "sample_dem.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  // Runs the tool on `layer` with a circle of `radius` cells and the given
  // output; class 1 is renamed first.
  // The script's last actions answer what follows OK: the report by default.
  HostRun RunTool(const Tool& tool, const std::string& layer, int radius, const std::string& format,
                  const std::string& output,
                  const std::vector<std::string>& afterOk = {Action("frmReportDialog", "press", "cmdOK")}) {
    const std::string f = tool.form();
    std::vector<std::string> actions = {
        Action(f, "pick", "cbxLayers", layer),
        Action(f, "pick", "cbxNbrHoodType", "Circle"),
        Action(f, "pick", "cbxSizeUnits", "Cells"),
        Action(f, "set", "txtNbr1", std::to_string(radius)),
        Action(f, "press", "cmdReset"),
        Action("frmClassNames" + std::to_string(tool.classes), "set", "txt1", tool.names[0]),
        Action("frmClassNames" + std::to_string(tool.classes), "press", "cmdYes"),
    };
    const char* boxes6[] = {"txtThreshA", "txtThreshB", "txtThreshC", "txtThreshD", "txtThreshS"};
    const char* boxes4[] = {"txtThreshA", "txtThreshB", "txtThreshS"};
    for (size_t i = 0; i < tool.thresholds.size(); ++i)
      actions.push_back(Action(f, "set", tool.classes == 6 ? boxes6[i] : boxes4[i], tool.thresholds[i]));
    actions.push_back(Action(f, "pick", "cbxFormat", format));
    actions.push_back(Action(f, "set", "txtOutput", output));
    actions.push_back(Action(f, "press", "cmdOK"));
    actions.insert(actions.end(), afterOk.begin(), afterOk.end());
    std::ofstream(dir_ / "script.json") << Script(actions);
    return RunHost("run " + dir_ / "map.json" + " --command " + tool.command() + " --script " + dir_ / "script.json");
  }

  // A class raster of `tool` with a circle of `radius` map units.
  struct Written {
    const Tool* tool;
    double radius;
    std::string classes;
  };

  // The reference's verdicts on class rasters of `dem`, in order, from one
  // run of the reference (Python and NumPy start once).
  std::vector<nlohmann::json> References(const std::string& dem, const std::vector<Written>& rasters) {
    std::string command = "/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                          "/tests/tools/slope_position/slope_class_reference.py '" + dem + "'";
    for (const Written& w : rasters) {
      nlohmann::json parameters = {{"radius", w.radius}, {"tpi", w.tool->breaks}, {"slope", w.tool->slope}};
      command += " '" + w.classes + "' '" + parameters.dump() + "'";
    }
    const auto run = fixtures::RunCommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<nlohmann::json> verdicts;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) verdicts.push_back(nlohmann::json::parse(line, nullptr, false));
    EXPECT_EQ(verdicts.size(), rasters.size()) << run.output;
    verdicts.resize(rasters.size());
    return verdicts;
  }

  void ExpectMatchesReference(const Tool& tool, const nlohmann::json& r, size_t classesSeen) {
    ASSERT_TRUE(r.is_object()) << r;
    EXPECT_EQ(r["mismatches"], 0) << r;
    EXPECT_EQ(r["nodata_differs"], 0) << r;
    EXPECT_TRUE(r["integer"].get<bool>());
    EXPECT_TRUE(r["same_grid"].get<bool>());
    EXPECT_EQ(r["classes_seen"].size(), classesSeen) << r;
    // One row per class present: its count is the cells', its name the
    // class's.
    ASSERT_EQ(r["table"].size(), r["counts"].size()) << r;
    for (const auto& [value, count] : r["counts"].items()) {
      ASSERT_TRUE(r["table"].contains(value)) << value;
      EXPECT_EQ(r["table"][value][0], count) << value;
      EXPECT_EQ(r["table"][value][1], tool.names.at(std::stoul(value) - 1)) << value;
    }
  }

  fixtures::TempDir dir_;
};

bool NumPyWithGdal() {
  static const bool present =
      std::system("/usr/bin/python3 -c 'import numpy; from osgeo import gdal' >/dev/null 2>&1") == 0;
  return present;
}

TEST_F(SlopeCommandRuns, ClassRastersInEveryFormatMatchTheReference) {
  if (!NumPyWithGdal()) GTEST_SKIP() << "NumPy or the GDAL bindings missing";
  struct Format {
    const char* name;
    const char* extension;
  };
  const Format formats[] = {
      {"ESRI GRID", ""}, {"Imagine Image", ".img"}, {"TIFF File", ".tif"}, {"JPEG 2000 File", ".jp2"}};
  std::vector<Written> written;
  std::vector<std::string> traces;
  for (const Tool* tool : {&kFour, &kSix}) {
    for (const auto& format : formats) {
      traces.push_back(tool->form() + " " + format.name);
      SCOPED_TRACE(traces.back());
      const std::string name =
          "c" + std::to_string(tool->classes) + (format.extension[0] ? format.extension + 1 : "grid");
      const HostRun run = RunTool(*tool, "dem", 2, format.name, dir_ / (name + format.extension));
      ASSERT_EQ(run.exitCode, 0) << run.out;
      const std::string heading =
          "Calculate " + std::to_string(tool->classes) + "-Category Topographic Position Function Complete:";
      EXPECT_NE(run.out.find(heading), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(" --> Classification Scheme:\n\n     Class 1:  Pit {x}\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("TPI <= [-"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(" --> Neighborhood = Circle [Radius = 2 cells]"), std::string::npos) << run.out;
      written.push_back({tool, 2 * 10 * 1.0001, dir_ / (name + format.extension)});
      // The layer under "Slope Classes", and the names remembered.
      const std::string doc = ReadFile(dir_ / "map.json");
      EXPECT_NE(doc.find("\"name\": \"" + name + "\""), std::string::npos) << doc;
      EXPECT_NE(doc.find("Slope Classes"), std::string::npos);
      EXPECT_NE(doc.find("Pit {x}"), std::string::npos);
    }
  }
  const auto verdicts = References(dir_ / "dem.tif", written);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(traces[i]);
    ExpectMatchesReference(*written[i].tool, verdicts[i], static_cast<size_t>(written[i].tool->classes));
  }
}

TEST_F(SlopeCommandRuns, TheSampleDemMatchesTheReference) {
  if (!NumPyWithGdal()) GTEST_SKIP() << "NumPy or the GDAL bindings missing";
  std::vector<Written> written;
  for (const Tool* tool : {&kFour, &kSix}) {
    SCOPED_TRACE(tool->form());
    const std::string output = dir_ / ("sample" + std::to_string(tool->classes) + ".tif");
    const HostRun run = RunTool(*tool, "sample_dem", 5, "TIFF File", output);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    written.push_back({tool, 5 * 30 * 1.0001, output});
  }
  const auto verdicts = References(dir_ / "sample_dem.tif", written);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].tool->form());
    ExpectMatchesReference(*written[i].tool, verdicts[i], static_cast<size_t>(written[i].tool->classes));
  }
}

// JPEG stores 8-bit cells lossily: OK refuses the classes before anything is
// computed, the dialog stays open, and no file is left.
TEST_F(SlopeCommandRuns, JpegRefusesTheClasses) {
  for (const Tool* tool : {&kFour, &kSix}) {
    SCOPED_TRACE(tool->form());
    const std::string output = dir_ / ("j" + std::to_string(tool->classes) + ".jpg");
    const HostRun run = RunTool(*tool, "dem", 2, "JPEG File", output,
                                {R"({"do":"msgbox","answer":"OK","expect":"JPEG File compresses with losses"})",
                                 Action(tool->form(), "press", "cmdCancel")});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("Error report"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// Every click shows the same message and changes nothing: the document a
// second run saves is the one the first saved.
TEST_F(SlopeCommandRuns, TheLandformCommandShowsItsPlaceholderOnly) {
  std::ofstream(dir_ / "script.json")
      << R"({"actions":[{"do":"msgbox","answer":"OK","expect":"Placeholder for 10-Category Landform Tool..."}]})";
  std::vector<std::string> documents;
  for (int run = 0; run < 2; ++run) {
    const HostRun host =
        RunHost("run " + dir_ / "map.json" + " --command Quarnel.cmdLandform10 --script " + dir_ / "script.json");
    EXPECT_EQ(host.exitCode, 0) << host.out;
    documents.push_back(ReadFile(dir_ / "map.json"));
  }
  EXPECT_EQ(documents[0], documents[1]);
  EXPECT_EQ(documents[0].find("Slope Classes"), std::string::npos);
}

// The commands in process.
using SlopeCommands = SlopeDialogSession;

TEST_F(SlopeCommands, MembersOfTheThreeCommands) {
  struct Case {
    const char* progID;
    const char* name;
    const char* caption;
    const char* message;
  };
  const Case cases[] = {
      {"Quarnel.cmdSlope4", "Dova_Zezar_Slope4", "Topographic Position, &4-Category...",
       "Create 4-Category Topographic Position Raster based on TPI and Slope..."},
      {"Quarnel.cmdSlope6", "Dova_Zezar_Slope6", "Topographic Position, &6-Category...",
       "Create 6-Category Topographic Position Raster based on TPI and Slope..."},
      {"Quarnel.cmdLandform10", "Dova_Zezar_Landform10", "&Landform, 10-Category...",
       "Create 10-Category Landform Raster based on Nested TPI and Slope..."},
  };
  std::vector<host::BitmapHandle> bitmaps;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progID);
    auto command = host::Query<host::ICommand>(registry_->Create(c.progID));
    command->OnCreate(application_);
    EXPECT_EQ(command->Name(), c.name);
    EXPECT_EQ(command->Caption(), c.caption);
    EXPECT_EQ(command->Message(), c.message);
    EXPECT_EQ(command->Category(), "Brimwold Tools");
    EXPECT_EQ(command->Tooltip(), "");
    EXPECT_EQ(command->HelpFile(), "");
    EXPECT_EQ(command->HelpContextID(), 0);
    EXPECT_TRUE(command->Enabled());
    EXPECT_FALSE(command->Checked());
    EXPECT_NE(command->Bitmap(), 0);
    bitmaps.push_back(command->Bitmap());
  }
  EXPECT_NE(bitmaps[0], bitmaps[1]);
  EXPECT_NE(bitmaps[1], bitmaps[2]);
  EXPECT_TRUE(ErrorReports().empty());
}

// Closing the dialog runs nothing: one refresh and one end-of-command call,
// no report, no document update. A confirmed dialog runs the classification
// once with its request, shows one report and clears the request.
TEST_F(SlopeCommands, ACancelledAndAConfirmedRun) {
  for (const char* progID : {"Quarnel.cmdSlope4", "Quarnel.cmdSlope6"}) {
    SCOPED_TRACE(progID);
    const std::string form = std::string("frmSlope") + progID[std::string(progID).size() - 1];
    auto command = host::Query<host::ICommand>(registry_->Create(progID));
    command->OnCreate(application_);
    auto& log = application_->Log();
    log.Clear();
    driver_->OnModal(form, [](forms::Form& f, forms::Actions& a) { a.Close(f); });
    command->OnClick();
    EXPECT_EQ(log.Count("EndCommand"), 1u) << log.Text();
    EXPECT_EQ(log.Count("UpdateDocument"), 0u) << log.Text();
    EXPECT_FALSE(extension_->ShouldContinue());

    log.Clear();
    std::string report;
    driver_->OnModal(form, [&](forms::Form& f, forms::Actions& a) {
      a.SetText(forms::Actions::Find(f, "txtNbr1"), "1");
      a.SetText(forms::Actions::Find(f, "txtThreshB"), "1");
      if (form == "frmSlope6") {
        a.SetText(forms::Actions::Find(f, "txtThreshC"), "2");
        a.SetText(forms::Actions::Find(f, "txtThreshD"), "3");
      }
      a.SetText(forms::Actions::Find(f, "txtOutput"), dir_ / (form + ".tif"));
      a.Pick(forms::Actions::Find(f, "cbxFormat"), "TIFF File");
      a.Press(forms::Actions::Find(f, "cmdOK"));
    });
    driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
      report = static_cast<forms::RichTextBox&>(forms::Actions::Find(f, "txtReport")).Text();
      a.Close(f);
    });
    command->OnClick();
    EXPECT_NE(report.find("-Category Topographic Position Function Complete:"), std::string::npos) << report;
    EXPECT_EQ(log.Count("EndCommand"), 2u) << log.Text();
    EXPECT_EQ(log.Count("UpdateDocument"), 1u) << log.Text();
    EXPECT_FALSE(extension_->frmSlope4Return());
    EXPECT_FALSE(extension_->frmSlope6Return());
    EXPECT_TRUE(std::filesystem::exists(dir_ / (form + ".tif")));
  }
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty());
}

// A stored TPI type the list lacks stops the opening half-way, before the
// dialog clears its answer: an earlier confirmed answer left in the
// extension must still not run when the dialog is then closed.
TEST_F(SlopeCommands, AnOpeningThatFailsHalfWayRunsNoEarlierAnswer) {
  extension_->SetTPIType(7);
  for (const char* form : {"frmSlope4", "frmSlope6"}) {
    SCOPED_TRACE(form);
    const bool four = std::string(form) == "frmSlope4";
    auto command = host::Query<host::ICommand>(registry_->Create(four ? "Quarnel.cmdSlope4" : "Quarnel.cmdSlope6"));
    command->OnCreate(application_);
    extension_->SetShouldContinue(true);
    extension_->SetfrmSlope4Return(std::make_shared<Slope4Request>());
    extension_->SetfrmSlope6Return(std::make_shared<Slope6Request>());
    const size_t reports = ErrorReports().size();
    auto& log = application_->Log();
    log.Clear();
    driver_->OnModal(form, [](forms::Form& f, forms::Actions& a) { a.Close(f); });
    command->OnClick();
    EXPECT_EQ(ErrorReports().size(), reports + 1) << "the opening reports its failure";
    EXPECT_EQ(driver_->PendingCount(), 0u) << "no report viewer";
    EXPECT_EQ(log.Count("UpdateDocument"), 0u) << log.Text();
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_EQ(extension_->frmSlope4Return() == nullptr, four) << "each command clears its own answer only";
    EXPECT_EQ(extension_->frmSlope6Return() == nullptr, !four);
  }
}

TEST_F(SlopeCommands, TheLandformPlaceholderChangesNothing) {
  auto command = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdLandform10"));
  command->OnCreate(application_);
  extension_->SetShouldContinue(true);
  auto& log = application_->Log();
  log.Clear();
  for (int click = 0; click < 2; ++click) {
    driver_->ExpectMessageBox(forms::vbOK, "Placeholder for 10-Category Landform Tool...");
    command->OnClick();
    ASSERT_FALSE(driver_->MessageBoxes().empty());
    EXPECT_EQ(driver_->MessageBoxes().back().title, "Quarnel");
    EXPECT_EQ(driver_->MessageBoxes().back().buttons, forms::vbOKOnly);
  }
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_EQ(log.Count("EndCommand"), 0u) << log.Text();
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

}  // namespace
}  // namespace quarnel
