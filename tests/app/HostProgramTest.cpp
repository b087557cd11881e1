// quarnel-host end to end: documents made and listed from real files, the
// menu tree and command runs of a small test extension, exit statuses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HostProgramFixture.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using apptest::HostProgram;
using apptest::Quote;
using apptest::ReadAll;
using apptest::Result;
using apptest::WriteAll;

// Builds one document from all three kinds of source, then checks it three ways: the summary new
// prints, the listing of a second process that reads the file back, and the stored JSON itself.
TEST_F(HostProgram, NewMakesLayersInOrderAndLayersListsThem) {
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4, 5, 6});
  // The same 3 by 2 grid now has two bands, so the next file takes 3 * 2 * 2 = 12 values where the
  // first took 6.
  spec.bands = 2;
  fixtures::WriteFloatTiff(dir / "pair.tif", spec, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The ring repeats its first corner at the end to close itself, and the single row of attributes
  // belongs to the single polygon.
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
                                  {{"Zone", fixtures::FieldSpec::Integer}}, {{1}});
  fixtures::WriteDbf(dir / "Means.dbf", {{"Value", fixtures::FieldSpec::Real}}, {{1.0}, {2.0}});
  std::string doc = dir / "map.qmd";
  // --name applies to the path just before it, so only the shapefile is renamed; the rasters and
  // the table are listed by their file names without extension.
  Result made = Run({"new", doc, "--raster", dir / "dem.tif", "--raster", dir / "pair.tif", "--features",
                     dir / "zones.shp", "--name", "Study zones", "--table", dir / "Means.dbf"});
  ASSERT_EQ(made.status, 0) << made.err;
  // rfind with position 0 can match only at the start, so this is a prefix test. It stops at the
  // bracket and leaves the source path open.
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
  // The mark is absent from the whole listing, so no layer or table was listed as one whose data
  // could not be opened.
  EXPECT_EQ(listed.out.find("(invalid)"), std::string::npos);

  auto json = nlohmann::json::parse(ReadAll(doc));
  EXPECT_EQ(json["format"], "quarnel-map-document");
  // The path was given in full, but the dataset is stored as the bare file name. Index 2 on the
  // next line is the shapefile, after the two rasters.
  EXPECT_EQ(json["maps"][0]["layers"][0]["dataSource"]["dataset"], "dem.tif");
  EXPECT_EQ(json["maps"][0]["layers"][2]["dataSource"]["workspaceKind"], "Shapefile");
}

// Without --force an existing document must survive untouched, also when it is reached through a
// link; with --force it is replaced by an empty one, stored settings included.
TEST_F(HostProgram, NewRefusesAnExistingDocumentUnlessForced) {
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  const std::string doc = dir / "map.qmd";
  ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif"}).status, 0);
  ASSERT_EQ(RunCommand(doc, "TestExt.cmdReport", kPressExit).status, 0);  // a setting stored
  // Taken after the command run, so the text to preserve includes an extension's stream as well as
  // a layer.
  const std::string kept = ReadAll(doc);
  std::filesystem::create_symlink(doc, dir / "link.qmd");
  // One command line with the exit status and the piece of standard error it must give.
  struct Case {
    std::string label;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"existing", {"new", doc}, 2, "already exists: 'quarnel-host add " + doc},
      {"with layers", {"new", doc, "--raster", dir / "dem.tif"}, 2, "--force replaces it"},
      {"a link to it", {"new", dir / "link.qmd"}, 2, "already exists"},
      {"forced", {"new", doc, "--force"}, 0, ""},
  };
  // The order of the cases matters: the forced one replaces the document, so it has to come last,
  // after the refusals have been compared with the kept text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // For the forced case the message is empty, and find of an empty string succeeds at position
    // 0, so this passes whatever was printed.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(ReadAll(doc), kept);
    }
  }
  // The replacement holds neither the raster layer nor the stream that the command run had stored.
  EXPECT_EQ(Run({"layers", doc}).out, "");
  EXPECT_FALSE(nlohmann::json::parse(ReadAll(doc))["extensions"].contains("TestExt.clsExtension"));
}

