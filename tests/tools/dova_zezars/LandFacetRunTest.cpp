// The land-facet classification as a user runs it: quarnel-host drives the
// import wizard from a script on the export fixture's map (a categorical
// raster with an attribute table, a raster on the template's grid, one on
// another grid, a band of a two-band raster and a polygon layer's field) and
// R's c-means results of the fixture's table, then the classification. The
// GRID and both forms of the cell table are checked cell by cell against a
// NumPy classification on inputs aligned by gdalwarp and gdal_rasterize.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/HostScripts.h"

namespace quarnel {
namespace {

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;
using nlohmann::json;

const char* const kMeter = "frmKelProgressMeterBasic";

std::string ImportStep(int k) { return "frmRImport_" + std::to_string(k); }

struct Table {
  const char* format;  // as the format list shows it; nullptr for no table
  std::string path;
};

class LandFacetRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fixtures::HaveProgram("Rscript")) return;
    inputs_ = new fixtures::TempDir;
    const std::string source = QUARNEL_SOURCE_DIR;
    auto made = fixtures::RunCommand("/usr/bin/python3 " + source + "/tests/tools/export_r/export_fixture.py " +
                                     inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    os::CreateFolder(R(""));
    made = fixtures::RunCommand("Rscript --vanilla " + source + "/tests/tools/dova_zezars/landfacet_r_files.R " +
                                In("expected/FuzzyData_Class2.csv") + " " + R("") + " 3 1.7 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    if (!inputs_) GTEST_SKIP() << "Rscript is not installed";
    std::string args = "new " + Map();
    for (const char* r : {"classes.tif", "elev.tif", "slope.tif", "landsat.tif"}) args += " --raster " + In(r);
    args += " --features " + In("soils.shp");
    ASSERT_EQ(RunHost(args).exitCode, 0);
  }

  // The whole wizard, the classification and `after` (the viewer's OK by
  // default).
  // With `phi` the fuzziness is typed instead of loaded; `rFolder` holds the
  // four R files.
  static json Wizard(const Table& table, const std::string& threshold, json after = json::array(),
                     const std::string& phi = "", const std::string& rFolder = R("")) {
    json a = json::array();
    a.push_back(Act(ImportStep(1), "pick", "lbxLayers") + json{{"text", "1]  classes"}});
    a.push_back(Act(ImportStep(1), "pick", "lbxFields") + json{{"text", "Name"}});
    a.push_back(Act(ImportStep(1), "pick", "cbxValue") + json{{"text", "Slopes"}});
    if (table.format) {
      a.push_back(Act(ImportStep(1), "check", "chkAddTable") + json{{"value", true}});
      a.push_back(Act(ImportStep(1), "pick", "cbxFormat2") + json{{"text", table.format}});
      a.push_back(Act(ImportStep(1), "set", "txtOutput2") + json{{"value", table.path}});
    }
    a.push_back(Act(ImportStep(1), "press", "cmdOK"));
    const char* buttons[] = {"cmdCentroids", "cmdBinWidth", "cmdParams", "cmdEvalPoints"};
    const char* files[] = {"Centroids", "BinWidths", "Params", "EvalPoints"};
    for (int i = 0; i < 4; ++i) {
      a.push_back(Act(ImportStep(2), "press", buttons[i]));
      a.push_back(json{{"do", "file"}, {"path", rFolder + "/" + files[i] + ".csv"}});
    }
    a.push_back(Act(ImportStep(2), "press", "cmdOK"));
    a.push_back(Act(ImportStep(3), "pick", "cbxLayers3") + json{{"text", "landsat [Band 2]......RASTER BAND"}});
    a.push_back(Act(ImportStep(3), "pick", "cbxFields4") + json{{"text", "clay"}});
    a.push_back(Act(ImportStep(3), "press", "cmdOK"));
    if (phi.empty()) {
      a.push_back(Act(ImportStep(4), "press", "cmdLoad"));
      a.push_back(json{{"do", "file"}, {"path", R("phi.txt")}});
    } else {
      a.push_back(Act(ImportStep(4), "set", "txt1") + json{{"value", phi}});
    }
    a.push_back(Act(ImportStep(4), "set", "txt2") + json{{"value", threshold}});
    a.push_back(Act(ImportStep(4), "press", "cmdOK"));
    if (after.empty()) after.push_back(Act("frmReportDialog", "press", "cmdOK"));
    for (const auto& x : after) a.push_back(x);
    return a;
  }

  // With `verbose` the output has the status-bar messages too.
  HostRun Run(const json& actions, bool verbose = false) {
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return RunHost("run " + Map() + " --command Quarnel.cmdImportFromR --script " + dir_ / "script.json" +
                   (verbose ? " --verbose" : ""));
  }

  // The NumPy check of the GRID (and the table) in the document's folder.
  std::string Reference(const std::string& threshold, const std::string& table = "") const {
    return fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                "/tests/tools/dova_zezars/landfacet_reference.py " + inputs_->path() + " " + R("") +
                                " 2 1.7 " + threshold + " " + Out("Dova_Zezars") + " " + table +
                                " -- elev.tif:1 slope.tif:1 landsat.tif:2 soils.shp:clay 2>&1")
        .output;
  }

