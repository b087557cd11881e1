// The splice of `quarnel-host add` on arbitrary documents: layers put on top
// of the map and tables after its tables in a document's own text, every
// other part of it kept as it stands. Whatever the reader accepts, the
// splice must accept; the spliced text must read back as the document read
// from the original text with the same layers and tables added in memory.
//
// An input is a document's text, optionally followed by a NUL byte and the
// bytes of the added layers' name and file name (any bytes: Latin-1, "%",
// separators), so that names which need escaping are spliced too.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/host/app/DataSource.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/os/Error.h"

namespace {

using nlohmann::json;

// A folder of its own, empty, so that neither the document's layers nor the
// added ones open anything real.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/quarnel-fuzz-add-XXXXXX";
    if (!::mkdtemp(name)) quarnel::fuzz::Fault("cannot make a temporary folder");
    return std::string(name);
  }();
  return folder;
}

struct Added {
  std::vector<std::shared_ptr<host::Layer>> layers;
  std::vector<std::shared_ptr<host::StandaloneTable>> tables;
};

host::DataSource Source(const std::string& workspace, const char* kind, const std::string& dataset,
                        std::optional<int32_t> band = std::nullopt) {
  host::DataSource s;
  s.workspace = workspace;
  s.workspaceKind = kind;
  s.dataset = dataset;
  s.band = band;
  return s;
}

// What `add` makes of a raster, a shapefile and a table named by `name`;
// the name's length leaves out the shapefile or the table, so that one
// layer, two, and no table are spliced too.
Added MakeAdded(const std::string& name) {
  const std::string folder = Folder() + "/" + name;
  std::optional<int32_t> band;
  if (name.size() % 3 != 0) band = static_cast<int32_t>(name.size() % 3) - 1;
  Added a;
  a.layers.push_back(
      host::MakeDocumentLayer(host::kRasterLayerKind, name, Source(folder, "RasterFolder", name + ".tif", band)));
  if (name.size() % 2 == 0)
    a.layers.push_back(host::MakeDocumentLayer(host::kFeatureLayerKind, name + " zones",
                                               Source(Folder(), "Shapefile", name + "_zones")));
  if (name.size() % 5 != 1) {
    auto table = std::make_shared<host::StandaloneTable>();
    table->CreateFromSource(Source(Folder(), "Shapefile", name + ".dbf"));
    table->SetName(name);
    a.tables.push_back(table);
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::fuzz::InstallSilentDriver();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string text = input.substr(0, nul);
  std::string name = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  if (name.empty() || name.size() > 200) name = "caf\xE9 100%";
  const std::string path = Folder() + "/map.json";

  std::shared_ptr<host::MapDocument> document;
  try {
    document = host::ParseMapDocument(text, path);
  } catch (const os::Error&) {
    return 0;  // `add` refuses it before any splice
  }
  const Added added = MakeAdded(name);
  std::string spliced;
  try {
    spliced = host::MapDocumentTextWithAdded(text, path, added.layers, added.tables);
  } catch (const std::exception& e) {
    quarnel::fuzz::Fault(std::string("a document the reader takes is refused by the splice: ") + e.what());
  }

  // Without what was put in, and with the selected layer's index as it was,
  // the file is the one given: nothing else moved, nothing the reader skips
  // (a key it does not know inside a map or a layer) lost.
  {
    const json original = json::parse(text);
    json back = json::parse(spliced);
    json& map = back["maps"][0];
    const json& was = original["maps"][0];
    auto& layers = map["layers"];
    layers.erase(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(added.layers.size()));
    if (!was.contains("layers")) map.erase("layers");
    auto& tables = map["standaloneTables"];
    tables.erase(tables.end() - static_cast<std::ptrdiff_t>(added.tables.size()), tables.end());
    if (!was.contains("standaloneTables")) map.erase("standaloneTables");
    if (auto it = back.find("selectedItem"); it != back.end() && it->is_object() && (*it)["kind"] == "layer")
      (*it)["path"][0] = (*it)["path"][0].get<int64_t>() - static_cast<int64_t>(added.layers.size());
    if (back != original) quarnel::fuzz::Fault("the splice changed a part of the document it does not add to");
  }

  // The same additions in memory, as AddToMapDocument makes them.
  auto map = document->FocusMap();
  for (auto it = added.layers.rbegin(); it != added.layers.rend(); ++it) map->AddLayer(*it);
  for (const auto& table : added.tables) map->AddStandaloneTable(table);
  const std::string expected = host::MapDocumentText(*document);
  try {
    const auto again = host::ParseMapDocument(spliced, path);
    if (host::MapDocumentText(*again) != expected)
      quarnel::fuzz::Fault("the spliced document reads back other than the document with its additions");
  } catch (const std::exception& e) {
    quarnel::fuzz::Fault(std::string("the spliced document is refused: ") + e.what());
  }
  return 0;
}