// add puts its layers on top and its tables last; the rest of the file,
// another extension's stream and a section this host does not know among
// it, stays byte for byte.
TEST_F(HostProgram, AddPutsLayersOnTopAndKeepsEveryOtherPartByteForByte) {
  fixtures::RasterSpec spec;
  spec.width = 3;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4, 5, 6});
  fixtures::WriteFloatTiff(dir / "slope.tif", spec, {6, 5, 4, 3, 2, 1});
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
                                  {{"Zone", fixtures::FieldSpec::Integer}}, {{1}});
  fixtures::WriteDbf(dir / "Means.dbf", {{"Value", fixtures::FieldSpec::Real}}, {{1.0}});
  WriteAll(dir / "sites.csv", "Id,X,Y\n1,0.5,0.5\n");
  const std::string doc = dir / "map.qmd";
  ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif", "--table", dir / "Means.dbf"}).status, 0);
  // The first run of the report command puts its own stream into the document; the last lines of
  // this test rely on that counter having survived add.
  ASSERT_EQ(RunCommand(doc, "TestExt.cmdReport", kPressExit).status, 0);
  auto before = nlohmann::json::parse(ReadAll(doc));
  before["extensions"]["Other.clsExtension"] = nlohmann::json::parse(
      R"([{"vt": "R8", "v": 2}, {"vt": "BSTR", "v": "kept"}, {"vt": "I2", "v": 7, "note": "not ours"}])");
  // The number does not fit in 32 bits, so a rewrite that narrowed it would show up in the
  // comparison.
  before["extensions"]["Odd.clsExtension"] = nlohmann::json::parse(R"([{"vt": "CY", "v": 12345678901234}])");
  before["laterSection"] = nlohmann::json::parse(R"({"nested": [1, 2.50, "x", null]})");
  // Path [0] is the dem raster, the document's only layer at this point. Two layers will be put
  // above it, so the index must follow it to 2.
  before["selectedItem"] = nlohmann::json::parse(R"({"map": 0, "kind": "layer", "path": [0]})");
  // The same dump with the same indent is used at the end of the test, so equal text there means
  // equal content.
  const std::string text = before.dump(2) + "\n";
  WriteAll(doc, text);

  // The layers keep the order of the command line when they go on top: Slope, then zones, then the
  // dem that was there before.
  Result added = Run({"add", doc, "--raster", dir / "slope.tif", "--name", "Slope", "--features", dir / "zones.shp",
                      "--table", dir / "sites.csv"});
  ASSERT_EQ(added.status, 0) << added.err;
  // The totals are the old plus the new: 1 + 2 = 3 layers and 1 + 1 = 2 tables.
  EXPECT_EQ(added.out.rfind("added 2 layers and 1 table to " + doc +
                                ", which holds 3 layers and 2 tables\n"
                                "raster: Slope [",
                            0),
            0u)
      << added.out;
  Result listed = Run({"layers", doc});
  std::istringstream lines(listed.out);
  std::vector<std::string> got;
  // Cutting each line at " [" drops the source path and leaves the kind and the name to compare.
  for (std::string line; std::getline(lines, line);) got.push_back(line.substr(0, line.find(" [")));
  EXPECT_EQ(got, (std::vector<std::string>{"raster: Slope", "feature: zones", "raster: dem", "table: Means",
                                           "table: sites"}));

  // Without what add put in, and with the selected layer's index as it was,
  // the file is the one written before.
  auto after = nlohmann::json::parse(ReadAll(doc));
  auto& layers = after["maps"][0]["layers"];
  layers.erase(layers.begin(), layers.begin() + 2);
  after["maps"][0]["standaloneTables"].erase(1);
  // This is the one existing value add has to change: the selected dem moved from index 0 to 2.
  // The test checks it, then sets it back so that the full comparison can hold.
  EXPECT_EQ(after["selectedItem"]["path"][0], 2);
  after["selectedItem"]["path"][0] = 0;
  EXPECT_EQ(after.dump(2) + "\n", text);

  // The settings the extension stored are there for its next run.
  Result again = RunCommand(doc, "TestExt.cmdReport", kPressExit);
  // The count goes on from the run made before add, and the three layers are the dem and the two
  // added ones.
  EXPECT_EQ(again.out, "Run 2\nLayers: 3\n") << again.err;
}

