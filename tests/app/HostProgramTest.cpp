// quarnel-host end to end: documents made and listed from real files, the
// menu tree and command runs of a small test extension, exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class HostProgram : public ::testing::Test {
 protected:
  fixtures::TempDir dir;

  Result Run(const std::vector<std::string>& args) {
    std::string command = Quote(QUARNEL_HOST_EXE);
    for (const auto& a : args) command.append(" ").append(Quote(a));
    command.append(" >").append(Quote(dir / "stdout.txt")).append(" 2>").append(Quote(dir / "stderr.txt"));
    int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(dir / "stdout.txt");
    r.err = ReadAll(dir / "stderr.txt");
    return r;
  }

  Result RunCommand(const std::string& doc, const std::string& progID, const std::string& script) {
    WriteAll(dir / "script.json", script);
    return Run({"run", doc, "--command", progID, "--script", dir / "script.json", "--library", QUARNEL_TEST_EXTENSION});
  }

  std::string EmptyDocument() {
    std::string doc = dir / "empty.qmd";
    EXPECT_EQ(Run({"new", doc}).status, 0);
    return doc;
  }

  static constexpr const char* kPressExit =
      R"({"actions": [{"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})";
};

TEST_F(HostProgram, NewMakesLayersInOrderAndLayersListsThem) {
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4, 5, 6});
  spec.bands = 2;
  fixtures::WriteFloatTiff(dir / "pair.tif", spec, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
                                  {{"Zone", fixtures::FieldSpec::Integer}}, {{1}});
  fixtures::WriteDbf(dir / "Means.dbf", {{"Value", fixtures::FieldSpec::Real}}, {{1.0}, {2.0}});
  std::string doc = dir / "map.qmd";
  Result made = Run({"new", doc, "--raster", dir / "dem.tif", "--raster", dir / "pair.tif", "--features",
                     dir / "zones.shp", "--name", "Study zones", "--table", dir / "Means.dbf"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out.rfind("wrote " + doc + " with 3 layers and 1 table\nraster: dem [", 0), 0u) << made.out;

  Result listed = Run({"layers", doc});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // The two-band raster is one layer.
  ASSERT_EQ(got.size(), 4u) << listed.out;
  EXPECT_EQ(got[0].rfind("raster: dem [", 0), 0u) << got[0];
  EXPECT_EQ(got[1].rfind("raster: pair [", 0), 0u) << got[1];
  EXPECT_EQ(got[2].rfind("feature: Study zones [", 0), 0u) << got[2];
  EXPECT_EQ(got[3].rfind("table: Means [", 0), 0u) << got[3];
  EXPECT_EQ(listed.out.find("(invalid)"), std::string::npos);

  auto json = nlohmann::json::parse(ReadAll(doc));
  EXPECT_EQ(json["format"], "quarnel-map-document");
  EXPECT_EQ(json["maps"][0]["layers"][0]["dataSource"]["dataset"], "dem.tif");
  EXPECT_EQ(json["maps"][0]["layers"][2]["dataSource"]["workspaceKind"], "Shapefile");
}