  // What GDAL reads of the GRID's attribute table: "VALUE=label" per row.
  std::string Classes() const {
    return fixtures::RunCommand("/usr/bin/python3 -c \"from osgeo import gdal; d = gdal.Open('" + Out("Dova_Zezars") +
                                "'); r = d.GetRasterBand(1).GetDefaultRAT(); n = [r.GetNameOfCol(j).upper() for j in "
                                "range(r.GetColumnCount())]; v, z = n.index('VALUE'), n.index('DOVA_ZEZAR'); "
                                "print(' '.join('%s=%s' % (r.GetValueAsString(i, v), r.GetValueAsString(i, z)) "
                                "for i in range(r.GetRowCount())))\" 2>&1")
        .output;
  }

  json Document() const { return json::parse(os::ReadFile(Map())); }
  bool DocumentHasLayer(const std::string& name) const {
    const json document = Document();
    for (const auto& layer : document["maps"][0]["layers"])
      if (layer["name"] == name) return true;
    return false;
  }
  std::vector<std::string> OutputFolder() const {
    std::vector<std::string> names;
    for (const auto& e : os::ListEntries(dir_.path()))
      if (e != "map.json" && e != "script.json") names.push_back(e);
    return names;
  }

  static std::string In(const std::string& name) { return *inputs_ / name; }
  static std::string R(const std::string& name) { return *inputs_ / ("r/" + name); }
  std::string Out(const std::string& name) const { return dir_ / name; }
  std::string Map() const { return dir_ / "map.json"; }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* LandFacetRun::inputs_ = nullptr;

TEST_F(LandFacetRun, RasterAndBothTableFormsMatchNumPyAndTheRunEndsClean) {
  struct Case {
    Table table;
    const char* threshold;
  } cases[] = {
      {{"Comma-Delimited (*.csv)", "cells.csv"}, "0.45"},
      {{"dBASE (*.dbf)", "cells.dbf"}, "0.45"},
      {{nullptr, ""}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.format ? c.table.format : "no table");
    for (const auto& e : OutputFolder()) os::DeleteTree(Out(e));
    if (os::PathExists(Map())) os::DeleteFile(Map());  // each case starts from a new document
    ASSERT_EQ(RunHost("new " + Map() + " --raster " + In("classes.tif") + " --raster " + In("elev.tif") + " --raster " +
                      In("slope.tif") + " --raster " + In("landsat.tif") + " --features " + In("soils.shp"))
                  .exitCode,
              0);
    const std::string table = c.table.format ? Out(c.table.path) : "";
    const HostRun run = Run(Wizard({c.table.format, table}, c.threshold), true);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("-- Brimwold Analysis Complete --"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Updating Land Facet Table..."), std::string::npos) << run.out;
    const std::string verdict = Reference(c.threshold, table);
    EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
    // Every cluster the raster holds is labelled.
    const std::string classes = Classes();
    EXPECT_NE(classes.find("=Land Facet "), std::string::npos) << classes;
    for (size_t at = classes.find('='); at != std::string::npos; at = classes.find('=', at + 1))
      EXPECT_EQ(classes.substr(at - 1, 1), classes.substr(at + 12, 1)) << classes;
    EXPECT_TRUE(DocumentHasLayer("Dova_Zezars")) << Document().dump();
    // Nothing temporary stays: only the raster and the table.
    std::vector<std::string> expected{"Dova_Zezars"};
    if (c.table.format) expected.push_back(c.table.path);
    std::vector<std::string> left = OutputFolder();
    std::erase_if(left, [](const std::string& e) {
      return e == "info" || e.find(".aux.xml") != std::string::npos || e.find(".cpg") != std::string::npos;
    });
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
  }
}

TEST_F(LandFacetRun, StopInEitherPassReturnsTheCancelTextAndLeavesNoRaster) {
  struct Case {
    const char* what;
    json stop;
  } cases[] = {
      {"pass 1", json::array({Act(kMeter, "press", "cmdStop") + json{{"afterPumps", 1}}})},
      // Past pass 1's pumps, the clock moves on and the next row report sees Stop.
      {"pass 2", json::array({json{{"do", "wait"}, {"ms", 3000}, {"afterPumps", 26}},
                              Act(kMeter, "press", "cmdStop") + json{{"afterPumps", 1}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : OutputFolder()) os::DeleteTree(Out(e));
    const bool pass2 = std::string(c.what) == "pass 2";
    json after = c.stop;
    // Pass 2 had begun the table: the cancel text says it is partial.
    after.push_back(Act("frmReportDialog", "assert", "txtReport") +
                    json{{"property", "Text"},
                         {"equals", "Exited Function Prematurely...\r\n" +
                                        (pass2 ? "The cell statistics table " + Out("cells.csv") +
                                                     " is partial: it holds the cells classified before the Stop.\r\n"
                                               : std::string())}});
    after.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const HostRun run = Run(Wizard({"Comma-Delimited (*.csv)", Out("cells.csv")}, "0.45", after));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_FALSE(DocumentHasLayer("Dova_Zezars"));
    std::vector<std::string> left = OutputFolder();
    std::erase_if(left, [](const std::string& e) { return e == "info"; });
    // Pass 2 had begun the table: its rows so far are kept, under its name.
    EXPECT_EQ(left, pass2 ? std::vector<std::string>{"cells.csv"} : std::vector<std::string>{});
  }
}

// A copy of the R files with one file's line replaced, or cut after
// `line` lines when `text` is empty.
std::string AlteredRFiles(const fixtures::TempDir& dir, const std::string& name, const std::string& file, size_t line,
                          const std::string& text, const std::string& from) {
  const std::string folder = dir / name;
  os::CreateFolder(folder);
  for (const char* f : {"Centroids.csv", "BinWidths.csv", "Params.csv", "EvalPoints.csv"}) {
    std::string content = os::ReadFile(from + f);
    if (file == f) {
      std::vector<std::string> lines;
      for (size_t at = 0; at < content.size();) {
        const size_t end = content.find('\n', at);
        lines.push_back(content.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        at = end == std::string::npos ? content.size() : end + 1;
      }
      if (text.empty())
        lines.resize(line);
      else
        lines[line] = text + "\n";
      content.clear();
      for (const auto& l : lines) content += l;
    }
    std::ofstream(folder + "/" + f, std::ios::binary) << content;
  }
  return folder;
}

// The wizard itself turns away the other runs the classification refuses (a
// fuzziness of 1 or less, one cluster, a standard deviation of 0); a table
// that already exists, in either form, is found before the first pass, also
// as a link to a missing file.
TEST_F(LandFacetRun, AnExistingTableOfEitherFormIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* format;
    const char* name;
    bool link;
  } cases[] = {{"dBASE (*.dbf)", "taken.dbf", false},
               {"Comma-Delimited (*.csv)", "taken.csv", false},
               {"Comma-Delimited (*.csv)", "taken.csv", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.link ? " as a dangling link" : ""));
    for (const auto& e : OutputFolder()) os::DeleteTree(Out(e));
    if (c.link)
      ASSERT_EQ(::symlink(Out("missing.csv").c_str(), Out(c.name).c_str()), 0);
    else
      std::ofstream(Out(c.name)) << "";
    json after = json::array();
    after.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const HostRun run = Run(Wizard({c.format, Out(c.name)}, "0.45", after));
    // Exit status 1: an error report was shown.
    ASSERT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("Land Facet Function Failed..."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string(c.name) + " already exists"), std::string::npos) << run.out;
    EXPECT_EQ(OutputFolder(), c.link ? std::vector<std::string>{} : std::vector<std::string>{c.name});
    EXPECT_FALSE(os::PathExists(Out("missing.csv")));
    EXPECT_FALSE(DocumentHasLayer("Dova_Zezars"));
    ::unlink(Out(c.name).c_str());
  }
}

TEST_F(LandFacetRun, AFailureWritesTheErrorLogBesideTheDocumentAndRemovesWhatTheRunWrote) {
  // A standard deviation this small puts every cell beyond the range of
  // doubles: the first classified cell fails the pass.
  fixtures::TempDir altered;
  const std::string tiny = AlteredRFiles(altered, "tiny", "Params.csv", 2, "\"sd\",1e-300,1,1,1", R(""));
  for (const char* log : {"Error_Log.txt", "Error_Log_2.txt"}) {
    SCOPED_TRACE(log);
    json after = json::array();
    after.push_back(json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "Error Log saved to " + Out(log)}});
    after.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const HostRun run = Run(Wizard({"Comma-Delimited (*.csv)", Out("cells.csv")}, "0.45", after, "", tiny));
    ASSERT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("Land Facet Function Failed..."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("CalcLandFacetRaster LandFacetFunctions"), std::string::npos) << run.out;
    ASSERT_TRUE(os::PathExists(Out(log)));
    const std::string text = os::ReadFile(Out(log));
    size_t entries = 0;
    // strBaseString begins the file; every other entry starts a line with
    // two blanks and its name (the meter's details indent by ten).
    for (size_t at = 0; (at = text.find("\r\n  ", at)) != std::string::npos; at += 4)
      entries += std::isalpha(static_cast<unsigned char>(text[at + 4])) ? 1 : 0;
    EXPECT_EQ(text.rfind("  strBaseString = {\\rtf1", 0), 0u) << text.substr(0, 200);
    EXPECT_EQ(entries + 1, 230u);
    for (const char* entry :
         {"\r\n  lngIndex = 3\r\n", "\r\n  ubound(dblHalfBinWidths) = 3\r\n", "\r\n  lngClusterCount = 2\r\n",
          "\r\n  dblPhi = 1.7\r\n", "\r\n  lngNumBands = 4\r\n", "\r\n  strInputName = \r\n", "\r\n  dblNoData = 0\r\n",
          "\r\n  lngFocalRow = 0\r\n", "\r\n  pThisExt.frmImportStep1Return is Nothing = True\r\n",
          "\r\n  frmProgress is Nothing = False\r\n", "\r\n  pColor is Nothing = True\r\n\r\n"})
      EXPECT_NE(text.find(entry), std::string::npos) << entry;
    EXPECT_LT(text.find("  lngVariableCount = "), text.find("  pTempConversionRasterDataset is Nothing"));
    // No half table, no raster, temporary or final, no partial file.
    std::vector<std::string> left = OutputFolder();
    std::erase_if(left, [](const std::string& e) { return e == "info" || e.rfind("Error_Log", 0) == 0; });
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

// On a disk that fills up (the output folder, the document's beside it has
// room): whatever the room, a run either classifies or fails with the write
// error and leaves nothing half-written under an output's name, neither the
// land-facet grid nor the cell table nor a temporary grid.
TEST_F(LandFacetRun, AFullDiskFailsTheRunAndLeavesNoOutputBehind) {
  const std::string out = Out("out");
  os::CreateFolder(out);
  const auto inOut = [&] {
    std::vector<std::string> names;
    for (const auto& e : os::ListEntries(out))
      if (e != "info") names.push_back(e);  // the folder's shared grid catalogue
    return names;
  };
  const auto empty = [&] {
    for (const auto& e : os::ListEntries(out)) std::filesystem::remove_all(out + "/" + e);
  };
  for (const Table& table :
       {Table{"Comma-Delimited (*.csv)", out + "/cells.csv"}, Table{"dBASE (*.dbf)", out + "/cells.dbf"}}) {
    SCOPED_TRACE(table.format);
    json after = json::array();
    after.push_back(json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "Error Log saved to"}, {"optional", true}});
    after.push_back(Act("frmReportDialog", "press", "cmdOK"));
    json actions = Wizard(table, "0.45", after);
    actions.insert(actions.begin() + 3, Act(ImportStep(1), "set", "txtOutput") + json{{"value", out + "/Dova_Zezars"}});
    const auto fresh = [&] {
      ASSERT_EQ(
          RunHost("new " + Map() + " --force --raster " + In("classes.tif") + " --raster " + In("elev.tif") +
                  " --raster " + In("slope.tif") + " --raster " + In("landsat.tif") + " --features " + In("soils.shp"))
              .exitCode,
          0);
    };
    fresh();
    const HostRun whole = Run(actions);
    ASSERT_EQ(whole.exitCode, 0) << whole.out;
    int64_t size = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out))
      if (e.is_regular_file()) size += static_cast<int64_t>(e.file_size());
    empty();
    fresh();
    int failures = 0;
    const HostRun last =
        fixtures::SweepRoom("run " + Map() + " --command Quarnel.cmdImportFromR --script " + dir_ / "script.json", out,
                            size / 12 + 97, 30, [&](const HostRun& run, int64_t room) {
                              SCOPED_TRACE("room " + std::to_string(room) + " of " + std::to_string(size));
                              ++failures;
                              EXPECT_NE(run.out.find("Land Facet Function Failed..."), std::string::npos) << run.out;
                              EXPECT_NE(run.out.find("20004"), std::string::npos) << run.out;
                              EXPECT_EQ(inOut(), std::vector<std::string>{}) << run.out;
                              empty();
                              fresh();
                            });
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_NE(last.out.find("-- Brimwold Analysis Complete --"), std::string::npos) << last.out;
    EXPECT_GT(failures, 3);
    empty();
    for (const auto& e : OutputFolder())
      if (e.rfind("Error_Log", 0) == 0) os::DeleteFile(Out(e));
  }
}