// Each refusal must end with status 2, name its cause and leave the document as it was, even when
// part of the command line could have been added.
TEST_F(HostProgram, AddRefusesWhatItCannotAddAndLeavesTheDocumentAsItWas) {
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  // Opening a FIFO to read waits for a writer, and none comes here. A host that tried would be
  // stopped by the time limit in Run and give 124 instead of the expected 2.
  ASSERT_EQ(mkfifo((dir / "pipe.tif").c_str(), 0600), 0);
  WriteAll(dir / "notes.tif", "not a raster at all");
  WriteAll(dir / "garbage.qmd", "{ not a document");
  const std::string doc = dir / "map.qmd";
  ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif"}).status, 0);
  const std::string kept = ReadAll(doc);
  // A label for the trace, the command line, and a piece of the message expected on standard
  // error.
  struct Case {
    std::string label;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"missing file", {"add", doc, "--raster", dir / "missing.tif"}, "missing.tif' does not exist"},
      {"a FIFO", {"add", doc, "--raster", dir / "pipe.tif"}, "not a regular file"},
      {"a device", {"add", doc, "--raster", "/dev/zero"}, "not a regular file"},
      {"not a raster", {"add", doc, "--raster", dir / "notes.tif"}, "cannot add '" + dir / "notes.tif"},
      {"a raster as features", {"add", doc, "--features", dir / "dem.tif"}, "as a feature layer"},
      {"the good one before a bad one",
       {"add", doc, "--raster", dir / "dem.tif", "--table", dir / "pipe.tif"},
       "pipe.tif"},
      {"nothing to add", {"add", doc}, "add needs a --raster"},
      {"no document", {"add", dir / "none.qmd", "--raster", dir / "dem.tif"}, "none.qmd"},
      {"not a document", {"add", dir / "garbage.qmd", "--raster", dir / "dem.tif"}, "not valid JSON"},
      {"a FIFO as the document", {"add", dir / "pipe.tif", "--raster", dir / "dem.tif"}, "pipe.tif"},
  };
  // The document is compared after every case. In the one with a good raster before a bad table
  // this shows that nothing is saved unless every item can be added.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(doc), kept);
  }
  // A file that is not a document is left alone too, rather than being overwritten with a fresh
  // one.
  EXPECT_EQ(ReadAll(dir / "garbage.qmd"), "{ not a document");
}

