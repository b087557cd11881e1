#pragma once
// The map document file: JSON, human-readable. Reading checks every value
// and loads nothing half-way: a malformed or hostile file raises error 20003
// naming the file and the problem. Writing is atomic.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/app/DataSource.h"
#include "platform/host/app/MapDocument.h"

namespace host {

// Limits that keep a hostile document from exhausting memory.
inline constexpr size_t kMaxDocumentBytes = 256u * 1024u * 1024u;
inline constexpr size_t kMaxStreamValues = 1000000;
inline constexpr size_t kMaxStringBytes = 4u * 1024u * 1024u;
inline constexpr int kMaxGroupDepth = 32;
inline constexpr int kMaxNestingDepth = 512;

// The layer kinds of a document's "kind" field that name data.
inline constexpr const char* kRasterLayerKind = "raster";
inline constexpr const char* kFeatureLayerKind = "feature";

class Layer;
class StandaloneTable;

// The document's layer factory: a raster or feature layer (by its kind as
// above) named `name`, on `source` when there is one (temporary data have
// none). Data that do not open make an invalid layer, as when a document
// names missing data; with raiseOpenErrors their error is raised instead.
// Another kind: error 5.
std::shared_ptr<Layer> MakeDocumentLayer(const std::string& kind, const std::string& name,
                                         const std::optional<DataSource>& source, bool raiseOpenErrors = false);

// Problems that drop a part of the document without failing it (an
// extension's stream with an unknown kind) are added to warnings.
std::shared_ptr<MapDocument> ReadMapDocument(const std::string& path, std::vector<std::string>* warnings = nullptr);
std::shared_ptr<MapDocument> ParseMapDocument(const std::string& text, const std::string& path,
                                              std::vector<std::string>* warnings = nullptr);

std::string MapDocumentText(const MapDocument& document);
// Writes the file as the document holds it (DocumentSave.h saves a document
// without overwriting another program's changes).
void WriteMapDocument(const MapDocument& document, const std::string& path);

// `text`, the file of a document read from `path`, with `layers` on top of
// its map's layers (the first of them on top) and `tables` after its
// standalone tables; every other part stays as the text has it.
std::string MapDocumentTextWithAdded(const std::string& text, const std::string& path,
                                     const std::vector<std::shared_ptr<Layer>>& layers,
                                     const std::vector<std::shared_ptr<StandaloneTable>>& tables);

// `text`, the file of a document read from `path`, with the feature layer at
// `layerPath` (its index in the map's layers, then in each group down to it)
// selecting `ids`; every other part stays as the text has it.
std::string MapDocumentTextWithSelection(const std::string& text, const std::string& path,
                                         const std::vector<size_t>& layerPath, const std::vector<int32_t>& ids);

// A document file's path as MapDocument::Path() holds it: absolute, with
// "." and ".." folded.
std::string DocumentPath(const std::string& path);
// What MapDocument::FileDigest() keeps of a file's text.
size_t DocumentTextDigest(const std::string& text);

}  // namespace host
