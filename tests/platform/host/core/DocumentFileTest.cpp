// The map document file: a round trip on disk through real datasets, and
// hostile documents that must fail with a clear message and load nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/host/analysis/SurfaceOperator.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/render/Renderer.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// Opens the file in binary mode so that two files compare byte for byte. A path that cannot be
// opened gives an empty string, not an error, so a caller has to know that the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// gtest makes a new fixture object for each test, so the folder and the three datasets are written
// afresh and one test's files cannot disturb another's. Tests that need no layers from Build()
// still get the datasets and refer to them by name, as the hand-written JSON does with stack.tif.
class DocumentFile : public ::testing::Test {
 protected:
  fixtures::TempDir dir;

  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 4;
    spec.height = 3;
    spec.bands = 2;
    // 4 columns x 3 rows x 2 bands = 24 cells. They hold 0 to 23, so no two cells are alike; the
    // vector must match the spec if its sizes change.
    std::vector<float> cells(24);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i);
    fixtures::WriteFloatTiff(dir / "stack.tif", spec, cells);
    fixtures::WritePointShapefile(dir / "sites.shp", {{10, 10}, {20, 20}, {30, 30}},
                                  {{"Id", fixtures::FieldSpec::Integer}}, {{1}, {2}, {3}});
    fixtures::WriteDbf(dir / "Means.dbf", {{"Mean", fixtures::FieldSpec::Real}}, {{1.5}});
  }

  // A document of every kind of content, built through the public objects.
  std::shared_ptr<host::MapDocument> Build() {
    // A new document already has a map to put layers in, so nothing is added to it before
    // FocusMap() is used.
    auto doc = std::make_shared<host::MapDocument>();
    auto map = doc->FocusMap();

    auto band = std::make_shared<host::RasterLayer>();
    host::DataSource source = host::RasterSourceForPath(dir / "stack.tif");
    // Setting a band narrows the layer to that one band. The same file is opened below without a
    // band, so the round trip expects BandCount() 1 for this layer and 2 for the other.
    source.band = 1;
    band->CreateFromSource(source);
    band->SetName("Second band");
    auto stretch = std::make_shared<host::StretchRenderer>();
    stretch->SetStretchType(host::stretch_type::StandardDeviations);
    stretch->SetStandardDeviationsParam(2.0);
    // End colours and size are set before CreateRamp(), which works out the colours from them.
    // With 3 colours from 0 to 255 the middle one falls on 127.5, and the round trip expects it as
    // 128.
    auto ramp = std::make_shared<host::AlgorithmicColorRamp>();
    ramp->SetFromColor(std::make_shared<host::RgbColor>(0, 0, 0));
    ramp->SetToColor(std::make_shared<host::RgbColor>(255, 255, 255));
    ramp->SetSize(3);
    bool ok = false;
    ramp->CreateRamp(ok);
    stretch->SetColorRamp(ramp);
    band->SetRenderer(stretch);

    auto classes = std::make_shared<host::RasterLayer>();
    classes->CreateFromFilePath(dir / "stack.tif");
    auto unique = std::make_shared<host::UniqueValueRenderer>();
    unique->SetField(0, "Class_Name");
    unique->SetHeading(0, "Slope Classes");
    // Heading 0 gets its one class first, because the value, label and symbol below are addressed
    // as heading 0, class 0.
    unique->SetClassCount(0, 1);
    unique->SetValue(0, 0, "Valley");
    unique->SetLabel(0, 0, "Valley bottom");
    unique->Symbol(0, 0)->SetColor(std::make_shared<host::RgbColor>(10, 20, 30));
    classes->SetRenderer(unique);

    auto sites = std::make_shared<host::FeatureLayer>();
    sites->CreateFromSource(host::FeatureSourceForPath(dir / "sites.shp"));
    // The ids are given out of order on purpose of the check: the document read back must list
    // them as {0, 2}.
    sites->Select({2, 0});
    sites->SetVisible(false);

    // The group nests two layers of different kinds, and the selected item below is one of them,
    // so the file has to record a place inside a group and not just a place in the map.
    auto group = std::make_shared<host::GroupLayer>();
    group->SetName("Inputs");
    group->Add(classes);
    group->Add(sites);

    // Layers are appended, so the band layer is at index 0 and the group at index 1, the order in
    // which the round trip looks for them.
    map->AppendLayer(band);
    map->AppendLayer(group);
    auto table = std::make_shared<host::StandaloneTable>();
    table->CreateFromSource(host::TableSourceForPath(dir / "Means.dbf"));
    map->AddStandaloneTable(table);
    doc->SetSelectedItem(sites);
    doc->TableWindows().push_back({"Means", 2, true, 0, true});
    // One value for each type the stream must keep apart. 1 and int16_t -3 differ in width, and
    // Null and the default Variant are two different kinds of nothing, so a reader that merged
    // either pair would fail the Type() check.
    doc->Streams()["Quarnel.clsExtension"] = {host::Variant(1),     host::Variant("Shapefile"), host::Variant(0.1),
                                              host::Variant(false), host::Variant(int16_t{-3}), host::Variant::Null(),
                                              host::Variant()};
    return doc;
  }
};