// A selection chosen by OGR's attribute filter goes into the document at
// its layer's place; every other part of the file stays byte for byte, and
// a document written before selections were stored opens as it was.
TEST_F(HostProgram, SelectStoresTheFeaturesAFilterTakesAndRefusesWhatItCannotUse) {
  using Row = std::vector<fixtures::FieldValue>;
  // Five points give the feature ids 0 to 4. The rows below carry PID 10 to 50 in that order, so
  // PID 30 is feature 2.
  const std::vector<std::array<double, 2>> points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  const std::vector<fixtures::FieldSpec> fields = {{"PID", fixtures::FieldSpec::Integer},
                                                   {"Name", fixtures::FieldSpec::String}};
  fixtures::WritePointShapefile(dir / "sites.shp", points, fields,
                                {Row{10, "oak"}, Row{20, "elm"}, Row{30, "oak"}, Row{40, "ash"}, Row{50, "oak"}});
  // A second folder allows a second shapefile with the same base name. Its PIDs run from 1 to 5,
  // so a filter shows which of the two files it was applied to.
  std::filesystem::create_directory(dir / "other");
  fixtures::WritePointShapefile(dir / "other/sites.shp", points, fields,
                                {Row{1, "a"}, Row{2, "b"}, Row{3, "c"}, Row{4, "d"}, Row{5, "e"}});
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  const std::string doc = dir / "map.qmd";
  // The layers end up as dem at index 0, sites at 1 and more at 2; the cases below use these
  // indexes.
  ASSERT_EQ(Run({"new", doc, "--raster", dir / "dem.tif", "--features", dir / "sites.shp", "--features",
                 dir / "other/sites.shp", "--name", "more"})
                .status,
            0);
  // As a document of an earlier version: no selection key at all, and a
  // section of another program.
  auto older = nlohmann::json::parse(ReadAll(doc));
  for (auto& layer : older["maps"][0]["layers"]) layer.erase("selection");
  older["laterSection"] = {{"kept", true}};
  WriteAll(doc, older.dump(2) + "\n");

  // Selections hold feature ids, not PIDs. In the first case the oaks are features 0, 2 and 4, and
  // feature 0 drops out because its PID is exactly 10, which leaves 2 and 4. In the second, PIDs 1
  // and 4 of the other file are features 0 and 3.
  struct Case {
    std::vector<std::string> args;
    int layer;  // whose selection the document then holds
    // A braced list of numbers becomes a JSON array, but empty braces would not, so the cases with
    // no selected feature spell out an empty array.
    nlohmann::json selection;
    std::string out;
  } cases[] = {
      {{"--layer", "sites", "--where", "Name = 'oak' AND PID > 10"}, 1, {2, 4}, "2 of 5 features"},
      {{"--layer", "more", "--where", "[PID] IN (1, 4)"}, 2, {0, 3}, "2 of 5 features of the layer 'more'"},
      {{"--layer", "sites", "--where", "FID >= 3"}, 1, {3, 4}, "2 of 5 features"},
      {{"--layer", "sites", "--where", "PID > 100"}, 1, nlohmann::json::array(), "none of 5 features"},
      {{"--layer", "sites", "--clear"}, 1, nlohmann::json::array(), "none of 5 features"},
  };
  // Each case starts from the document the one before left. When more is selected, the ids stored
  // for sites must therefore still be there.
  for (const auto& c : cases) {
    // args[2] is --where or --clear and the last argument is the filter, so the trace tells the
    // cases apart.
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    const std::string before = ReadAll(doc);
    std::vector<std::string> args = {"select", doc};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    auto expected = nlohmann::json::parse(before);
    // Assigning adds the key where the layer has none. Since the rest of the text must match
    // exactly, a select on one layer may not give the others an empty selection key.
    expected["maps"][0]["layers"][c.layer]["selection"] = c.selection;
    EXPECT_EQ(ReadAll(doc), expected.dump(2) + "\n");
  }

  // The document as the last successful case left it, with the selection of sites cleared and that
  // of more at 0 and 3.
  const std::string kept = ReadAll(doc);
  // These cover bad filters, layer names that do not fit, and options that are missing,
  // contradictory or out of range.
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"--layer", "sites", "--where", "PID >"}, "cannot select in the layer 'sites': Invalid where clause 'PID >'"},
      {{"--layer", "sites", "--where", "Depth > 2"}, "'Depth > 2'"},
      {{"--layer", "roads", "--where", "PID > 1"},
       "has no feature layer 'roads'; its feature layers are 'sites' and 'more'"},
      {{"--layer", "dem", "--where", "PID > 1"}, "only feature layers have a selection"},
      {{"--layer", "sites", "--occurrence", "2", "--where", "PID > 1"}, "has 1 feature layer named 'sites', not 2"},
      {{"--layer", "sites", "--where", "PID > 1", "--clear"}, "either --where FILTER or --clear"},
      {{"--where", "PID > 1"}, "--layer NAME is required"},
      {{"--layer", "sites", "--occurrence", "0", "--clear"}, "--occurrence needs a whole number from 1"},
  };
  // Every refusal is checked against the same kept text, so none of them may clear or partly
  // change a stored selection.
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"select", doc};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(doc), kept);
  }

  // Two layers of one name: each by its occurrence, in the order layers lists them.
  ASSERT_EQ(Run({"add", doc, "--features", dir / "other/sites.shp"}).status, 0);
  // The added layer went on top and also bears the name sites, so the name alone no longer
  // decides. The command must refuse and list both with their paths instead of taking the first.
  Result both = Run({"select", doc, "--layer", "sites", "--where", "PID = 2"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("2 feature layers named 'sites'; say which with --occurrence:\n  --occurrence 1: " +
                          dir / "other/sites" + "\n  --occurrence 2: " + dir.path() + "/sites\n"),
            std::string::npos)
      << both.err;
  // Occurrence 1 is the upper one, from the other folder, where PID 2 is feature 1.
  ASSERT_EQ(Run({"select", doc, "--layer", "sites", "--occurrence", "1", "--where", "PID = 2"}).status, 0);
  const auto layers = nlohmann::json::parse(ReadAll(doc))["maps"][0]["layers"];
  // The layers are now the new sites at 0, dem at 1, the old sites at 2 and more at 3. The old one
  // keeps the empty selection that --clear gave it.
  EXPECT_EQ(layers[0]["selection"], nlohmann::json({1}));
  EXPECT_EQ(layers[2]["selection"], nlohmann::json::array());
}

