#pragma once
// The map document: one map (the focus map, also the active view), the
// selected item of the table of contents, the table windows' state and each
// extension's persisted stream.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Variant.h"
#include "platform/host/app/Map.h"

namespace host {

// The state of a table window kept with the document (nothing is shown).
struct TableWindowState {
  std::string table;  // the standalone table's or layer's name
  int32_t selectionAction = 2;
  bool showAliasNames = true;
  int32_t fieldOrder = 0;
  bool visible = false;
};

class MapDocument : public os::Object {
 public:
  MapDocument() : map_(std::make_shared<host::Map>("Layers")) {}
  std::string ClassName() const override { return "MapDocument"; }

  std::shared_ptr<host::Map> FocusMap() const { return map_; }
  int32_t MapCount() const { return 1; }
  std::shared_ptr<host::Map> Map(int32_t index) const;  // only 0
  std::shared_ptr<host::ActiveView> ActiveView() const { return map_; }
  void SetMap(std::shared_ptr<host::Map> map) { map_ = std::move(map); }

  // A Layer, a StandaloneTable or null.
  std::shared_ptr<os::Object> SelectedItem() const { return selected_; }
  void SetSelectedItem(std::shared_ptr<os::Object> item) { selected_ = std::move(item); }

  void AddLayer(std::shared_ptr<Layer> layer);
  void UpdateContents();  // recorded
  void UpdateDocument();  // recorded; marks the document dirty

  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  // A digest of what the file at Path() held when the document was read from
  // it or last saved to it: a save tells by it whether another program has
  // written the file since. None for a document never read or saved.
  const std::optional<size_t>& FileDigest() const { return fileDigest_; }
  void SetFileDigest(std::optional<size_t> digest) { fileDigest_ = digest; }

  // Persisted streams keyed by the extension's program identifier.
  std::map<std::string, std::vector<Variant>>& Streams() { return streams_; }
  const std::map<std::string, std::vector<Variant>>& Streams() const { return streams_; }
  std::vector<TableWindowState>& TableWindows() { return tableWindows_; }
  const std::vector<TableWindowState>& TableWindows() const { return tableWindows_; }
  // What the reader keeps without understanding it, as JSON text, so that
  // saving writes it back unchanged: another extension's stream it cannot
  // read (keyed by program identifier; a stream stored under the same
  // identifier replaces it) and top-level sections it does not know (keyed
  // by name).
  std::map<std::string, std::string>& UnreadStreams() { return unreadStreams_; }
  const std::map<std::string, std::string>& UnreadStreams() const { return unreadStreams_; }
  std::map<std::string, std::string>& UnknownSections() { return unknownSections_; }
  const std::map<std::string, std::string>& UnknownSections() const { return unknownSections_; }

 private:
  std::shared_ptr<host::Map> map_;
  std::shared_ptr<os::Object> selected_;
  std::string path_;
  bool dirty_ = false;
  std::optional<size_t> fileDigest_;
  std::map<std::string, std::vector<Variant>> streams_;
  std::vector<TableWindowState> tableWindows_;
  std::map<std::string, std::string> unreadStreams_;
  std::map<std::string, std::string> unknownSections_;
};

}  // namespace host