// Builds the full document, writes it, reads it into new objects and checks these part by part,
// then writes the copy and compares the two files. When a new kind of content is saved, add it to
// Build() as well, or this test will not cover it.
TEST_F(DocumentFile, RoundTripKeepsLayersRenderersSelectionAndStreams) {
  auto original = Build();
  std::string path = dir / "map.qmd";
  host::WriteMapDocument(*original, path);
  auto doc = host::ReadMapDocument(path);
  auto map = doc->FocusMap();

  // The counts are checked with ASSERT where an index into the same list follows: a wrong count
  // ends the test instead of letting it reach past the end.
  ASSERT_EQ(map->LayerCount(), 2);
  auto band = host::Query<host::RasterLayer>(map->Layer(0));
  EXPECT_TRUE(band->Valid());
  EXPECT_EQ(band->Name(), "Second band");
  EXPECT_EQ(band->BandCount(), 1);
  // The band must survive as part of the source too, because the source is what the layer is
  // opened from again.
  EXPECT_EQ(band->Source()->band, 1);
  auto stretch = host::Query<host::StretchRenderer>(band->Renderer());
  EXPECT_EQ(stretch->StretchType(), host::stretch_type::StandardDeviations);
  EXPECT_EQ(stretch->StandardDeviationsParam(), 2.0);
  ASSERT_EQ(stretch->ColorRamp()->ColorCount(), 3);
  // Halfway between 0 and 255 is 127.5, stored as 128. The first and last colours would match even
  // if the steps between them were lost.
  EXPECT_EQ(stretch->ColorRamp()->Color(1)->Red(), 128);

  auto group = host::Query<host::GroupLayer>(map->Layer(1));
  ASSERT_EQ(group->Count(), 2);
  auto classes = host::Query<host::RasterLayer>(group->Layer(0));
  // Build() never names this layer, so the name is the default taken from the path, with its
  // extension. The standalone table's default, checked further down, is "Means", without one.
  EXPECT_EQ(classes->Name(), "stack.tif");
  EXPECT_EQ(classes->BandCount(), 2);
  auto unique = host::Query<host::UniqueValueRenderer>(classes->Renderer());
  EXPECT_EQ(unique->Field(0), "Class_Name");
  EXPECT_EQ(unique->Label(0, 0), "Valley bottom");
  EXPECT_EQ(unique->Symbol(0, 0)->Color()->Blue(), 30);

  auto sites = host::Query<host::FeatureLayer>(group->Layer(1));
  EXPECT_TRUE(sites->Valid());
  EXPECT_FALSE(sites->Visible());
  // Selected in the order 2, 0 and listed in ascending order.
  EXPECT_EQ(sites->SelectedIDs(), (std::vector<int32_t>{0, 2}));
  // Compares pointers: the selected item has to be the same object that sits in the group, not a
  // second layer built from the same data.
  EXPECT_EQ(doc->SelectedItem(), sites);

  ASSERT_EQ(map->StandaloneTableCount(), 1);
  EXPECT_EQ(map->StandaloneTable(0)->Name(), "Means");
  EXPECT_TRUE(map->StandaloneTable(0)->Valid());
  ASSERT_EQ(doc->TableWindows().size(), 1u);
  EXPECT_TRUE(doc->TableWindows()[0].visible);

  // The stream of the original document is the reference, so the values are listed in one place,
  // in Build().
  const auto& stream = doc->Streams().at("Quarnel.clsExtension");
  const auto& written = original->Streams().at("Quarnel.clsExtension");
  ASSERT_EQ(stream.size(), written.size());
  for (size_t i = 0; i < stream.size(); ++i) {
    EXPECT_EQ(stream[i].Type(), written[i].Type()) << i;
    // Null entries are compared by type alone; for the others the value has to match as well.
    if (!stream[i].IsNull()) {
      EXPECT_EQ(stream[i], written[i]) << i;
    }
  }
  EXPECT_EQ(stream[2].ToDouble(), 0.1);  // exact, not a 15-digit rounding

  // Writing what was read gives the same file.
  host::WriteMapDocument(*doc, dir / "again.qmd");
  // Comparing bytes also catches what no check above names: a part that the writer stores and the
  // reader drops would be missing from the second file.
  EXPECT_EQ(ReadAll(dir / "again.qmd"), ReadAll(path));
}

