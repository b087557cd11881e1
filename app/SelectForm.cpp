// The select form: a feature layer's selection, chosen by an attribute filter
// and stored in the map document, where the commands that use "selected
// features only" find it.
#include <cstdio>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/host/app/DocumentSave.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/QueryFilter.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/OgrTable.h"

namespace app {

namespace {

std::string InQuotes(const std::string& text) { return "'" + text + "'"; }

// A filter that reads the layer for longer is stopped, and nothing selected.
constexpr int32_t kSelectTimeLimitSeconds = 60;

// The feature layer the arguments name, or null after saying why not.
std::shared_ptr<host::FeatureLayer> NamedLayer(const host::Map& map, const Arguments& args) {
  std::vector<std::shared_ptr<host::FeatureLayer>> named;
  std::vector<std::string> featureNames;
  // Set when a layer of another kind bears the wanted name, so that the message can explain why it
  // was passed over.
  bool otherKind = false;
  for (const auto& layer : map.Layers(true)) {
    auto feature = host::TryQuery<host::FeatureLayer>(layer);
    if (feature) featureNames.push_back(InQuotes(layer->Name()));
    if (layer->Name() != args.layer) continue;
    if (feature)
      named.push_back(feature);
    else
      otherKind = true;
  }
  if (named.empty()) {
    std::string why = InQuotes(args.document) + " has no feature layer " + InQuotes(args.layer);
    if (otherKind) why += " (a raster or group layer has that name; only feature layers have a selection)";
    std::string list;
    // Joins the names as a sentence does: three layers give 'a', 'b' and 'c', two give 'a' and
    // 'b'.
    for (size_t i = 0; i < featureNames.size(); ++i)
      list += (i == 0 ? "" : i + 1 == featureNames.size() ? " and " : ", ") + featureNames[i];
    PrintError(why + (featureNames.empty() ? "; it holds no feature layer" : "; its feature layers are " + list));
    return nullptr;
  }
  // An occurrence of 0 means none was given, which is enough only while the name is unique.
  // Otherwise the matches are listed with their data sources, numbered in the order that
  // --occurrence counts them.
  if (args.occurrence == 0 && named.size() > 1) {
    std::string which;
    for (size_t i = 0; i < named.size(); ++i) {
      const auto& source = named[i]->Source();
      which += "\n  --occurrence " + std::to_string(i + 1) + ": " +
               (source ? source->workspace + "/" + source->dataset : std::string("(temporary data)"));
    }
    PrintError(InQuotes(args.document) + " has " + std::to_string(named.size()) + " feature layers named " +
               InQuotes(args.layer) + "; say which with --occurrence:" + which);
    return nullptr;
  }
  // Occurrences count from 1, so k is checked against the size before k - 1 serves as the index.
  // With two matches, --occurrence 3 is refused here.
  const size_t k = args.occurrence == 0 ? 1 : static_cast<size_t>(args.occurrence);
  if (k > named.size()) {
    PrintError(InQuotes(args.document) + " has " + std::to_string(named.size()) + " feature layer" +
               (named.size() == 1 ? "" : "s") + " named " + InQuotes(args.layer) + ", not " + std::to_string(k));
    return nullptr;
  }
  return named[k - 1];
}

}  // namespace

// Goes from the document to the named layer and its data, selects, and only then stores. Every
// failure before the store returns kExitUsage with the document as it was read, so a bad filter or
// a timeout does not replace the stored selection.
int RunSelect(const Arguments& args) {
  // A selection only reads: the data open read-only, so that nothing a
  // filter holds can write into them.
  const host::ReadOnlyOpens readOnly;
  auto document = ReadDocumentFile(args.document);
  if (!document) return kExitUsage;
  auto layer = NamedLayer(*document->FocusMap(), args);
  if (!layer) return kExitUsage;
  auto featureClass = layer->FeatureClass();
  // A layer can be listed in the document although its data do not open; this is caught before the
  // feature class is used.
  if (!layer->Valid() || !featureClass) {
    PrintError("the data of the layer " + InQuotes(args.layer) + " do not open, so nothing can be selected in it");
    return kExitUsage;
  }
  int32_t total = 0;
  if (!Succeeds(
          [&] {
            // Counted without a filter, as the whole that the closing message measures the
            // selection against.
            total = featureClass->FeatureCount(nullptr);
            // Clearing leaves the lambda early but not the function: the empty selection is still
            // stored below. It also means args.where is read only when --clear is absent, and it
            // must hold a value then.
            if (args.clear) {
              layer->Selection()->Clear();
              return;
            }
            host::QueryFilter filter;
            filter.SetWhereClause(*args.where);
            // Has to be set before Select runs the filter. Running over the limit is expected to
            // arrive as an exception, which Succeeds prints with the layer's name.
            filter.SetTimeLimitSeconds(kSelectTimeLimitSeconds);
            layer->Select(featureClass->Select(&filter)->IDs());
          },
          "cannot select in the layer " + InQuotes(args.layer) + ": ")) {
    return kExitUsage;
  }
  if (!Succeeds([&] { host::StoreSelectionInMapDocument(*document, *layer); },
                "cannot store the selection in " + InQuotes(args.document) + ": ")) {
    return kExitUsage;
  }
  // Counted from the layer after storing, so the message gives what the layer holds: 12 selected
  // of 300 prints "12 of 300 features", an empty result "none of 300 features", still with
  // kExitOk.
  const size_t selected = layer->SelectedIDs().size();
  std::printf("%s of %d features of the layer '%s' selected in %s\n",
              selected == 0 ? "none" : std::to_string(selected).c_str(), total, layer->Name().c_str(),
              args.document.c_str());
  return kExitOk;
}

}  // namespace app