// Processes side by side on one document: a suite of its own, so that its
// waits pass while the other suites run.
class HeldDocument : public HostProgram {};

// While one run holds a document, a second run or add on it waits a moment
// and gives up naming the first; the first's layer is saved.
TEST_F(HeldDocument, ASecondProcessIsRefusedAndTheFirstsLayerKept) {
  const std::string doc = EmptyDocument();
  // Returns once the first run has written its status message, so that run has read the document
  // and holds it before the others start.
  StartHeld(doc, "first", "first");
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  WriteAll(dir / "second.json", NameLayerScript("second"));
  // Both rivals go to the background, so they wait for the document at the same time and not one
  // after the other.
  Start(NameLayerRun(doc, dir / "second.json"), "second");
  Start({"add", doc, "--raster", dir / "dem.tif"}, "add");
  // Both must finish while the first run is still at its gate. Finished waits up to 600 * 100 ms,
  // one minute, for each.
  for (const char* name : {"second", "add"}) {
    SCOPED_TRACE(name);
    Result r = Finished(name);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is held by process "), std::string::npos) << r.err;
    // The message must carry the holder's command line, including the document and the command, so
    // that a user can tell which run to wait for.
    EXPECT_NE(r.err.find("(quarnel-host run " + doc + " --command TestExt.cmdNameLayer)"), std::string::npos) << r.err;
  }
  // The gate is opened only after both refusals are in. Opened earlier, the first run could end
  // and a rival would then get the document.
  Open("first");
  Result first = Finished("first");
  EXPECT_EQ(first.status, 0) << first.err;
  // One line only: neither the second group nor the raster reached the file.
  EXPECT_EQ(Run({"layers", doc}).out, "group: first\n");
  // Let go: the next one goes ahead.
  EXPECT_EQ(Run({"add", doc, "--raster", dir / "dem.tif"}).status, 0);
}