// Reads a document written by hand with one good layer, one whose folder does not exist and one
// without a data source. A layer that cannot be opened stays in the map as an invalid layer, so
// the count is 3 and the reading does not fail.
TEST_F(DocumentFile, RelativeSourcesResolveAgainstTheDocumentAndMissingDataMakeInvalidLayers) {
  // The text also varies what may be left out: "band" is null in one source and absent in the
  // next, the last layer has no "visible", and an unknown key stands at the end. None of these is
  // an error.
  std::string text = R"({"format": "quarnel-map-document", "version": 1, "maps": [{"name": "Layers", "layers": [
      {"kind": "raster", "name": "dem", "visible": true,
       "dataSource": {"workspace": ".", "workspaceKind": "RasterFolder", "dataset": "stack.tif", "band": null}},
      {"kind": "raster", "name": "gone", "visible": true,
       "dataSource": {"workspace": "nowhere", "workspaceKind": "RasterFolder", "dataset": "x.tif"}},
      {"kind": "raster", "name": "temporary", "dataSource": null}]}],
      "unknownKey": {"ignored": true}})";
  std::ofstream(dir / "rel.qmd") << text;
  auto doc = host::ReadMapDocument(dir / "rel.qmd");
  auto map = doc->FocusMap();
  ASSERT_EQ(map->LayerCount(), 3);
  EXPECT_TRUE(map->Layer(0)->Valid());
  // The "." has become the folder of the document file itself, which does not depend on the folder
  // the test runs in.
  EXPECT_EQ(map->Layer(0)->Source()->workspace, dir.path());
  EXPECT_FALSE(map->Layer(1)->Valid());
  EXPECT_FALSE(map->Layer(2)->Valid());
  // A null data source gives a layer with no source at all, which differs from a source whose data
  // is gone.
  EXPECT_FALSE(map->Layer(2)->Source().has_value());
}

// Writes a document with one layer on a file and one on a raster that exists in memory. The second
// is dropped from the file without an error, and the places of the remaining layers are counted
// anew.
TEST_F(DocumentFile, ALayerOnSessionDataIsLeftOutOfTheSavedDocument) {
  auto doc = std::make_shared<host::MapDocument>();
  auto map = doc->FocusMap();
  auto kept = std::make_shared<host::RasterLayer>();
  kept->CreateFromSource(host::RasterSourceForPath(dir / "stack.tif"));
  kept->SetName("kept");
  // An engine result no command saved has no file a later session opens.
  auto session = std::make_shared<host::RasterLayer>();
  session->CreateFromRaster(host::SurfaceOperator().Slope(kept->Raster(), 1));
  session->SetName("Combined");
  // The dropped layer goes in front, so "kept" is at index 1 in this map and at index 0 in the
  // file. A selection saved with the old index would point past the end of the layers read back.
  map->AppendLayer(session);
  map->AppendLayer(kept);
  doc->SetSelectedItem(kept);
  host::WriteMapDocument(*doc, dir / "saved.qmd");

  auto back = host::ReadMapDocument(dir / "saved.qmd");
  ASSERT_EQ(back->FocusMap()->LayerCount(), 1);
  EXPECT_EQ(back->FocusMap()->Layer(0)->Name(), "kept");
  EXPECT_TRUE(back->FocusMap()->Layer(0)->Valid());
  // The selection still names the layer it named.
  EXPECT_EQ(back->SelectedItem(), back->FocusMap()->Layer(0));
}

