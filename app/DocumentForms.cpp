// The forms that make, add to and list map documents: new, add and layers.
#include <cstdio>
#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/DocumentSave.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/TextFiles.h"

namespace app {

namespace {

// Names a layer after its file: "data/roads.shp" gives "roads". A path ending in a separator has
// an empty filename, so the loop steps up to the parent first and "data/grid/" gives "grid".
std::string Stem(const std::string& path) {
  std::filesystem::path p(path);
  while (!p.empty() && p.filename().empty()) p = p.parent_path();  // "grid/"
  return p.stem().string();
}

// Changes only the ASCII letters A to Z. Other bytes pass through untouched, so multi-byte
// characters stay whole and the result does not depend on the locale.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The band is stored counting from 0 and shown counting from 1, so a stored 0 prints as "band 1".
// A source without a band gets no suffix.
std::string SourceText(const std::optional<host::DataSource>& source) {
  if (!source) return "(temporary data)";
  std::string text = source->workspace + "/" + source->dataset;
  if (source->band) text += " band " + std::to_string(*source->band + 1);
  return text;
}

// Prints a group's own line, then calls itself for the members one level deeper, at two spaces per
// level. The group test must come first: whatever is neither a group nor a raster is labelled
// "feature".
void ListLayer(const std::shared_ptr<host::Layer>& layer, int depth) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (auto group = host::TryQuery<host::GroupLayer>(layer)) {
    std::printf("%sgroup: %s\n", indent.c_str(), layer->Name().c_str());
    for (const auto& member : group->Layers()) ListLayer(member, depth + 1);
    return;
  }
  const char* kind = host::TryQuery<host::RasterLayer>(layer) ? "raster" : "feature";
  std::printf("%s%s: %s [%s]%s\n", indent.c_str(), kind, layer->Name().c_str(), SourceText(layer->Source()).c_str(),
              layer->Valid() ? "" : " (invalid)");
}

// Groups are expanded by ListLayer, not here. Standalone tables are held by the map apart from its
// layers, so they need a loop of their own and print without indent after them.
void ListDocument(const host::MapDocument& document) {
  auto map = document.FocusMap();
  for (const auto& layer : map->Layers(false)) ListLayer(layer, 0);
  for (int32_t i = 0; i < map->StandaloneTableCount(); ++i) {
    auto table = map->StandaloneTable(i);
    std::printf("table: %s [%s]%s\n", table->Name().c_str(), SourceText(table->Source()).c_str(),
                table->Valid() ? "" : " (invalid)");
  }
}

// Zero is spelled "no" and takes the plural: 0 gives "no layers", 1 gives "1 layer", 2 gives "2
// layers".
std::string Count(size_t n, const char* one, const char* many) {
  return (n == 0 ? std::string("no") : std::to_string(n)) + " " + (n == 1 ? one : many);
}

// Counts the same Layers(false) list that ListDocument walks, so the summary matches the
// unindented layer lines printed below it.
std::string Contents(const host::Map& map) {
  return Count(map.Layers(false).size(), "layer", "layers") + " and " +
         Count(static_cast<size_t>(map.StandaloneTableCount()), "table", "tables");
}

// The layers and tables made from the data files given on the command line.
struct AddedData {
  // Kept apart from the tables because the map takes the two through different calls. Each list
  // keeps the order of the command line.
  std::vector<std::shared_ptr<host::Layer>> layers;
  std::vector<std::shared_ptr<host::StandaloneTable>> tables;
};

// Through the document's layer factory, with its open errors raised; throws
// naming the file that cannot be added.
AddedData MakeLayers(const std::vector<LayerArgument>& layers) {
  // Results gather here and are returned only once every argument has worked. One failure throws
  // them all away, before the caller has put anything into a document.
  AddedData added;
  for (const auto& item : layers) {
    // Checked before the path is used on the file system or quoted in the messages below.
    RefuseControlCharacters(
        "the --" + std::string(item.kind == host::kFeatureLayerKind ? "features" : item.kind) + " path", item.path);
    if (item.name) RefuseControlCharacters("the --name", *item.name);
    std::error_code ec;
    // A layer inside a geodatabase or a GeoPackage is named by a path below
    // the container; the container must exist.
    const std::filesystem::path container = std::filesystem::path(item.path).parent_path();
    // For "city.gdb/roads" the container is "city.gdb" and the extension ".gdb", so a feature or
    // table argument is tested by whether "city.gdb" exists. Lowercasing lets "CITY.GDB" match
    // too. Rasters are always tested by their full path.
    const std::string ext = Lower(container.extension().string());
    const bool inside = item.kind != host::kRasterLayerKind && (ext == ".gdb" || ext == ".gpkg");
    // With the error code passed in, a failed lookup does not throw but counts as absent, so the
    // user gets this message.
    if (!std::filesystem::exists(inside ? container : std::filesystem::path(item.path), ec))
      throw std::runtime_error("'" + (inside ? container.string() : item.path) + "' does not exist");
    // A name is shown and stored as text: one from a file name in Latin-1
    // reads as cp1252, as the document stores it (the path keeps its bytes).
    std::string name = os::TextAsUtf8(item.name.value_or(Stem(item.path)));
    // A dataset of a container is named as the container names it.
    auto nameOf = [&](const host::DataSource& source) {
      // A name given by the user wins for every kind of source. Without one, only a GeoPackage
      // source takes its dataset's name; the others keep the file's stem.
      return item.name || source.workspaceKind != "GeoPackage" ? name : source.dataset;
    };
    try {
      if (item.kind == host::kRasterLayerKind) {
        added.layers.push_back(host::MakeDocumentLayer(item.kind, name, host::RasterSourceForPath(item.path), true));
      } else if (item.kind == host::kFeatureLayerKind) {
        auto source = host::FeatureSourceForPath(item.path);
        added.layers.push_back(host::MakeDocumentLayer(item.kind, nameOf(source), source, true));
      } else {
        // Any kind other than raster or feature is handled as a table.
        auto source = host::TableSourceForPath(item.path);
        name = nameOf(source);
        auto table = std::make_shared<host::StandaloneTable>();
        table->Create(host::OpenTableSource(source));
        table->SetSource(source);
        table->SetName(name);
        added.tables.push_back(table);
      }
    } catch (const std::exception& e) {
      // Adds the path and kind, which the inner error may lack, so that a failure among several
      // arguments can be traced to one of them.
      throw std::runtime_error("cannot add '" + item.path + "' as a " + item.kind + " layer: " + e.what());
    }
  }
  return added;
}

}  // namespace