// A holder that dies without letting go leaves a lock file but no lock.
TEST_F(HeldDocument, AKilledHolderDoesNotBlockTheNextProcess) {
  const std::string doc = EmptyDocument();
  // The gate is not opened in this test, so the layer name given here must not turn up in any
  // listing.
  StartHeld(doc, "killed", "never");
  const std::string lock = LockFile(doc);
  // The lock file starts with the holder's process id; stol reads the leading digits and stops at
  // the first other character.
  const pid_t holder = static_cast<pid_t>(std::stol(ReadAll(lock)));
  // SIGKILL cannot be caught, so the holder gets no chance to remove its lock file.
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // Finished also serves as the wait here: the shell writes the status file after the host process
  // has ended, so its locks are gone before the next run starts. A process killed by signal 9
  // gives 128 + 9 = 137 there.
  EXPECT_NE(Finished("killed").status, 0);
  // The point of the test depends on this: the file must still be there for the next run to meet.
  ASSERT_TRUE(std::filesystem::exists(lock));
  Result r = RunCommand(doc, "TestExt.cmdNameLayer", NameLayerScript("next"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run({"layers", doc}).out, "group: next\n");
  // A run that ends normally removes the lock file, including one it found left over.
  EXPECT_FALSE(std::filesystem::exists(lock));
}

// Another program writes the document while a run holds it: the run's save
// leaves that program's file alone and saves beside it.
TEST_F(HeldDocument, ASaveOverAFileChangedMeanwhileKeepsBothVersions) {
  const std::string doc = EmptyDocument();
  StartHeld(doc, "run", "mine");
  // The edit is written directly to the file while the run waits at its gate, after it has read
  // the document and before it saves.
  auto theirs = nlohmann::json::parse(ReadAll(doc));
  theirs["maps"][0]["name"] = "Edited elsewhere";
  WriteAll(doc, theirs.dump(2) + "\n");
  Open("run");
  Result r = Finished("run");
  // Status 1, not 2: the input was accepted and the command ran, but its result did not go into
  // the document that was named.
  EXPECT_EQ(r.status, 1);
  // The stem drops the extension, so empty1.qmd gives empty1.unsaved.qmd in the same folder.
  const std::string side = dir / (std::filesystem::path(doc).stem().string() + ".unsaved.qmd");
  EXPECT_NE(r.err.find("another program has changed or removed the file since it was read"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("saved as '" + side + "' instead"), std::string::npos) << r.err;
  // Both versions must survive: the other program's text exactly as written, and the run's layer
  // in the file beside it.
  EXPECT_EQ(ReadAll(doc), theirs.dump(2) + "\n");
  EXPECT_EQ(Run({"layers", side}).out, "group: mine\n");
}

// Mistakes in the command line, and files it names that are not there, share status 2. The message
// has to point at the missing or wrong part.
TEST_F(HostProgram, UsageAndInputErrorsExitWithTwo) {
  // The first case has no arguments at all. The run and controls cases name a document that no
  // earlier case makes successfully, and must still complain about the missing --command.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"draw", "x.qmd"}, "unknown command 'draw'"},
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

// The variables are removed from this process because the host, started through the shell,
// inherits its environment.
TEST_F(HostProgram, WithoutADisplayTheScreenFormsSaySoAndExitWithTwo) {
  const std::string doc = EmptyDocument();
  // Only variables that were set are recorded, so one that was unset stays unset after the test.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    // The value is copied into a string before unsetenv, since the pointer from getenv need not
    // stay valid after it.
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
    // Only run can do its work without a screen, so only its message has to point to --script.
    if (args[0] == "run") {
      EXPECT_NE(r.err.find("--script"), std::string::npos) << r.err;
    }
  }
  // The environment belongs to the whole test process and would affect later tests. The loops
  // above use EXPECT and not ASSERT, so this line is reached even after a failure.
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// Help must work with nothing but the name of the form: no document, no library and no display are
// given.
TEST_F(HostProgram, EveryFormHasHelp) {
  for (std::string form : {"new", "add", "layers", "select", "menu", "run", "controls", "gui"}) {
    Result r = Run({form, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: quarnel-host " + form), std::string::npos) << r.out;
  }
}

TEST_F(HostProgram, MenuPrintsTheTreeWithGroupsAndSkipsBadItems) {
  Result r = Run({"menu", EmptyDocument(), "--library", QUARNEL_TEST_EXTENSION});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so an item that should have been skipped would fail the test.
  // Each level is indented by two spaces, and More Tools shows a menu nested in a menu.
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

// The two runs are separate processes, so the count can pass from one to the other only through
// the document.
TEST_F(HostProgram, RunPrintsReportsAndPersistsTheExtensionStream) {
  std::string doc = EmptyDocument();
  Result first = RunCommand(doc, "TestExt.cmdReport", kPressExit);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Run 1\nLayers: 0\n");
  auto json = nlohmann::json::parse(ReadAll(doc));
  // A braced list of pairs that each start with a string becomes a JSON object, here the type tag
  // and the value of the stream's first entry.
  EXPECT_EQ(json["extensions"]["TestExt.clsExtension"][0], (nlohmann::json{{"vt", "I4"}, {"v", 1}}));

  Result second = RunCommand(doc, "TestExt.cmdReport", kPressExit);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "Run 2\nLayers: 0\n");
}

TEST_F(HostProgram, RunSavesLayersTheCommandAdded) {
  std::string doc = EmptyDocument();
  // The command shows no dialog, so its script has an empty action list; an action left unused
  // would be an error.
  ASSERT_EQ(RunCommand(doc, "TestExt.cmdAddLayer", R"({"actions": []})").status, 0);
  Result listed = Run({"layers", doc});
  EXPECT_EQ(listed.out, "group: Added by test\n");
}

// A command that fails by itself gives status 1, which keeps it apart from the 2 for bad input.
// The report must name the command as well as the error text.
TEST_F(HostProgram, AnErrorReportExitsWithOneAndGoesToStandardError) {
  Result r = RunCommand(EmptyDocument(), "TestExt.cmdFail", R"({"actions": []})");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unhandled error in TestExt.cmdFail"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The test command failed on purpose"), std::string::npos) << r.err;
}

TEST_F(HostProgram, ScriptsThatDoNotMatchTheDialogsExitWithTwo) {
  std::string doc = EmptyDocument();
  // A script can fail to fit in three ways here: it expects another form, it has actions left at
  // the end, or it is not JSON at all. Actions are counted from 1 in the messages.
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
  // These are the first three actions of the leftover case above. That they succeed shows it was
  // the fourth that made that script fail.
  Result good = RunCommand(doc, "TestExt.cmdAsk",
                           R"({"actions": [{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"},
                                           {"form": "frmAsk", "do": "press", "control": "cmdOK"},
                                           {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}]})");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "You typed: hi\n");
}