// The files here exist but reading them would wait or never end, so a check that the path exists
// is not enough. If the guard is lost, expect this test to hang and not to report a failure.
TEST_F(DocumentFile, PipesAndDevicesMakeInvalidLayersWithoutBlocking) {
  // GDAL would wait on a FIFO for a writer that never comes.
  ASSERT_EQ(mkfifo((dir / "pipe.tif").c_str(), 0600), 0);
  // ASSERT, because without the pipes the cases below would still pass, as ordinary missing files.
  ASSERT_EQ(mkfifo((dir / "pipe.shp").c_str(), 0600), 0);
  const struct {
    const char* kind;
    host::DataSource source;
  } cases[] = {
      {host::kRasterLayerKind, host::RasterSourceForPath(dir / "pipe.tif")},
      {host::kFeatureLayerKind, host::FeatureSourceForPath(dir / "pipe.shp")},
      {host::kRasterLayerKind, host::RasterSourceForPath("/dev/zero")},
  };
  // Each source goes through the factory twice: by default a failure gives an invalid layer, and
  // with true as the last argument the same failure is thrown.
  for (const auto& c : cases) {
    EXPECT_FALSE(host::MakeDocumentLayer(c.kind, "pipe", c.source)->Valid()) << c.source.dataset;
    EXPECT_THROW(host::MakeDocumentLayer(c.kind, "pipe", c.source, true), host::Error) << c.source.dataset;
  }
}

// The same factory as in the test of pipes, here with files that open and files that are missing,
// for rasters and for features. By default it returns a layer either way; the last argument turns
// a failed opening into an exception.
TEST_F(DocumentFile, TheLayerFactoryMakesBothKindsAndRaisesOpenErrorsOnlyWhenAsked) {
  const struct {
    const char* kind;
    host::DataSource source;
    bool opens;
  } cases[] = {
      {host::kRasterLayerKind, host::RasterSourceForPath(dir / "stack.tif"), true},
      {host::kRasterLayerKind, host::RasterSourceForPath(dir / "gone.tif"), false},
      {host::kFeatureLayerKind, host::FeatureSourceForPath(dir / "sites.shp"), true},
      {host::kFeatureLayerKind, host::FeatureSourceForPath(dir / "gone.shp"), false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.kind) + " " + c.source.dataset;
    auto layer = host::MakeDocumentLayer(c.kind, "Named", c.source);
    EXPECT_EQ(layer->Valid(), c.opens) << what;
    // Name and source are expected on the layers that did not open too, so a broken layer still
    // tells what it stood for.
    EXPECT_EQ(layer->Name(), "Named") << what;
    EXPECT_EQ(layer->Source(), c.source) << what;
    // The kinds are C strings, so one side becomes a std::string; comparing the two pointers would
    // compare addresses and not text.
    EXPECT_EQ(host::TryQuery<host::RasterLayer>(layer) != nullptr, c.kind == std::string(host::kRasterLayerKind));
    if (c.opens)
      EXPECT_TRUE(host::MakeDocumentLayer(c.kind, "Named", c.source, true)->Valid()) << what;
    else
      EXPECT_THROW(host::MakeDocumentLayer(c.kind, "Named", c.source, true), host::Error) << what;
  }
  // Uses try and not EXPECT_THROW because the error number is checked as well. ADD_FAILURE covers
  // the case where nothing is thrown, which would otherwise pass unnoticed.
  try {
    host::MakeDocumentLayer("group", "Named", std::nullopt);
    ADD_FAILURE() << "a group is no layer on data";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, host::err::InvalidArgument);
  }
}