TEST_F(HostProgram, UsageAndInputErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no form"},
      {{"draw", "x.qmd"}, "unknown form 'draw'"},
      {{"new"}, "no map document"},
      {{"new", dir / "a.qmd", "--raster", dir / "missing.tif"}, "missing.tif"},
      {{"new", dir / "a.qmd", "--name", "x"}, "--name must follow"},
      {{"layers", dir / "missing.qmd"}, "missing.qmd"},
      {{"run", dir / "a.qmd", "--script", "s.json"}, "--command"},
      {{"controls", dir / "a.qmd"}, "--command"},
      {{"menu", dir / "a.qmd", "--library", dir / "nolib.so"}, "nolib.so"},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(HostProgram, WithoutADisplayTheScreenFormsSaySoAndExitWithTwo) {
  const std::string doc = EmptyDocument();
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  const std::vector<std::vector<std::string>> cases = {
      {"run", doc, "--command", "TestExt.cmdAsk", "--library", QUARNEL_TEST_EXTENSION},
      {"gui", doc, "--library", QUARNEL_TEST_EXTENSION},
  };
  for (const auto& args : cases) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    // A build without the screen layer says that instead.
    EXPECT_TRUE(r.err.find("needs a display") != std::string::npos ||
                r.err.find("without the screen layer") != std::string::npos)
        << r.err;
    if (args[0] == "run") {
      EXPECT_NE(r.err.find("--script"), std::string::npos) << r.err;
    }
  }
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

TEST_F(HostProgram, EveryFormHasHelp) {
  for (std::string form : {"new", "layers", "menu", "run", "controls", "gui"}) {
    Result r = Run({form, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: quarnel-host " + form), std::string::npos) << r.out;
  }
}

TEST_F(HostProgram, MenuPrintsTheTreeWithGroupsAndSkipsBadItems) {
  Result r = Run({"menu", EmptyDocument(), "--library", QUARNEL_TEST_EXTENSION});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Test Analysis\n"
            "  Test Tools\n"
            "    Report & Count  [TestExt.cmdReport]\n"
            "    Ask  [TestExt.cmdAsk]\n"
            "    ----\n"
            "    Fail  [TestExt.cmdFail]\n"
            "    ----\n"
            "    More Tools\n"
            "      Add Group  [TestExt.cmdAddLayer]\n");
}

TEST_F(HostProgram, RunPrintsReportsAndPersistsTheExtensionStream) {
  std::string doc = EmptyDocument();
  Result first = RunCommand(doc, "TestExt.cmdReport", kPressExit);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Run 1\nLayers: 0\n");
  auto json = nlohmann::json::parse(ReadAll(doc));
  EXPECT_EQ(json["extensions"]["TestExt.clsExtension"][0], (nlohmann::json{{"vt", "I4"}, {"v", 1}}));

  Result second = RunCommand(doc, "TestExt.cmdReport", kPressExit);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "Run 2\nLayers: 0\n");
}

TEST_F(HostProgram, RunSavesLayersTheCommandAdded) {
  std::string doc = EmptyDocument();
  ASSERT_EQ(RunCommand(doc, "TestExt.cmdAddLayer", R"({"actions": []})").status, 0);
  Result listed = Run({"layers", doc});
  EXPECT_EQ(listed.out, "group: Added by test\n");
}

TEST_F(HostProgram, AnErrorReportExitsWithOneAndGoesToStandardError) {
  Result r = RunCommand(EmptyDocument(), "TestExt.cmdFail", R"({"actions": []})");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unhandled error in TestExt.cmdFail"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The test command failed on purpose"), std::string::npos) << r.err;
}

TEST_F(HostProgram, ScriptsThatDoNotMatchTheDialogsExitWithTwo) {
  std::string doc = EmptyDocument();
  struct Case {
    std::string script, message;
  } cases[] = {
      // The dialog shown is frmAsk, the script expects another form.
      {R"({"actions": [{"form": "frmOther", "do": "press", "control": "cmdOK"}]})", "frmAsk"},
      // An action left over when the command ended.
      {R"({"actions": [{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"},
                       {"form": "frmAsk", "do": "press", "control": "cmdOK"},
                       {"form": "frmReportDialog", "do": "press", "control": "cmdOK"},
                       {"form": "frmAsk", "do": "press", "control": "cmdOK"}]})",
       "action 4 was never run"},
      {"{ not json", "script"},
  };
  for (const auto& c : cases) {
    Result r = RunCommand(doc, "TestExt.cmdAsk", c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  Result good = RunCommand(doc, "TestExt.cmdAsk",
                           R"({"actions": [{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"},
                                           {"form": "frmAsk", "do": "press", "control": "cmdOK"},
                                           {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "You typed: hi\n");
}

TEST_F(HostProgram, RunRefusesUnreadableDocumentsAndUnknownCommands) {
  WriteAll(dir / "bad.qmd", R"({"format": "quarnel-map-document", "version": 1, "maps": [)");
  Result bad = RunCommand(dir / "bad.qmd", "TestExt.cmdReport", kPressExit);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("bad.qmd"), std::string::npos) << bad.err;

  Result unknown = RunCommand(EmptyDocument(), "TestExt.cmdNope", kPressExit);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("TestExt.cmdNope"), std::string::npos) << unknown.err;
}