// All layers and tables are made before the first is put into the map. Layers go in first, then
// tables, each in the order given; an exception from MakeLayers leaves the caller without a
// document.
std::shared_ptr<host::MapDocument> MakeDocument(const std::vector<LayerArgument>& layers) {
  auto document = std::make_shared<host::MapDocument>();
  auto map = document->FocusMap();
  AddedData added = MakeLayers(layers);
  for (const auto& layer : added.layers) map->AppendLayer(layer);
  for (const auto& table : added.tables) map->AddStandaloneTable(table);
  return document;
}

int RunNew(const Arguments& args) {
  std::error_code ec;
  // exists follows links and is false for a link whose target is gone, so is_symlink is asked as
  // well. Without it, such a link would not count as something already there.
  if (!args.force && (std::filesystem::exists(args.document, ec) || std::filesystem::is_symlink(args.document, ec))) {
    PrintError("'" + args.document + "' already exists: 'quarnel-host add " + args.document +
               " ...' adds layers to it, and --force replaces it with a new document (its layers and settings are "
               "lost)");
    return kExitUsage;
  }
  if (!Succeeds([&] { RefuseControlCharacters("the document path", args.document); })) return kExitUsage;
  std::shared_ptr<host::MapDocument> document;
  // The document is built in memory before anything is saved. Even with --force, a data file that
  // cannot be added ends the form before the old document is replaced.
  if (!Succeeds([&] { document = MakeDocument(args.layers); })) return kExitUsage;
  if (!Succeeds([&] { host::SaveMapDocument(*document, args.document); }, "cannot write '" + args.document + "': ")) {
    return kExitUsage;
  }
  auto map = document->FocusMap();
  std::printf("wrote %s with %s\n", args.document.c_str(), Contents(*map).c_str());
  ListDocument(*document);
  return kExitOk;
}

int RunAdd(const Arguments& args) {
  // ReadDocumentFile has already printed the reason when it returns null, so nothing more is
  // printed here.
  auto document = ReadDocumentFile(args.document);
  if (!document) return kExitUsage;
  AddedData added;
  // Made before the document is touched, so one bad argument adds none of them.
  if (!Succeeds([&] { added = MakeLayers(args.layers); })) return kExitUsage;
  if (!Succeeds([&] { host::AddToMapDocument(*document, added.layers, added.tables); })) return kExitUsage;
  // The first two counts cover what this run added, the last what the whole document now holds.
  std::printf("added %s and %s to %s, which holds %s\n", Count(added.layers.size(), "layer", "layers").c_str(),
              Count(added.tables.size(), "table", "tables").c_str(), args.document.c_str(),
              Contents(*document->FocusMap()).c_str());
  ListDocument(*document);
  return kExitOk;
}

// Only reads and lists. Warnings from the read go to stderr, so stdout carries nothing but the
// list.
int RunLayers(const Arguments& args) {
  auto document = ReadDocumentFile(args.document);
  if (!document) return kExitUsage;
  ListDocument(*document);
  return kExitOk;
}

}  // namespace app