// Writes each bad text to a file and expects the reader to throw one kind of error whose message
// quotes the path and describes the problem. Most cases are valid JSON with a single wrong part,
// so the message must say where that part is.
TEST_F(DocumentFile, HostileDocumentsFailWithTheFileAndTheProblem) {
  // The head stops inside the first map, after its name. Each case goes on with "layers" and has
  // to close the map, the list of maps and the document itself, so "layers": 5 is followed by }]}.
  const std::string head = R"({"format": "quarnel-map-document", "version": 1, "maps": [{"name": "Layers", )";
  // 5 MiB, above the 4 MiB that the expected message gives as the limit for a text.
  std::string huge(5u * 1024u * 1024u, 'x');
  // Builds 40 groups, one inside the other. Every opening piece leaves an object and a list open,
  // and every "]}" closes one such pair, with blanks in the innermost list. The JSON is thus well
  // formed, and the error has to come from the depth of the groups.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += R"({"kind": "group", "name": "g", "layers": [)";
  deep += std::string(40 * 2, ' ');
  for (int i = 0; i < 40; ++i) deep += "]}";
  // "problem" is a part of the expected message, often with the path to the bad value: in the ramp
  // [[0, 0, 256]] the third number of the first colour is wrong, hence ramp[0][2]. The 600 nested
  // brackets stand under a key that is no known section, so the limit of 512 holds for the whole
  // text. "caf%E" has one digit after the percent sign and "%zz" has two characters that are not
  // hex; both are refused because "escaped" is true.
  struct Case {
    const char* label;
    std::string text;
    std::string problem;
  } cases[] = {
      {"truncated", head + R"("layers": [{"kind": "raster")", "not valid JSON"},
      {"not an object", "[1, 2]", "must be an object"},
      {"wrong format", R"({"format": "other", "version": 1, "maps": []})", "format"},
      {"future version", R"({"format": "quarnel-map-document", "version": 2, "maps": []})", "version"},
      {"no map", R"({"format": "quarnel-map-document", "version": 1, "maps": []})", "exactly one map"},
      {"layers not a list", head + R"("layers": 5}]})", "maps[0].layers must be a list"},
      {"name a number", head + R"("layers": [{"kind": "group", "name": 7, "layers": []}]}]})",
       "maps[0].layers[0].name must be a text"},
      {"unknown kind", head + R"("layers": [{"kind": "tin", "name": "t"}]}]})", "'tin' is not a layer kind"},
      {"huge name", head + R"("layers": [{"kind": "group", "name": ")" + huge + R"(", "layers": []}]}]})",
       "longer than 4 MiB"},
      {"bad workspace kind",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": {"workspace": "/x", "workspaceKind": "Cloud", "dataset": "d"}}]}]})",
       "'Cloud' is not a workspace kind"},
      {"negative band",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": {"workspace": "/x", "workspaceKind": "RasterFolder", "dataset": "d", "band": -1}}]}]})",
       "band must lie between"},
      {"colour out of range",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": null, "renderer": {"type": "stretch", "ramp": [[0, 0, 256]]}}]}]})",
       "ramp[0][2] must lie between 0 and 255"},
      {"selection of text",
       head + R"("layers": [{"kind": "feature", "name": "f", "dataSource": null, "selection": ["1"]}]}]})",
       "selection[0] must be a whole number"},
      {"too deep", head + R"("layers": [)" + deep + "]}]}", "nested too deeply"},
      {"nested beyond any document",
       head + R"("layers": []}], "other": )" + std::string(600, '[') + std::string(600, ']') + "}",
       "deeper than 512 levels"},
      {"escaped not a flag",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": {"workspace": "/x", "workspaceKind": "RasterFolder", "dataset": "d", "escaped": 1}}]}]})",
       "dataSource.escaped must be true or false"},
      {"an escape cut short",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": {"workspace": "/x", "workspaceKind": "RasterFolder", "dataset": "caf%E", "escaped": true}}]}]})",
       "dataSource.dataset holds a '%' that is not followed by two hex digits"},
      {"an escape of nothing",
       head +
           R"("layers": [{"kind": "raster", "name": "r", "dataSource": {"workspace": "%zz", "workspaceKind": "RasterFolder", "dataset": "d", "escaped": true}}]}]})",
       "dataSource.workspace holds a '%'"},
      {"selected item out of range",
       head + R"("layers": []}], "selectedItem": {"map": 0, "kind": "layer", "path": [3]}})", "selectedItem.path[0]"},
  };
  for (const auto& c : cases) {
    std::string path = dir / "hostile.qmd";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the reader opens the file. Each case replaces the text of the one before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    try {
      host::ReadMapDocument(path);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const host::Error& e) {
      // The number is the same for every case; the description tells them apart.
      EXPECT_EQ(e.number, 20003) << c.label;
      EXPECT_NE(e.description.find("'" + path + "'"), std::string::npos) << c.label << ": " << e.description;
      // The failure output shows at most 300 characters of the message, so a message that quoted a
      // huge text would not flood the log.
      EXPECT_NE(e.description.find(c.problem), std::string::npos) << c.label << ": " << e.description.substr(0, 300);
    }
  }
  EXPECT_THROW(host::ReadMapDocument(dir / "missing.qmd"), host::Error);
}

