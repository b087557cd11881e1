// What the raster tools' dialogs show when a script leaves a control alone:
// runs of quarnel-host on one map document, each a new process, then each
// dialog's controls as `quarnel-host controls` lists them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;
using nlohmann::json;

class RememberedSettingsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixtures::WriteRealStyleData(data_.path()), "");
    std::filesystem::create_directory(dir_ / "out");
    const HostRun made =
        RunHost("new " + Map() + " --raster " + data_ / "dem.tif" + " --raster " + data_ / "landcover.tif");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  std::string Map() const { return dir_ / "map.json"; }
  std::string Out(const std::string& name) const { return dir_ / ("out/" + name); }

  void Run(const std::string& command, const json& actions) {
    const HostRun run = fixtures::RunScripted(Map(), command, actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
  }

  // The line `controls` prints for each control of the command's first dialog.
  std::map<std::string, std::string> Controls(const std::string& command) const {
    const HostRun run = RunHost("controls " + Map() + " --command " + command);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::map<std::string, std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string name;
      if (words >> name) lines[name] = line;
    }
    return lines;
  }

  fixtures::TempDir data_, dir_;
};

// Shows `shown` (a quoted value, "checked", a reason) in the control's line.
#define EXPECT_SHOWS(controls, name, shown) \
  EXPECT_NE(controls[name].find(shown), std::string::npos) << name << ": " << controls[name]

TEST_F(RememberedSettingsRun, TheRasterToolsShareTheirNeighbourhoodNoDataOptionFormatAndFolder) {
  // A wedge from 0 to a pasted -90 degrees, into an Imagine Image in out/.
  const std::string t = "frmBasicTPI";
  Run("Quarnel.cmdTPI",
      {Act(t, "pick", "cbxLayers") + json{{"text", "dem"}}, Act(t, "pick", "cbxNbrHoodType") + json{{"text", "Wedge"}},
       Act(t, "set", "txtNbr1") + json{{"value", "0"}}, Act(t, "set", "txtNbr2") + json{{"value", "-90"}},
       Act(t, "set", "txtNbr3") + json{{"value", "3"}}, Act(t, "check", "chkNull") + json{{"value", false}},
       Act(t, "pick", "cbxFormat") + json{{"text", "Imagine Image"}},
       Act(t, "set", "txtOutput") + json{{"value", Out("wedge.img")}}, Act(t, "press", "cmdOK"),
       Act("frmReportDialog", "press", "cmdOK")});
  // A density that checks its NoData option, in the same format and folder.
  const std::string d = "frmDensityRaster";
  Run("Quarnel.cmdDensity",
      {Act(d, "pick", "lbxLayers") + json{{"text", "landcover"}},
       Act(d, "pick", "lbxFields") + json{{"text", "Class_Name"}}, Act(d, "pick", "cbxValue") + json{{"text", "Grass"}},
       Act(d, "set", "txtCells") + json{{"value", "2"}}, Act(d, "check", "chkNull") + json{{"value", true}},
       Act(d, "pick", "cbxFormat") + json{{"text", "Imagine Image"}},
       Act(d, "set", "txtOutput") + json{{"value", Out("grass.img")}}, Act(d, "press", "cmdOK"),
       Act("frmReportDialog", "press", "cmdOK")});

  // The TPI and slope-position dialogs share one neighbourhood; a remembered
  // 0 or negative number opens as an empty box, which keeps OK disabled.
  for (const char* command : {"Quarnel.cmdTPI", "Quarnel.cmdSlope3", "Quarnel.cmdSlope6"}) {
    SCOPED_TRACE(command);
    auto c = Controls(command);
    EXPECT_SHOWS(c, "cbxNbrHoodType", "\"Wedge\"");
    EXPECT_SHOWS(c, "txtNbr1", "\"\"");
    EXPECT_SHOWS(c, "txtNbr2", "\"\"");
    EXPECT_SHOWS(c, "txtNbr3", "\"3\"");
    EXPECT_SHOWS(c, "chkNull", " checked");
    EXPECT_SHOWS(c, "cmdOK", "disabled: txtNbr1 is empty");
  }
  // Each slope-position dialog keeps its own thresholds: none given yet.
  auto slope3 = Controls("Quarnel.cmdSlope3");
  EXPECT_SHOWS(slope3, "txtThreshA", "\"0\"");
  // The density's own box always opens cleared; Shannon's shares the TPI's.
  auto density = Controls("Quarnel.cmdDensity");
  EXPECT_SHOWS(density, "chkNull", "unchecked");
  EXPECT_SHOWS(density, "txtCells", "\"2\"");
  auto shannon = Controls("Quarnel.cmdShannon");
  EXPECT_SHOWS(shannon, "chkNull", " checked");
  EXPECT_SHOWS(shannon, "txtCells", "\"3\"");
  // Every raster tool proposes the last format and folder, with its own name.
  const std::pair<const char*, const char*> outputs[] = {
      {"Quarnel.cmdTPI", "TPI.img"},         {"Quarnel.cmdSlope3", "Slope_3.img"},
      {"Quarnel.cmdDensity", "Density.img"}, {"Quarnel.cmdShannon", "Shannon.img"},
      {"Quarnel.cmdInvert", "Invert.img"},   {"Quarnel.cmdRasteX2Transform", "P_vals.img"}};
  for (const auto& [command, name] : outputs) {
    SCOPED_TRACE(command);
    auto c = Controls(command);
    EXPECT_SHOWS(c, "cbxFormat", "\"Imagine Image\"");
    EXPECT_SHOWS(c, "txtOutput", "\"" + Out(name) + "\"");
  }
  auto invert = Controls("Quarnel.cmdInvert");
  EXPECT_SHOWS(invert, "chkAdd", " checked");
  EXPECT_SHOWS(invert, "txtAdd", "\"0.1\"");
  auto chiSquare = Controls("Quarnel.cmdRasteX2Transform");
  EXPECT_SHOWS(chiSquare, "txtDF", "\"\"");

  // The land-facet wizard's first step proposes its grid in that folder and,
  // once passed, leaves ESRI GRID as every raster tool's format, even when
  // the wizard is cancelled at its next step.
  const std::string i = "frmRImport_1";
  auto import = Controls("Quarnel.cmdImportFromR");
  EXPECT_SHOWS(import, "txtOutput", "\"" + Out("Dova_Zezars") + "\"");
  Run("Quarnel.cmdImportFromR",
      {Act(i, "pick", "lbxLayers") + json{{"text", "landcover"}},
       Act(i, "pick", "lbxFields") + json{{"text", "Class_Name"}}, Act(i, "pick", "cbxValue") + json{{"text", "Grass"}},
       Act(i, "press", "cmdOK"), Act("frmRImport_2", "press", "cmdCancel")});
  auto afterImport = Controls("Quarnel.cmdTPI");
  EXPECT_SHOWS(afterImport, "cbxFormat", "\"ESRI GRID\"");
  EXPECT_SHOWS(afterImport, "txtOutput", "\"" + Out("TPI") + "\"");
}

}  // namespace
