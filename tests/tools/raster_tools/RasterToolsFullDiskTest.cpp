// The raster tools writing on a disk that fills up, through quarnel-host:
// density, Shannon, invert and the chi-square transform in each of their
// formats, the Mahalanobis raster and the export's tables (with its
// Combined raster). Every run with less room than the outputs need fails
// with the write error and leaves nothing half-written under an output's
// name: the output folder holds nothing, or (the export) only the tables it
// finished, which the failure names. Invert and the others once left a 0-
// or 300-byte file under the output's name when its creation failed, and
// an Imagine file the write broke off, which no longer opened as a raster.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/RealDataRuns.h"

namespace raster_tools_full_disk {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::operator+;
using nlohmann::json;

class RasterToolsFullDisk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new fixtures::TempDir;
    // A float DEM and a category raster with a table of values and names.
    const auto made = fixtures::RunCommand(
        "/usr/bin/python3 -c \"from osgeo import gdal, osr\nimport numpy as np\ngdal.UseExceptions()\n"
        "s = osr.SpatialReference(); s.ImportFromEPSG(32612)\n"
        "def make(name, kind, a, nd):\n"
        "    d = gdal.GetDriverByName('GTiff').Create('" +
        data_->path() +
        "/' + name, a.shape[1], a.shape[0], 1, kind)\n"
        "    d.SetGeoTransform([500000, 30, 0, 4003000, 0, -30]); d.SetProjection(s.ExportToWkt())\n"
        "    b = d.GetRasterBand(1); b.WriteArray(a); b.SetNoDataValue(nd); return d, b\n"
        "g = np.random.default_rng(1)\n"
        "d, b = make('dem.tif', gdal.GDT_Float32, (g.random((30, 40)) * 100 + 1).astype('f4'), -9999); d = None\n"
        "d, b = make('cat.tif', gdal.GDT_Int32, g.integers(1, 5, (30, 40)), -1)\n"
        "t = gdal.RasterAttributeTable(); t.CreateColumn('Value', gdal.GFT_Integer, gdal.GFU_MinMax)\n"
        "t.CreateColumn('Name', gdal.GFT_String, gdal.GFU_Name); t.SetRowCount(4)\n"
        "for i in range(4): t.SetValueAsInt(i, 0, i + 1); t.SetValueAsString(i, 1, 'c%d' % (i + 1))\n"
        "b.SetDefaultRAT(t); d = None\n\" 2>&1");
    made_ = made.status == 0 ? "" : made.output;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(made_, "");
    NewDocument();
    os::CreateFolder(Out());
  }

  // A run adds its output layer (the export its tables) to the document:
  // every run starts from a new one, with the same lists.
  void NewDocument() const {
    const auto made = fixtures::RunHost("new '" + Map() + "' --force --raster '" + *data_ / "dem.tif" + "' --raster '" +
                                        *data_ / "cat.tif" + "'");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }

  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  static int64_t BytesIn(const std::string& folder) {
    int64_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.is_regular_file()) bytes += static_cast<int64_t>(e.file_size());
    return bytes;
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names = os::ListEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
  }
  void EmptyOut() const {
    for (const auto& e : os::ListEntries(Out())) std::filesystem::remove_all(Out() + "/" + e);
  }

  // Runs `command` with `actions` once with room to spare, for the size of
  // what it writes, then with 0 and ever more bytes of room (about 16
  // runs, an odd step so that a write's every stage is met somewhere) until
  // a run succeeds; `failed` checks each failed run.
  void Sweep(const std::string& command, const json& actions,
             const std::function<void(const HostRun&, int64_t)>& failed) {
    EmptyOut();
    const auto full = fixtures::RunScripted(Map(), command, actions);
    ASSERT_EQ(full.exitCode, 0) << full.out;
    const int64_t size = BytesIn(Out());
    ASSERT_GT(size, 0);
    EmptyOut();
    NewDocument();
    const std::string args = "run '" + Map() + "' --command " + command + " --script '" + dir_ / "script.json" + "'";
    const int64_t step = size / 16 + 97;
    int failures = 0;
    const HostRun last = fixtures::SweepRoom(args, Out(), step, 40, [&](const HostRun& run, int64_t room) {
      SCOPED_TRACE("room " + std::to_string(room) + " of " + std::to_string(size));
      ++failures;
      EXPECT_NE(run.out.find("20004"), std::string::npos) << run.out;
      failed(run, room);
      EmptyOut();
      NewDocument();
    });
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_GT(failures, 3);
    EmptyOut();
    NewDocument();
  }

  // The actions of a tool's dialog, then its format, output and OK.
  static json Tool(const std::string& form, json actions, const std::string& format, const std::string& output) {
    for (const json& a : {Act(form, "pick", "cbxFormat") + json{{"text", format}},
                          Act(form, "set", "txtOutput") + json{{"value", output}}, Act(form, "press", "cmdOK"),
                          Act("frmReportDialog", "press", "cmdOK")})
      actions.push_back(a);
    return actions;
  }

  static fixtures::TempDir* data_;
  static std::string made_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* RasterToolsFullDisk::data_ = nullptr;
std::string RasterToolsFullDisk::made_;