// Bytes that are not UTF-8 (names in Latin-1) in a data source and in a
// setting come back as they were, the layer valid; a layer's name in Latin-1
// reads as cp1252. Text that is UTF-8, "%" in it included, is written as it is.
TEST_F(DocumentFile, BytesThatAreNotUtf8ComeBackAsTheyWere) {
  // The folder name holds a byte that is not UTF-8 and also a real percent sign, so the escaping
  // has to deal with both in one text.
  const std::string latin = dir / "caf\xE9 100%";
  std::filesystem::create_directory(latin);
  fixtures::RasterSpec spec;
  spec.width = 2;
  spec.height = 2;
  fixtures::WriteFloatTiff(latin + "/r\xE9sum\xE9.tif", spec, {1, 2, 3, 4});
  // A percent sign in plain ASCII needs no escaping; this layer checks that it is left alone.
  fixtures::WriteFloatTiff(dir / "100% sure.tif", spec, {1, 2, 3, 4});
  auto doc = std::make_shared<host::MapDocument>();
  auto latinLayer = std::make_shared<host::RasterLayer>();
  latinLayer->CreateFromSource(host::RasterSourceForPath(latin + "/r\xE9sum\xE9.tif"));
  latinLayer->SetName("r\xE9sum\xE9");
  auto plain = std::make_shared<host::RasterLayer>();
  plain->CreateFromSource(host::RasterSourceForPath(dir / "100% sure.tif"));
  doc->FocusMap()->AppendLayer(latinLayer);
  doc->FocusMap()->AppendLayer(plain);
  // The first text contains the Latin-1 folder and must be escaped; the second is valid UTF-8 with
  // a percent sign and must not be.
  doc->Streams()["Quarnel.clsExtension"] = {host::Variant(latin + "/"), host::Variant("50% \u00e9")};
  ASSERT_TRUE(latinLayer->Valid());
  const std::string path = dir / "latin.qmd";
  host::WriteMapDocument(*doc, path);

  // The parser rejects text that is not valid UTF-8, so a raw \xE9 byte in the file would already
  // fail here.
  const auto json = nlohmann::json::parse(ReadAll(path));
  const auto& layers = json["maps"][0]["layers"];
  EXPECT_EQ(layers[0]["name"], "r\u00e9sum\u00e9");
  // Byte E9 becomes %E9, and the real percent sign becomes %25. Had it stayed a bare "%", the
  // reader would take it for an escape cut short.
  EXPECT_EQ(layers[0]["dataSource"]["workspace"], dir.path() + "/caf%E9 100%25");
  EXPECT_EQ(layers[0]["dataSource"]["escaped"], true);
  EXPECT_EQ(layers[1]["dataSource"]["dataset"], "100% sure.tif");
  // The missing flag tells the reader to take "100%" literally, so it must not be written for text
  // that was not escaped.
  EXPECT_FALSE(layers[1]["dataSource"].contains("escaped"));
  const auto& stream = json["extensions"]["Quarnel.clsExtension"];
  EXPECT_EQ(stream[0]["escaped"], true);
  EXPECT_FALSE(stream[1].contains("escaped"));

  const auto back = host::ReadMapDocument(path);
  const auto read = back->FocusMap()->Layers(false);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0]->Valid());
  EXPECT_EQ(read[0]->Source()->workspace, latin);
  EXPECT_EQ(read[0]->Source()->dataset, "r\xE9sum\xE9.tif");
  EXPECT_TRUE(read[1]->Valid());
  const auto& values = back->Streams()["Quarnel.clsExtension"];
  // operator[] makes an empty entry if the stream is missing, so the size check is what notices a
  // lost stream.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].ToString(), latin + "/");
  EXPECT_EQ(values[1].ToString(), "50% \u00e9");
  // Produces the text in memory from the document read back: a second round must not escape the
  // names again or change the layer name further.
  EXPECT_EQ(host::MapDocumentText(*back), ReadAll(path));
}