// The template's categories as a UInt32 raster holds them above 2^31 - 1
// (each value plus 3,000,000,000, NoData 0): the land facets are those of
// the Int32 template, as the alignment keeps every value of its type (map
// algebra, 32-bit signed, had no room for them and classified no cell).
TEST_F(LandFacetRun, AUInt32TemplateAbove2To31ClassifiesAsTheInt32One) {
  const std::string big = dir_ / "classes_u32.tif";
  const auto made = fixtures::RunCommand(
      "/usr/bin/python3 -c \"from osgeo import gdal; import numpy as np; gdal.UseExceptions()\n"
      "s = gdal.Open('" +
      In("classes.tif") +
      "'); b = s.GetRasterBand(1); a = b.ReadAsArray().astype(np.int64)\n"
      "d = gdal.GetDriverByName('GTiff').Create('" +
      big +
      "', s.RasterXSize, s.RasterYSize, 1, gdal.GDT_UInt32)\n"
      "d.SetGeoTransform(s.GetGeoTransform()); d.SetProjection(s.GetProjection())\n"
      "o = d.GetRasterBand(1); o.SetNoDataValue(0); o.WriteArray(np.where(a == -1, 0, a + "
      "3000000000).astype(np.uint32))\n"
      "r = b.GetDefaultRAT(); t = gdal.RasterAttributeTable()\n"
      "t.CreateColumn('Value', gdal.GFT_Real, gdal.GFU_MinMax); t.CreateColumn('Count', gdal.GFT_Integer, "
      "gdal.GFU_PixelCount); t.CreateColumn('Name', gdal.GFT_String, gdal.GFU_Name)\n"
      "t.SetRowCount(r.GetRowCount())\n"
      "for i in range(r.GetRowCount()): t.SetValueAsDouble(i, 0, r.GetValueAsInt(i, 0) + 3000000000); "
      "t.SetValueAsInt(i, 1, r.GetValueAsInt(i, 1)); t.SetValueAsString(i, 2, r.GetValueAsString(i, 2))\n"
      "o.SetDefaultRAT(t); d = None\" 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  os::DeleteFile(Map());
  ASSERT_EQ(RunHost("new " + Map() + " --raster " + big + " --name classes --raster " + In("elev.tif") + " --raster " +
                    In("slope.tif") + " --raster " + In("landsat.tif") + " --features " + In("soils.shp"))
                .exitCode,
            0);
  const HostRun run = Run(Wizard({nullptr, ""}, "1"), true);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("-- Brimwold Analysis Complete --"), std::string::npos) << run.out;
  const std::string verdict = Reference("1");
  EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
}

}  // namespace
}  // namespace quarnel