TEST_F(RasterToolsFullDisk, AFailedRunOfAnyRasterToolLeavesNothingInTheOutputFolder) {
  struct ToolCase {
    const char* command;
    const char* form;
    json actions;
  };
  const ToolCase tools[] = {
      {"Quarnel.cmdInvert", "frmInvertRaster",
       json::array({Act("frmInvertRaster", "pick", "cbxLayers") + json{{"text", "dem"}}})},
      {"Quarnel.cmdShannon", "frmLayerID",
       json::array({Act("frmLayerID", "pick", "lbxLayers") + json{{"text", "cat"}},
                    Act("frmLayerID", "set", "txtCells") + json{{"value", "3"}}})},
      {"Quarnel.cmdDensity", "frmDensityRaster",
       json::array({Act("frmDensityRaster", "pick", "lbxLayers") + json{{"text", "1]  cat"}},
                    Act("frmDensityRaster", "pick", "lbxFields") + json{{"text", "Name"}},
                    Act("frmDensityRaster", "pick", "cbxValue") + json{{"text", "c2"}},
                    Act("frmDensityRaster", "set", "txtCells") + json{{"value", "3"}}})},
      {"Quarnel.cmdRasteX2Transform", "frmChiSquareRaster",
       json::array({Act("frmChiSquareRaster", "pick", "cbxLayers") + json{{"text", "dem"}},
                    Act("frmChiSquareRaster", "set", "txtDF") + json{{"value", "3"}}})},
  };
  const std::pair<const char*, const char*> formats[] = {
      {"TIFF File", "o.tif"}, {"Imagine Image", "o.img"}, {"ESRI GRID", "o"}};
  for (const auto& tool : tools)
    for (const auto& [format, name] : formats) {
      SCOPED_TRACE(std::string(tool.command) + " " + format);
      Sweep(tool.command, Tool(tool.form, tool.actions, format, Out() + "/" + name),
            [&](const HostRun& run, int64_t) { EXPECT_EQ(Entries(Out()), std::vector<std::string>{}) << run.out; });
    }
}

TEST_F(RasterToolsFullDisk, AFailedMahalanobisRasterLeavesNothingInTheOutputFolder) {
  const std::string s = "frmCovSource", v = "frmGridLayers";
  const json actions = json::array(
      {Act(s, "option", "optRaster"), Act(s, "pick", "lbxLayers") + json{{"index", 0}},
       Act(s, "pick", "lbxFields") + json{{"text", "Name"}}, Act(s, "pick", "cbxValue") + json{{"text", "c2"}},
       Act(s, "press", "cmdOK"), Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}},
       Act(v, "press", "cmdAdd"), Act(v, "set", "txtOutput") + json{{"value", Out() + "/mah"}},
       Act(v, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
  Sweep("Quarnel.cmdMahalanobis", actions,
        [&](const HostRun& run, int64_t) { EXPECT_EQ(Entries(Out()), std::vector<std::string>{}) << run.out; });
}

// The export finishes its tables one by one: a failure keeps those it
// finished, whole, names them, and leaves no other file.
TEST_F(RasterToolsFullDisk, AFailedExportLeavesOnlyTheTablesItFinishedAndNamesThem) {
  for (const auto& [format, extension] :
       {std::pair<std::string, std::string>{"Comma-Delimited (*.csv)", ".csv"}, {"dBASE (*.dbf)", ".dbf"}}) {
    SCOPED_TRACE(format);
    const std::string f = "frmRasterExportLayerID";
    const json actions = json::array({Act(f, "pick", "cbxTemplate") + json{{"text", "cat"}},
                                      Act(f, "check", "lbxLayers") + json{{"index", 0}, {"value", true}},
                                      Act(f, "check", "chkAddCombined") + json{{"value", true}},
                                      Act(f, "pick", "cbxFormat") + json{{"text", format}},
                                      Act(f, "set", "txtOutput") + json{{"value", Out() + "/"}},
                                      Act(f, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")});
    const auto whole = fixtures::RunScripted(Map(), "Quarnel.cmdExportForR", actions);
    ASSERT_EQ(whole.exitCode, 0) << whole.out;
    std::vector<std::string> wholeTables;
    for (int c = 1; c <= 4; ++c)
      wholeTables.push_back(os::ReadFile(Out() + "/FuzzyData_Class" + std::to_string(c) + extension));
    EmptyOut();
    NewDocument();
    int keptTables = 0;  // failed runs that had finished a table
    Sweep("Quarnel.cmdExportForR", actions, [&](const HostRun& run, int64_t) {
      const std::vector<std::string> left = Entries(Out());
      keptTables += left.empty() ? 0 : 1;
      for (const auto& e : left) {
        const bool table =
            e.rfind("FuzzyData_Class", 0) == 0 && e.size() == 16 + extension.size() && e.ends_with(extension);
        // A dBASE table's code page stays only beside its table.
        const bool codePage = extension == ".dbf" && e.ends_with(".cpg") &&
                              std::find(left.begin(), left.end(), e.substr(0, e.size() - 4) + ".dbf") != left.end();
        EXPECT_TRUE(table || codePage) << e << "\n" << run.out;
        if (!table) continue;
        const int c = e[15] - '0';
        EXPECT_EQ(os::ReadFile(Out() + "/" + e), wholeTables[c - 1]) << e;
        EXPECT_NE(run.out.find("The table " + Out() + "/" + e + " was written in full before the failure."),
                  std::string::npos)
            << run.out;
      }
    });
    EXPECT_GT(keptTables, 0) << "no run failed after its first table";
  }
}

}  // namespace raster_tools_full_disk