// What the reader cannot read (another extension's stream with a value kind
// it does not know, a section it does not know) is kept and written back
// unchanged, with a warning; only a stream stored anew replaces it.
TEST_F(DocumentFile, WhatTheReaderCannotReadIsWrittenBackUnchanged) {
  // Three of the four streams cannot be read, each for its own reason: an unknown kind, a BSTR
  // that holds a number, and 70000, which is above 32767, the most an I2 can hold. "A.kind" also
  // has a good I4 value, yet the stream is kept as a whole and not read in part.
  std::string text = R"({"format": "quarnel-map-document", "version": 1, "maps": [{"name": "Layers", "layers": []}],
      "extensions": {"A.good": [{"vt": "I4", "v": 3}, {"vt": "BOOL", "v": true}],
                     "A.kind": [{"vt": "CY", "v": 12345678901234}, {"vt": "I4", "v": 1}],
                     "A.type": [{"vt": "BSTR", "v": 3}],
                     "A.range": [{"vt": "I2", "v": 70000}]},
      "otherSection": {"nested": [1, 2.5, "x", null, {"deep": [true]}]}})";
  std::ofstream(dir / "streams.qmd") << text;
  std::vector<std::string> warnings;
  auto doc = host::ReadMapDocument(dir / "streams.qmd", &warnings);
  // Streams() shows just the one that could be read, so the extension of another stream finds
  // nothing there and not half of its values.
  ASSERT_EQ(doc->Streams().size(), 1u);
  EXPECT_EQ(doc->Streams().at("A.good").size(), 2u);
  // One warning for each of the three unread streams and one for the unknown section, which comes
  // last.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_NE(warnings[0].find("kept unread"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[3].find("'otherSection' is not a section"), std::string::npos) << warnings[3];

  doc->Streams()["A.type"] = {host::Variant(int32_t{9})};  // its extension stored it anew
  host::WriteMapDocument(*doc, dir / "saved.qmd");
  std::ifstream in(dir / "saved.qmd");
  const auto saved = nlohmann::json::parse(in);
  const auto original = nlohmann::json::parse(text);
  // Both sides are parsed JSON, so spacing and the order of keys do not count, but every value
  // does, including the 12345678901234 that does not fit in 32 bits.
  EXPECT_EQ(saved["extensions"]["A.kind"], original["extensions"]["A.kind"]);
  EXPECT_EQ(saved["extensions"]["A.range"], original["extensions"]["A.range"]);
  // The value stored anew takes the place of the unread text under the same name; the two must not
  // both be written.
  EXPECT_EQ(saved["extensions"]["A.type"], nlohmann::json::parse(R"([{"vt": "I4", "v": 9}])"));
  EXPECT_EQ(saved["otherSection"], original["otherSection"]);
}

}  // namespace
