// "Land Facet Clusters from 'R'..." as a user meets it: quarnel-host runs the
// four-step wizard from a script on the export fixture's map and on result
// files R wrote from a c-means clustering of the fixture's exported table.
// Each box of step 2 must show the rich text that r_round_trip.R builds from
// the file's own lines and R's reading of its numbers; every step must come
// back as it was left; the remembered settings must be saved in the document.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace quarnel {
namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;
using nlohmann::json;

const char* const kFiles[] = {"Centroids", "BinWidths", "Params", "EvalPoints"};
const char* const kLoadButtons[] = {"cmdCentroids", "cmdBinWidth", "cmdParams", "cmdEvalPoints"};
const char* const kBoxes[] = {"rtbCentroids", "rtbBinWidth", "rtbParams", "rtbEvalPoints"};

std::string Step(int k) { return "frmRImport_" + std::to_string(k); }

json Assert(int step, const std::string& control, const std::string& property, const json& value) {
  return Act(Step(step), "assert", control) + json{{"property", property}, {"equals", value}};
}

class ImportWizardRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fixtures::HaveProgram("Rscript")) return;
    inputs_ = new fixtures::TempDir;
    const std::string source = QUARNEL_SOURCE_DIR;
    auto made = fixtures::RunCommand("/usr/bin/python3 " + source + "/tests/tools/export_r/export_fixture.py " +
                                     inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // The fixture's class-2 table is byte for byte what the export writes.
    os::CreateFolder(R(""));
    made = fixtures::RunCommand("Rscript --vanilla " + source + "/tests/tools/dova_zezars/r_round_trip.R " +
                                In("expected/FuzzyData_Class2.csv") + " " + R("") + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    if (!inputs_) GTEST_SKIP() << "Rscript is not installed";
    NewMap();
  }
  // A fresh document, over the one a run left.
  void NewMap() {
    std::string args = "new " + Map() + " --force";
    for (const char* r : {"classes.tif", "elev.tif", "slope.tif", "landsat.tif"}) args += " --raster " + In(r);
    args += " --features " + In("soils.shp");
    ASSERT_EQ(RunHost(args).exitCode, 0);
  }

  HostRun Run(const json& actions) {
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return RunHost("run " + Map() + " --command Quarnel.cmdImportFromR --script " + dir_ / "script.json");
  }

  // What a user does in each step to get past it the first time.
  static void Fill(int step, json& a) {
    switch (step) {
      case 1:
        a.push_back(Act(Step(1), "pick", "lbxLayers") + json{{"text", "1]  classes"}});
        a.push_back(Act(Step(1), "pick", "lbxFields") + json{{"text", "Name"}});
        a.push_back(Act(Step(1), "pick", "cbxValue") + json{{"text", "Slopes"}});
        break;
      case 2:
        for (int i = 0; i < 4; ++i) {
          a.push_back(Act(Step(2), "press", kLoadButtons[i]));
          a.push_back(json{{"do", "file"}, {"path", R(kFiles[i] + std::string(".csv"))}});
        }
        break;
      case 3:
        // The export's name for band 2 is no short name of the map's.
        a.push_back(Act(Step(3), "pick", "cbxLayers3") + json{{"text", "landsat [Band 2]......RASTER BAND"}});
        a.push_back(Act(Step(3), "pick", "cbxFields4") + json{{"text", "clay"}});
        break;
      case 4:
        a.push_back(Act(Step(4), "press", "cmdLoad"));
        a.push_back(json{{"do", "file"}, {"path", R("phi.txt")}});
        a.push_back(Act(Step(4), "set", "txt2") + json{{"value", "0.45"}});
        break;
    }
  }
  static json Forward(int toStep) {
    json a = json::array();
    for (int k = 1; k < toStep; ++k) {
      Fill(k, a);
      a.push_back(Act(Step(k), "press", "cmdOK"));
    }
    return a;
  }
  static json BoxesShowRsText() {
    json a = json::array();
    for (int i = 0; i < 4; ++i)
      a.push_back(Assert(2, kBoxes[i], "TextRTF", os::ReadFile(R(kFiles[i] + std::string(".rtf")))));
    return a;
  }

  static std::string In(const std::string& name) { return *inputs_ / name; }
  static std::string R(const std::string& name) { return *inputs_ / ("r/" + name); }
  std::string Map() const { return dir_ / "map.json"; }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* ImportWizardRun::inputs_ = nullptr;

void Append(json& a, const json& more) {
  for (const auto& x : more) a.push_back(x);
}

TEST_F(ImportWizardRun, BackFromEveryStepComesBackAsLeftAndOkSavesTheSettingsInTheDocument) {
  json a = json::array();
  Fill(1, a);
  a.push_back(Act(Step(1), "press", "cmdOK"));
  Fill(2, a);
  Append(a, BoxesShowRsText());
  a.push_back(Act(Step(2), "press", "cmdBack"));
  for (const auto& [control, property, value] :
       std::vector<std::tuple<const char*, const char*, json>>{{"lbxLayers", "Text", "1]  classes"},
                                                               {"lbxFields", "Text", "Name"},
                                                               {"cbxValue", "Text", "Slopes"},
                                                               {"cmdOK", "Enabled", true}})
    a.push_back(Assert(1, control, property, value));
  a.push_back(Act(Step(1), "press", "cmdOK"));
  Append(a, BoxesShowRsText());
  a.push_back(Assert(2, "cmdOK", "Enabled", true));
  a.push_back(Act(Step(2), "press", "cmdOK"));
  // Labels from the four files' names; a layer preselected where a short
  // name holds the label, the polygon layer with its field list.
  for (const auto& [control, property, value] : std::vector<std::tuple<const char*, const char*, json>>{
           {"lblVarTrueName1", "Caption", "elev"},
           {"cbxLayers1", "Text", "elev......RASTER"},
           {"cbxLayers2", "Text", "slope......RASTER"},
           {"cbxLayers3", "Text", "Select Layer from List Below..."},
           {"cbxLayers4", "Text", "soils......POLYGON LAYER"},
           {"cbxFields4", "Visible", true},
           {"lblVar5", "Visible", false},
           {"cmdOK", "Enabled", false}})
    a.push_back(Assert(3, control, property, value));
  Fill(3, a);
  a.push_back(Act(Step(3), "press", "cmdBack"));
  a.push_back(Act(Step(2), "press", "cmdOK"));
  a.push_back(Assert(3, "cbxLayers3", "Text", "landsat [Band 2]......RASTER BAND"));
  a.push_back(Assert(3, "cbxFields4", "Text", "clay"));
  a.push_back(Act(Step(3), "press", "cmdOK"));
  Fill(4, a);
  a.push_back(Assert(4, "txt1", "Text", "1.7"));
  a.push_back(Act(Step(4), "press", "cmdBack"));
  a.push_back(Act(Step(3), "press", "cmdOK"));
  a.push_back(Assert(4, "txt1", "Text", "1.7"));
  a.push_back(Assert(4, "txt2", "Text", "0.45"));
  a.push_back(Act(Step(4), "press", "cmdOK"));
  a.push_back(Act("frmReportDialog", "press", "cmdOK"));
  const HostRun run = Run(a);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // The stats folder (as the readers store it, with its separator) and the
  // two fuzziness values are in the document's extension stream.
  const json document = json::parse(os::ReadFile(Map()));
  const json& stream = document["extensions"]["Quarnel.clsExtension"];
  const auto holds = [&](const json& value) {
    for (const auto& v : stream)
      if (v["v"] == value) return true;
    return false;
  };
  EXPECT_TRUE(holds(R(""))) << stream.dump();
  EXPECT_TRUE(holds(1.7)) << stream.dump();
  EXPECT_TRUE(holds(0.45)) << stream.dump();
}

// The call stacks of the error reports in quarnel-host's output, each a
// list of its location lines (top first).
std::vector<std::vector<std::string>> ReportedStacks(const std::string& out) {
  const std::string head = "Record Call Stack Sequence - Bottom line is error line.\r\n\r\n";
  std::vector<std::vector<std::string>> stacks;
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at)) {
    at += head.size();
    std::vector<std::string> stack;
    for (size_t end; at < out.size() && out[at] == '\t' && (end = out.find("\r\n", at)) != std::string::npos;
         at = end + 2)
      stack.push_back(out.substr(at + 1, end - at - 1));
    stacks.push_back(stack);
  }
  return stacks;
}

