// The output boxes of every command as a user fills them, through
// quarnel-host on files GDAL and OGR wrote: a bare file name is a file in
// the working folder (never a folder of that name), and a path holding a
// control character is refused in every box that names a file or folder,
// with nothing written, as it is in new and add.
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/HostProgramFixture.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

using apptest::HostProgram;
using apptest::Result;
using apptest::WriteAll;
using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// Cut at the NUL by any C string: it was written as "nul".
const std::string kNulName("nul\0evil", 8);

json Then(json steps, const json& more) {
  for (const json& step : more) steps.push_back(step);
  return steps;
}

class OutputPaths : public HostProgram {
 protected:
  void SetUp() override {
    GDALAllRegister();
    fixtures::RasterSpec spec;
    spec.width = 40;
    spec.height = 30;
    spec.geotransform = {420000, 30, 0, 3870000, 0, -30};
    std::vector<float> dem(1200), slope(1200);
    std::vector<int32_t> classes(1200);
    for (int r = 0; r < 30; ++r) {
      for (int c = 0; c < 40; ++c) {
        const size_t i = static_cast<size_t>(r * 40 + c);
        dem[i] = static_cast<float>(900 + 120 * std::exp(-((c - 14) * (c - 14) + (r - 12) * (r - 12)) / 60.0) +
                                    2.5 * c + 0.7 * r);
        slope[i] = static_cast<float>(3 + std::fabs(std::sin(c * 0.3) * 9) + r * 0.2);
        classes[i] = 1 + (c / 14 + r / 15) % 3;
      }
    }
    fixtures::WriteFloatTiff(dir / "dem.tif", spec, dem);
    fixtures::WriteFloatTiff(dir / "slope.tif", spec, slope);
    fixtures::WriteIntTiff(dir / "classes.tif", spec, classes);
    {
      GDALDatasetUniquePtr ds(GDALDataset::Open((dir / "classes.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
      GDALDefaultRasterAttributeTable rat;
      rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
      rat.CreateColumn("Count", GFT_Integer, GFU_PixelCount);
      rat.CreateColumn("Name", GFT_String, GFU_Name);
      const char* names[] = {"Canyons", "Slopes", "Ridges"};
      for (int k = 0; k < 3; ++k) {
        rat.SetValue(k, 0, k + 1);
        rat.SetValue(k, 1, static_cast<int>(std::count(classes.begin(), classes.end(), k + 1)));
        rat.SetValue(k, 2, names[k]);
      }
      ds->GetRasterBand(1)->SetDefaultRAT(&rat);
    }
    std::vector<std::array<double, 2>> points;
    std::vector<std::vector<fixtures::FieldValue>> ids;
    for (int k = 0; k < 12; ++k) {
      points.push_back({420000 + 45 + 97.0 * k, 3870000 - 60 - 61.0 * k});
      ids.push_back({k + 1});
    }
    fixtures::WritePointShapefile(dir / "pts.shp", points, {{"PID", fixtures::FieldSpec::Integer}}, ids);
    fixtures::WritePolygonShapefile(
        dir / "blocks.shp",
        {{{{420000, 3869100}, {420600, 3869100}, {420600, 3870000}, {420000, 3870000}, {420000, 3869100}}},
         {{{420600, 3869100}, {421200, 3869100}, {421200, 3870000}, {420600, 3870000}, {420600, 3869100}}}},
        {{"BID", fixtures::FieldSpec::Integer}}, {{1}, {2}});
    doc = dir / "map.json";
    ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif", "--raster", dir / "slope.tif", "--raster",
                   dir / "classes.tif", "--features", dir / "pts.shp", "--features", dir / "blocks.shp"})
                  .status,
              0);
    work = dir / "work";
    std::filesystem::create_directory(work);
  }

  // The command run on the document in the working folder.
  Result RunScript(const std::string& command, const json& actions) {
    WriteAll(dir / "script.json", json{{"actions", actions}}.dump(1));
    return Run({"run", doc, "--command", command, "--script", dir / "script.json"}, work);
  }

  bool InWork(const std::string& name) const { return std::filesystem::exists(work + "/" + name); }

