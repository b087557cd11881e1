#include "platform/host/app/DocumentSave.h"

#include <filesystem>

#include "platform/host/Error.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"

namespace host {

namespace {

const char* kSaveSource = "MapDocument";

enum class FileState { NotFromThisFile, Unchanged, Changed };

// Whether the file at `path` still holds what the document was read from or
// saved as; its text then goes to `text`. A file gone counts as changed.
FileState StateOf(const MapDocument& document, const std::string& path, std::string* text = nullptr) {
  if (!document.FileDigest() || document.Path().empty() || DocumentPath(document.Path()) != DocumentPath(path))
    return FileState::NotFromThisFile;
  std::string now;
  try {
    if (!os::IsRegularFile(path)) return FileState::Changed;
    now = os::ReadFile(path);
  } catch (const std::exception&) {
    return FileState::Changed;
  }
  if (DocumentTextDigest(now) != *document.FileDigest()) return FileState::Changed;
  if (text) *text = std::move(now);
  return FileState::Unchanged;
}

// "<folder>/<stem>.unsaved<.ext>" numbered n: "<stem>.unsaved-2<.ext>" from 2 on.
std::string SideCopyPath(const std::string& path, int n) {
  const std::filesystem::path p(os::FollowLinks(path));
  const std::string name =
      p.stem().string() + ".unsaved" + (n == 1 ? std::string() : "-" + std::to_string(n)) + p.extension().string();
  return (p.parent_path() / name).string();
}

// Saves text beside path under the first side-copy name that nothing has
// (a link of any kind, a dangling one included, is a taken name; nothing is
// written through one) and returns that name.
std::string WriteSideCopy(const std::string& path, const std::string& text) {
  constexpr int kMaxSideCopies = 10000;
  for (int n = 1; n <= kMaxSideCopies; ++n) {
    const std::string candidate = SideCopyPath(path, n);
    std::error_code ec;
    // A name that cannot be looked at is tried: the write says why it fails.
    const auto type = std::filesystem::symlink_status(candidate, ec).type();
    if (!ec && type != std::filesystem::file_type::not_found) continue;
    try {
      os::WriteNewFile(candidate, text);
      return candidate;
    } catch (const os::Error& e) {
      if (e.number != os::err::AlreadyExists) throw;  // taken meanwhile: the next name
    }
  }
  throw os::Error(
      os::err::AlreadyExists, kSaveSource,
      "every name from '" + SideCopyPath(path, 1) + "' to '" + SideCopyPath(path, kMaxSideCopies) + "' is taken");
}

}  // namespace

void SaveMapDocument(MapDocument& document, const std::string& path) {
  const std::string text = MapDocumentText(document);
  if (StateOf(document, path) != FileState::Changed) {
    os::WriteFileAtomic(path, text);
    document.SetPath(DocumentPath(path));
    document.SetFileDigest(DocumentTextDigest(text));
    return;
  }
  std::string description = "Cannot save '" + path +
                            "': another program has changed or removed the file since it was read, so it is left as "
                            "that program made it";
  try {
    const std::string side = WriteSideCopy(path, text);
    description += "; this document is saved as '" + side + "' instead";
  } catch (const std::exception& e) {
    description += "; saving this document beside it failed too: " + std::string(e.what());
  }
  throw Error(err::WriteFailed, kSaveSource, description);
}

namespace {

// The text of the file a document was read from, while it still holds what
// was read; `doing` ("add to") names the change refused otherwise.
std::string UnchangedText(const MapDocument& document, const std::string& doing) {
  const std::string path = document.Path();
  std::string text;
  switch (StateOf(document, path, &text)) {
    case FileState::NotFromThisFile:
      throw Error(err::InvalidArgument, kSaveSource, "Cannot " + doing + " a document that was not read from a file");
    case FileState::Changed:
      throw Error(err::WriteFailed, kSaveSource,
                  "Cannot " + doing + " '" + path +
                      "': another program has changed or removed the file since it was read; nothing was written");
    case FileState::Unchanged:
      break;
  }
  return text;
}

// Where a layer sits in the document's nested layer lists, top level first.
bool FindLayer(const std::vector<std::shared_ptr<Layer>>& layers, const Layer& target, std::vector<size_t>& path) {
  for (size_t i = 0; i < layers.size(); ++i) {
    path.push_back(i);
    if (layers[i].get() == &target) return true;
    if (auto group = TryQuery<GroupLayer>(layers[i]); group && FindLayer(group->Layers(), target, path)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

void AddToMapDocument(MapDocument& document, const std::vector<std::shared_ptr<Layer>>& layers,
                      const std::vector<std::shared_ptr<StandaloneTable>>& tables) {
  const std::string text = UnchangedText(document, "add to");
  const std::string added = MapDocumentTextWithAdded(text, document.Path(), layers, tables);
  os::WriteFileAtomic(document.Path(), added);
  auto map = document.FocusMap();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) map->AddLayer(*it);
  for (const auto& table : tables) map->AddStandaloneTable(table);
  document.SetFileDigest(DocumentTextDigest(added));
}

void StoreSelectionInMapDocument(MapDocument& document, const FeatureLayer& layer) {
  std::vector<size_t> place;
  if (!FindLayer(document.FocusMap()->Layers(false), layer, place))
    throw Error(err::InvalidArgument, kSaveSource, "The layer '" + layer.Name() + "' is not a layer of the document");
  const std::string text = UnchangedText(document, "store a selection in");
  const std::string changed = MapDocumentTextWithSelection(text, document.Path(), place, layer.SelectedIDs());
  os::WriteFileAtomic(document.Path(), changed);
  document.SetFileDigest(DocumentTextDigest(changed));
}

}  // namespace host