// Step 4's Load waited for ever on a pipe, and read /dev/zero until memory
// ran out (4.5 GB in 10 s): a pipe or a device is refused unread, and a
// file's first line is read no further than any parameter could need. Such a
// file, and one without a first line, ends the click in an error report that
// names the file, with a call stack of module names and lines: no path of the
// machine that built the program.
// A layer named as the variable is preselected before one listed earlier
// whose name only holds it: "slope" once started on "Slope_6", and Next
// then classified the facets on the wrong layer without a word.
TEST_F(ImportWizardRun, Step3PrefersTheLayerNamedAsTheVariableToOneHoldingItsName) {
  os::CopyFile(In("slope.tif"), dir_ / "Slope_6.tif", false);
  std::string args = "new " + Map() + " --raster " + dir_ / "Slope_6.tif";
  for (const char* r : {"classes.tif", "elev.tif", "slope.tif", "landsat.tif"}) args += " --raster " + In(r);
  args += " --features " + In("soils.shp");
  os::DeleteFile(Map());
  ASSERT_EQ(RunHost(args).exitCode, 0);
  json a = Forward(3);
  a.push_back(Assert(3, "cbxLayers2", "Text", "slope......RASTER"));
  a.push_back(Assert(3, "cbxLayers1", "Text", "elev......RASTER"));
  a.push_back(Act(Step(3), "press", "cmdCancel"));
  const HostRun run = Run(a);
  EXPECT_EQ(run.exitCode, 0) << run.out;
}