// A parser keeps the last of two values of one key: a second "actions" list
// would replace the first, and the run would do what no one wrote. Scripts
// and documents alike are refused, naming the key and its line.
TEST_F(HostProgram, AKeyGivenTwiceIsRefusedNamingItAndItsLine) {
  const std::string doc = EmptyDocument();
  // The line breaks inside this raw string count: the text spans three lines, and the line numbers
  // expected below follow from that.
  const std::string answers = R"([{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"},
     {"form": "frmAsk", "do": "press", "control": "cmdOK"},
     {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}])";
  Result run = RunCommand(doc, "TestExt.cmdAsk", "{\"actions\": [],\n \"actions\": " + answers + "}");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("The script gives the key \"actions\" twice in one object (line 2)"), std::string::npos)
      << run.err;

  WriteAll(dir / "look.json", "{\"actions\": " + answers + ", \"actions\": []}");
  Result look = Run({"controls", doc, "--command", "TestExt.cmdAsk", "--script", dir / "look.json", "--library",
                     QUARNEL_TEST_EXTENSION});
  EXPECT_EQ(look.status, 2);
  EXPECT_EQ(look.out, "");
  EXPECT_NE(look.err.find("gives the key \"actions\" twice in one object (line 3)"), std::string::npos) << look.err;

  // The repeated key sits in an action, not at the top level, so nested objects are checked as
  // well.
  Result action = RunCommand(
      doc, "TestExt.cmdAsk",
      R"({"actions": [{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi", "value": "ho"}]})");
  EXPECT_EQ(action.status, 2);
  EXPECT_NE(action.err.find("the key \"value\" twice in one object (line 1)"), std::string::npos) << action.err;

  // A document the program wrote never repeats a key; a hand-edited one that
  // does is refused before anything runs on it.
  std::string text = ReadAll(doc);
  // The position found here is used twice: to insert the extra key, and to count the lines before
  // it.
  const size_t format = text.find("\"format\"");
  ASSERT_NE(format, std::string::npos);
  text.insert(format, "\"format\": \"other\",\n  ");
  WriteAll(doc, text);
  const size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(format), '\n')) + 2;
  Result opened = Run({"layers", doc});
  EXPECT_EQ(opened.status, 2);
  EXPECT_NE(opened.err.find("as a map document: it gives the key \"format\" twice in one object (line " +
                            std::to_string(line) + ")"),
            std::string::npos)
      << opened.err;
  EXPECT_EQ(ReadAll(doc), text);
}

TEST_F(HostProgram, RunRefusesUnreadableDocumentsAndUnknownCommands) {
  // The text begins like a real document but breaks off inside the list of maps, so it fails in
  // the parser and not on its format or version.
  WriteAll(dir / "bad.qmd", R"({"format": "quarnel-map-document", "version": 1, "maps": [)");
  Result bad = RunCommand(dir / "bad.qmd", "TestExt.cmdReport", kPressExit);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("bad.qmd"), std::string::npos) << bad.err;

  // The document and the script are both usable, so the refusal can come only from the unknown
  // command id.
  Result unknown = RunCommand(EmptyDocument(), "TestExt.cmdNope", kPressExit);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("TestExt.cmdNope"), std::string::npos) << unknown.err;
}

// No script is given, so the command runs until its first form appears. That form is listed with
// its controls, what a script can do with each, and their current values.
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

  // This command would add a group if it were run normally. The unchanged document shows that
  // controls saves nothing, even when there was no dialog to cancel.
  Result none = Run({"controls", doc, "--command", "TestExt.cmdAddLayer", "--library", QUARNEL_TEST_EXTENSION});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.err.find("showed no dialog"), std::string::npos) << none.err;
  EXPECT_EQ(ReadAll(doc), before);
}

