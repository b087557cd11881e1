#pragma once
// Saving a map document without overwriting what another program wrote: a
// document read from a file (or saved to it) is saved over it only while the
// file still holds what was read (or saved). Writes are atomic.

#include <memory>
#include <string>
#include <vector>

namespace host {

class FeatureLayer;
class Layer;
class MapDocument;
class StandaloneTable;

// Writes the document to `path` and keeps it as the document's path. When
// the file has changed since the document was read from it, or is gone, the
// file stays as it is and the document is written beside it instead (as
// "<name>.unsaved.<ext>", or "<name>.unsaved-2.<ext>" and so on, never over
// a file); error 20004 names both.
void SaveMapDocument(MapDocument& document, const std::string& path);

// Puts `layers` on top of the map of a document read from its file (the
// first of them on top) and `tables` after its standalone tables, in the
// document and in the file; every other part of the file stays as it is.
// When the file has changed since it was read, nothing is written: error
// 20004.
void AddToMapDocument(MapDocument& document, const std::vector<std::shared_ptr<Layer>>& layers,
                      const std::vector<std::shared_ptr<StandaloneTable>>& tables);

// Writes the selection `layer` holds now (SelectedIDs()), the layer being one
// of a document read from its file, into that layer's place in the file;
// every other part of the file stays as it is. When the file has changed
// since it was read, nothing is written: error 20004.
void StoreSelectionInMapDocument(MapDocument& document, const FeatureLayer& layer);

}  // namespace host