TEST_F(HostProgram, ControlsListsTheFirstDialogAndCancelsIt) {
  std::string doc = EmptyDocument();
  const std::string before = ReadAll(doc);
  Result r = Run({"controls", doc, "--command", "TestExt.cmdAsk", "--library", QUARNEL_TEST_EXTENSION});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "frmAsk  \"\"\n"
            "  txtValue  text box  set, type  \"\"\n"
            "  cmdOK     button    press      \"\"\n");
  // Cancelled: no report was shown, and the document is as it was.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(doc), before);

  Result none = Run({"controls", doc, "--command", "TestExt.cmdAddLayer", "--library", QUARNEL_TEST_EXTENSION});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.err.find("showed no dialog"), std::string::npos) << none.err;
  EXPECT_EQ(ReadAll(doc), before);
}

// On the fake clock every change of a meter is echoed, each once; the
// status-bar messages too.
TEST_F(HostProgram, VerboseEchoesStatusMessagesAndProgressMeters) {
  WriteAll(dir / "script.json", kPressExit);
  Result r = Run({"run", EmptyDocument(), "--command", "TestExt.cmdProgress", "--script", dir / "script.json",
                  "--library", QUARNEL_TEST_EXTENSION, "--verbose"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Counted\n");
  EXPECT_EQ(r.err,
            "Counting cells...\n"
            "Counting\n"
            "Progress 0 of 4 (0%): Counting\n"
            "Progress 1 of 4 (25%): Counting\n"
            "frmTestMeter: Step 1 of 4... (25.0%)\n"
            "Progress 2 of 4 (50%): Counting\n"
            "frmTestMeter: Step 2 of 4... (50.0%)\n"
            "Progress 3 of 4 (75%): Counting\n"
            "frmTestMeter: Step 3 of 4... (75.0%)\n"
            "Progress 4 of 4 (100%): Counting\n"
            "frmTestMeter: Step 4 of 4... (100.0%)\n");

  Result quiet = Run({"run", EmptyDocument(), "--command", "TestExt.cmdProgress", "--script", dir / "script.json",
                      "--library", QUARNEL_TEST_EXTENSION});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// The reference generator looks at every menu command; a control renamed
// in a form (here: in the committed text) makes its check fail.
TEST_F(HostProgram, ScriptReferenceDescribesTheFormsAndItsCheckCatchesAStaleText) {
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  auto generate = [&](const std::vector<std::string>& extra) {
    std::string command =
        Quote(QUARNEL_REFERENCE_EXE) + " " + Quote(dir / "dem.tif") + " --library " + Quote(QUARNEL_TEST_EXTENSION);
    for (const auto& a : extra) command += " " + Quote(a);
    command += " >" + Quote(dir / "ref.out") + " 2>" + Quote(dir / "ref.err");
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  ASSERT_EQ(generate({"--output", dir / "scripts.md"}), 0) << ReadAll(dir / "ref.err");
  const std::string text = ReadAll(dir / "scripts.md");
  for (const char* part :
       {"### `msgbox`", "| `optional` | no |", "### Ask (`TestExt.cmdAsk`)", "#### `frmAsk`",
        "| `txtValue` | text box | set, type |", "| `cmdOK` | button | press | \"\" | opens frmReportDialog |",
        "### Add Group (`TestExt.cmdAddLayer`)\n\nShows no dialog"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("Later Tools"), std::string::npos);

  EXPECT_EQ(generate({"--check", dir / "scripts.md"}), 0) << ReadAll(dir / "ref.err");
  std::string stale = text;
  stale.replace(stale.find("`txtValue`"), 10, "`txtAnswer`");
  WriteAll(dir / "scripts.md", stale);
  EXPECT_EQ(generate({"--check", dir / "scripts.md"}), 1);
  const std::string err = ReadAll(dir / "ref.err");
  EXPECT_NE(err.find("is out of date"), std::string::npos) << err;
  EXPECT_NE(err.find("cmake --build build --target script-reference"), std::string::npos) << err;
}

}  // namespace