// A partial script is played first; the form where it stops is listed, with
// the values the script gave, and the rest is cancelled.
TEST_F(HostProgram, ControlsWithAPartialScriptListsTheFormWhereItStops) {
  const std::string doc = EmptyDocument();
  const std::string before = ReadAll(doc);
  // The first script stops in frmAsk, whose listing shows the typed value. The second presses OK
  // and so stops at the next form. The third names a control the form does not have, and the
  // fourth leaves no form to list, so both are refused.
  struct Case {
    std::string actions;
    int status;
    std::string out, err;
  } cases[] = {
      {R"([{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"}])", 0,
       "frmAsk  \"\"\n  txtValue  text box  set, type  \"hi\"\n  cmdOK     button    press      \"\"\n", ""},
      {R"([{"form": "frmAsk", "do": "set", "control": "txtValue", "value": "hi"},
           {"form": "frmAsk", "do": "press", "control": "cmdOK"}])",
       0, "frmReportDialog", ""},
      {R"([{"form": "frmAsk", "do": "press", "control": "cmdNext"}])", 2, "",
       "the script does not match the dialogs shown: Script action 1"},
      {R"([{"form": "frmAsk", "do": "press", "control": "cmdOK"},
           {"form": "frmReportDialog", "do": "press", "control": "cmdOK"}])",
       2, "", "the script ran to the end of the command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    // The cases hold just the list of actions; the object around it is added here.
    WriteAll(dir / "partial.json", R"({"actions": )" + c.actions + "}");
    Result r = Run({"controls", doc, "--command", "TestExt.cmdAsk", "--script", dir / "partial.json", "--library",
                    QUARNEL_TEST_EXTENSION});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      // Only the start is compared, so the second case needs no more than the name of the form.
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
    // An empty expected text matches anything, so this line tests only the refused cases.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(doc), before);
  }
}

// On the fake clock every change of a meter is echoed, each once; the
// status-bar messages too.
TEST_F(HostProgram, VerboseEchoesStatusMessagesAndProgressMeters) {
  // The command ends by showing its report, so the script needs the single press that closes it.
  WriteAll(dir / "script.json", kPressExit);
  Result r = Run({"run", EmptyDocument(), "--command", "TestExt.cmdProgress", "--script", dir / "script.json",
                  "--library", QUARNEL_TEST_EXTENSION, "--verbose"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Counted\n");
  // Messages and meters go to standard error, while the report stays alone on standard output. Two
  // meters run together: one gives whole percentages, the form gives one decimal, so step 1 of 4
  // appears as 25% and as 25.0%.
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

  // The same command without --verbose must leave standard error empty.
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
  // Runs the generator, a program of its own, and returns its exit status, or -1 if it did not
  // exit normally. Each call overwrites ref.err, so the text has to be read before the next call.
  auto generate = [&](const std::vector<std::string>& extra) {
    std::string command =
        Quote(QUARNEL_REFERENCE_EXE) + " " + Quote(dir / "dem.tif") + " --library " + Quote(QUARNEL_TEST_EXTENSION);
    for (const auto& a : extra) command += " " + Quote(a);
    command += " >" + Quote(dir / "ref.out") + " 2>" + Quote(dir / "ref.err");
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  // A fatal check, because everything after it works on the text this call writes.
  ASSERT_EQ(generate({"--output", dir / "scripts.md"}), 0) << ReadAll(dir / "ref.err");
  const std::string text = ReadAll(dir / "scripts.md");
  // Samples from different parts of the reference: a general table, the heading and controls of
  // one form, and a command that shows no dialog.
  for (const char* part : {"### `msgbox`", "| `optional` | no |", "### Ask (`TestExt.cmdAsk`)", "#### `frmAsk`",
                           "| `txtValue` | text box | set, type |", "| `cmdOK` | button | press | \"\" |  |",
                           "### Add Group (`TestExt.cmdAddLayer`)\n\nShows no dialog"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("Later Tools"), std::string::npos);

  // The untouched text must pass first, so that the failure below can come only from the edit.
  EXPECT_EQ(generate({"--check", dir / "scripts.md"}), 0) << ReadAll(dir / "ref.err");
  std::string stale = text;
  // Ten characters are replaced, the eight of the name and its two backquotes. Only the first
  // occurrence changes, so one stale name must be enough to fail the check.
  stale.replace(stale.find("`txtValue`"), 10, "`txtAnswer`");
  WriteAll(dir / "scripts.md", stale);
  // A stale text gives status 1, and the message must include the command that writes it anew.
  EXPECT_EQ(generate({"--check", dir / "scripts.md"}), 1);
  const std::string err = ReadAll(dir / "ref.err");
  EXPECT_NE(err.find("is out of date"), std::string::npos) << err;
  EXPECT_NE(err.find("cmake --build build --target script-reference"), std::string::npos) << err;
}

}  // namespace