  // The statistics wizard's first two steps on the points, both rasters as
  // its variables.
  static json StatisticsSteps() {
    const std::string s = "frmCovSourceBasic", v = "frmGridLayersBasic";
    return json::array({Act(s, "pick", "lbxPointLayers") + json{{"text", "pts"}}, Act(s, "press", "cmdOK"),
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                        Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK")});
  }

  // Means and Cov of the points, saved in the working folder and added to
  // the document, for the commands that read them.
  void SaveStatistics() {
    json a = StatisticsSteps();
    const std::string t = "frmSaveTablesGeneral";
    for (const json& step : {Act(t, "check", "chkMeans"), Act(t, "set", "txtMeans") + json{{"value", "Means.dbf"}},
                             Act(t, "check", "chkCov"), Act(t, "set", "txtCov") + json{{"value", "Cov.dbf"}},
                             Act(t, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
      a.push_back(step);
    const Result r = RunScript("Quarnel.cmdCovFromDatasets", a);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // The at-points wizard's first two steps, with the saved statistics.
  static json AtPointsSteps() {
    const std::string s = "frmCovSourceVector", v = "frmGridLayersBasic";
    return json::array({Act(s, "pick", "lbxPointLayers") + json{{"text", "pts"}},
                        Act(s, "pick", "lbxMean") + json{{"text", "Means"}},
                        Act(s, "pick", "lbxCov") + json{{"text", "Cov"}}, Act(s, "press", "cmdOK"),
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                        Act(v, "press", "cmdAdd"), Act(v, "press", "cmdOK")});
  }

  // The surface wizard's first step with the saved statistics, and the
  // variables of its second.
  static json SurfaceSteps() {
    const std::string s = "frmCovSource", v = "frmGridLayers";
    return json::array({Act(s, "option", "optExisting"), Act(s, "pick", "lbxMean") + json{{"text", "Means"}},
                        Act(s, "pick", "lbxCov") + json{{"text", "Cov"}}, Act(s, "press", "cmdOK"),
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
                        Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}},
                        Act(v, "press", "cmdAdd")});
  }

  // Land-facet step 1 on the Slopes class, its cell table checked.
  static json LandFacetStep() {
    const std::string f = "frmRImport_1";
    return json::array({Act(f, "pick", "lbxLayers") + json{{"text", "1]  classes"}},
                        Act(f, "pick", "lbxFields") + json{{"text", "Name"}},
                        Act(f, "pick", "cbxValue") + json{{"text", "Slopes"}},
                        Act(f, "check", "chkAddTable") + json{{"value", true}},
                        Act(f, "pick", "cbxFormat2") + json{{"text", "Comma-Delimited (*.csv)"}}});
  }

  std::string doc, work;
};

TEST_F(OutputPaths, ABareFileNameIsAFileInTheWorkingFolderForEveryOutput) {
  // Statistics, step 3: "the folder 'Means.dbf' does not exist" before.
  SaveStatistics();
  EXPECT_TRUE(InWork("Means.dbf"));
  EXPECT_TRUE(InWork("Cov.dbf"));

  // Distances at points into a new table: ran to the end, then failed.
  json a = AtPointsSteps();
  a.push_back(Act("frmPointOutputOptions", "set", "txtNewTable") + json{{"value", "D.dbf"}});
  a.push_back(Act("frmPointOutputOptions", "press", "cmdOK"));
  a.push_back(Act("frmReportDialog", "press", "cmdOK"));
  Result r = RunScript("Quarnel.cmdMahalAtPoints", a);
  EXPECT_EQ(r.status, 0) << r.err;
  {
    GDALDatasetUniquePtr table(GDALDataset::Open((work + "/D.dbf").c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetLayer(0)->GetFeatureCount(), 12);
  }

  // Termini: "T.shp is not a valid workspace" before.
  const std::string t = "frmIdentifyTermini";
  r = RunScript("Quarnel.cmdTermini",
                json::array({Act(t, "pick", "cbxLayers") + json{{"text", "dem"}},
                             Act(t, "pick", "cbxPolygons") + json{{"text", "blocks"}},
                             Act(t, "set", "txtOutput") + json{{"value", "T.shp"}}, Act(t, "press", "cmdOK"),
                             Act("frmReportDialog", "press", "cmdOK")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(InWork("T.shp"));

  // Land-facet step 1 takes its cell table CS.csv and goes on to step 2.
  a = LandFacetStep();
  a.push_back(Act("frmRImport_1", "set", "txtOutput") + json{{"value", "Facets"}});
  a.push_back(Act("frmRImport_1", "set", "txtOutput2") + json{{"value", "CS.csv"}});
  a.push_back(Act("frmRImport_1", "press", "cmdOK"));
  WriteAll(dir / "look.json", json{{"actions", a}}.dump(1));
  r = Run({"controls", doc, "--command", "Quarnel.cmdImportFromR", "--script", dir / "look.json"}, work);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("frmRImport_2", 0), 0u) << r.out;

  // Raster outputs: the Mahalanobis surface (its own box) and TPI.
  a = SurfaceSteps();
  a.push_back(Act("frmGridLayers", "set", "txtOutput") + json{{"value", "Mahal"}});
  a.push_back(Act("frmGridLayers", "press", "cmdOK"));
  a.push_back(Act("frmReportDialog", "press", "cmdOK"));
  r = RunScript("Quarnel.cmdMahalanobis", a);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(InWork("Mahal/hdr.adf"));
  const std::string b = "frmBasicTPI";
  r = RunScript("Quarnel.cmdTPI", json::array({Act(b, "pick", "cbxLayers") + json{{"text", "dem"}},
                                               Act(b, "set", "txtNbr1") + json{{"value", "3"}},
                                               Act(b, "pick", "cbxFormat") + json{{"text", "TIFF File"}},
                                               Act(b, "set", "txtOutput") + json{{"value", "tpi.tif"}},
                                               Act(b, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(InWork("tpi.tif"));
}

// The box set to a name with a NUL, OK pressed: the dialog says why and
// stays open, and nothing is written under any name.
TEST_F(OutputPaths, AControlCharacterIsRefusedInEveryBoxThatNamesAFileOrFolder) {
  SaveStatistics();
  struct Case {
    const char* label;
    std::string command;
    json steps;
    std::string form, box, ok;
    std::string title;
  };
  const std::string b = "frmBasicTPI", t = "frmIdentifyTermini", e = "frmRasterExportLayerID";
  const std::vector<Case> cases = {
      {"a raster tool", "Quarnel.cmdInvert",
       json::array({Act("frmInvertRaster", "pick", "cbxFormat") + json{{"text", "TIFF File"}}}), "frmInvertRaster",
       "txtOutput", "cmdOK", "Invalid Path:"},
      {"a terrain tool", "Quarnel.cmdTPI", json::array({Act(b, "set", "txtNbr1") + json{{"value", "3"}}}), b,
       "txtOutput", "cmdOK", "Invalid Path:"},
      {"termini", "Quarnel.cmdTermini", json::array({Act(t, "pick", "cbxPolygons") + json{{"text", "blocks"}}}), t,
       "txtOutput", "cmdOK", "Invalid Path:"},
      {"land facets' raster", "Quarnel.cmdImportFromR", LandFacetStep(), "frmRImport_1", "txtOutput", "cmdOK",
       "Invalid Path:"},
      {"land facets' cell table", "Quarnel.cmdImportFromR", LandFacetStep(), "frmRImport_1", "txtOutput2", "cmdOK",
       "Invalid Path:"},
      {"a statistics table", "Quarnel.cmdCovFromDatasets",
       Then(StatisticsSteps(), json::array({Act("frmSaveTablesGeneral", "check", "chkMeans")})), "frmSaveTablesGeneral",
       "txtMeans", "cmdOK", "Invalid Table Locations:"},
      {"the distances' table", "Quarnel.cmdMahalAtPoints", AtPointsSteps(), "frmPointOutputOptions", "txtNewTable",
       "cmdOK", "Invalid Table Location:"},
      {"the Mahalanobis surface", "Quarnel.cmdMahalanobis", SurfaceSteps(), "frmGridLayers", "txtOutput", "cmdOK",
       "Invalid Path:"},
      {"the export's folder", "Quarnel.cmdExportForR",
       json::array({Act(e, "check", "lbxLayers") + json{{"index", 0}, {"value", true}}}), e, "txtOutput", "cmdOK",
       "Invalid Path:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    json a = c.steps;
    a.push_back(Act(c.form, "set", c.box) + json{{"value", kNulName + ".dbf"}});
    a.push_back(Act(c.form, "press", c.ok));
    a.push_back(json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "control character U+0000"}});
    a.push_back(Act(c.form, "press", "cmdCancel"));
    const Result r = RunScript(c.command, a);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[" + c.title + "]"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nul\\u0000evil.dbf"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\0'), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(work))
      EXPECT_NE(entry.path().filename().string().rfind("nul", 0), 0u) << entry.path();
    EXPECT_EQ(r.out, "");
  }
}

// A dialog's answer in a script is its file-name box: refused as the script
// is read. new and add refuse such paths and names, the document untouched.
TEST_F(OutputPaths, AControlCharacterIsRefusedInScriptAnswersAndInNewAndAdd) {
  const std::string before = apptest::ReadAll(doc);
  const Result answer = RunScript("Quarnel.cmdTermini",
                                  json::array({json{{"do", "file"}, {"answer", "ok"}, {"path", kNulName + ".shp"}}}));
  EXPECT_EQ(answer.status, 2);
  EXPECT_NE(answer.err.find("\"path\" holds the control character U+0000 at character 4"), std::string::npos)
      << answer.err;

  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"add", doc, "--raster", dir / "dem\ttwo.tif"}, "the --raster path '" + dir / "dem\\u0009two.tif" + "' holds"},
      {{"add", doc, "--features", dir / "pts.shp", "--name", "pts\nfake: layer"},
       "the --name 'pts\\u000Afake: layer' holds the control character U+000A at character 4"},
      {{"new", dir / "new\x1b.json", "--raster", dir / "dem.tif"}, "the document path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(apptest::ReadAll(doc), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "new\x1b.json"));
}

}  // namespace