TEST_F(ImportWizardRun, Step4LoadReportsAPipeADeviceAFirstLineWithoutEndAndAnEmptyFile) {
  const std::string pipe = dir_ / "phi.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(dir_ / "long.txt") << "1." << std::string(1 << 20, '5');
  std::ofstream(dir_ / "empty.txt").flush();
  const std::vector<std::pair<std::string, std::string>> refused = {
      {pipe, "it is a pipe (FIFO)"},
      {"/dev/zero", "it is a device"},
      {dir_ / "long.txt", "its first line is longer than 65536 bytes"},
      {dir_ / "empty.txt", "has no first line"}};
  json a = Forward(4);
  for (const auto& [path, reason] : refused) {
    a.push_back(Act(Step(4), "press", "cmdLoad"));
    a.push_back(json{{"do", "file"}, {"path", path}});
    a.push_back(Assert(4, "txt1", "Text", "1.5"));
  }
  // A good file after them loads as ever.
  a.push_back(Act(Step(4), "press", "cmdLoad"));
  a.push_back(json{{"do", "file"}, {"path", R("phi.txt")}});
  a.push_back(Assert(4, "txt1", "Text", "1.7"));
  a.push_back(Act(Step(4), "press", "cmdCancel"));
  const HostRun run = Run(a);
  EXPECT_EQ(run.exitCode, 1) << run.out;  // an error report was raised
  const auto stacks = ReportedStacks(run.out);
  ASSERT_EQ(stacks.size(), refused.size()) << run.out;
  const std::regex location(R"(cmdLoad_Click frmRImport_4 Line : [1-9][0-9]*)");
  for (const auto& stack : stacks) {
    ASSERT_EQ(stack.size(), 1u) << run.out;
    EXPECT_TRUE(std::regex_match(stack[0], location)) << stack[0];
  }
  size_t from = 0;
  for (const auto& [path, reason] : refused) {
    from = run.out.find(reason, from);
    EXPECT_NE(from, std::string::npos) << reason << "\n" << run.out;
  }
}

// Closing a step by its frame (Alt+F4, the close box) keeps what its Cancel
// keeps: the same remembered settings reach the document either way.
TEST_F(ImportWizardRun, CancelOrTheCloseBoxAtAnyStepEndsTheRunAndKeepsTheSameSettings) {
  for (int step = 1; step <= 4; ++step) {
    json kept[2];
    int k = 0;
    for (const char* end : {"cancel", "close"}) {
      SCOPED_TRACE(std::to_string(step) + " " + end);
      json a = Forward(step);
      // Something to lose: the step is filled before it is left.
      Fill(step, a);
      a.push_back(std::string(end) == "close" ? json{{"form", Step(step)}, {"do", "close"}}
                                              : Act(Step(step), "press", "cmdCancel"));
      // Any further dialog would stop the run with exit status 2.
      const HostRun run = Run(a);
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
      kept[k++] = json::parse(os::ReadFile(Map()))["extensions"]["Quarnel.clsExtension"];
      NewMap();
    }
    SCOPED_TRACE(std::to_string(step));
    EXPECT_EQ(kept[0], kept[1]);
    // Step 2's files were loaded from the R folder: both remember it.
    if (step >= 2) {
      EXPECT_NE(kept[1].dump().find(json(R("")).dump()), std::string::npos) << kept[1].dump();
    }
  }
}

}  // namespace
}  // namespace quarnel
