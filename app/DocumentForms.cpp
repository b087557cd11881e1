// The forms that make and list map documents: new and layers.
#include <cstdio>
#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Table.h"

namespace app {

namespace {

std::string Stem(const std::string& path) {
  std::filesystem::path p(path);
  while (!p.empty() && p.filename().empty()) p = p.parent_path();  // "grid/"
  return p.stem().string();
}

std::string SourceText(const std::optional<host::DataSource>& source) {
  if (!source) return "(temporary data)";
  std::string text = source->workspace + "/" + source->dataset;
  if (source->band) text += " band " + std::to_string(*source->band + 1);
  return text;
}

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

void ListDocument(const host::MapDocument& document) {
  auto map = document.FocusMap();
  for (const auto& layer : map->Layers(false)) ListLayer(layer, 0);
  for (int32_t i = 0; i < map->StandaloneTableCount(); ++i) {
    auto table = map->StandaloneTable(i);
    std::printf("table: %s [%s]%s\n", table->Name().c_str(), SourceText(table->Source()).c_str(),
                table->Valid() ? "" : " (invalid)");
  }
}

std::string Count(size_t n, const char* one, const char* many) {
  return (n == 0 ? std::string("no") : std::to_string(n)) + " " + (n == 1 ? one : many);
}

}  // namespace

std::shared_ptr<host::MapDocument> MakeDocument(const std::vector<LayerArgument>& layers) {
  auto document = std::make_shared<host::MapDocument>();
  auto map = document->FocusMap();
  for (const auto& item : layers) {
    std::error_code ec;
    if (!std::filesystem::exists(item.path, ec)) throw std::runtime_error("'" + item.path + "' does not exist");
    std::string name = item.name.value_or(Stem(item.path));
    try {
      if (item.kind == host::kRasterLayerKind) {
        map->AppendLayer(host::MakeDocumentLayer(item.kind, name, host::RasterSourceForPath(item.path), true));
      } else if (item.kind == host::kFeatureLayerKind) {
        map->AppendLayer(host::MakeDocumentLayer(item.kind, name, host::FeatureSourceForPath(item.path), true));
      } else {
        auto source = host::TableSourceForPath(item.path);
        auto table = std::make_shared<host::StandaloneTable>();
        table->Create(host::OpenTableSource(source));
        table->SetSource(source);
        table->SetName(name);
        map->AddStandaloneTable(table);
      }
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot add '" + item.path + "' as a " + item.kind + " layer: " + e.what());
    }
  }
  return document;
}

int RunNew(const Arguments& args) {
  std::shared_ptr<host::MapDocument> document;
  if (!Succeeds([&] { document = MakeDocument(args.layers); })) return kExitUsage;
  if (!Succeeds([&] { host::WriteMapDocument(*document, args.document); }, "cannot write '" + args.document + "': ")) {
    return kExitUsage;
  }
  auto map = document->FocusMap();
  std::printf("wrote %s with %s and %s\n", args.document.c_str(),
              Count(map->Layers(false).size(), "layer", "layers").c_str(),
              Count(static_cast<size_t>(map->StandaloneTableCount()), "table", "tables").c_str());
  ListDocument(*document);
  return kExitOk;
}

int RunLayers(const Arguments& args) {
  std::shared_ptr<host::MapDocument> document;
  std::vector<std::string> warnings;
  if (!Succeeds([&] { document = host::ReadMapDocument(args.document, &warnings); })) return kExitUsage;
  for (const auto& w : warnings) PrintError("warning: " + w);
  ListDocument(*document);
  return kExitOk;
}

}  // namespace app
