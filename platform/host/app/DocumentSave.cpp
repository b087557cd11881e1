#include "platform/host/app/DocumentSave.h"

#include <filesystem>

#include "platform/host/Error.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/MapDocument.h"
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

// "<folder>/<stem>.unsaved<.ext>", numbered from 2 while one exists.
std::string SideCopyPath(const std::string& path) {
  const std::filesystem::path p(os::FollowLinks(path));
  const std::string stem = p.stem().string();
  const std::string extension = p.extension().string();
  for (int n = 1;; ++n) {
    const std::string name = stem + ".unsaved" + (n == 1 ? std::string() : "-" + std::to_string(n)) + extension;
    const std::string candidate = (p.parent_path() / name).string();
    if (!os::PathExists(candidate)) return candidate;
  }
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
  const std::string side = SideCopyPath(path);
  try {
    os::WriteFileAtomic(side, text);
    description += "; this document is saved as '" + side + "' instead";
  } catch (const std::exception& e) {
    description += "; saving this document as '" + side + "' failed too: " + e.what();
  }
  throw Error(err::WriteFailed, kSaveSource, description);
}

void AddToMapDocument(MapDocument& document, const std::vector<std::shared_ptr<Layer>>& layers,
                      const std::vector<std::shared_ptr<StandaloneTable>>& tables) {
  const std::string path = document.Path();
  std::string text;
  switch (StateOf(document, path, &text)) {
    case FileState::NotFromThisFile:
      throw Error(err::InvalidArgument, kSaveSource, "Cannot add to a document that was not read from a file");
    case FileState::Changed:
      throw Error(err::WriteFailed, kSaveSource,
                  "Cannot add to '" + path +
                      "': another program has changed or removed the file since it was read; nothing was written");
    case FileState::Unchanged:
      break;
  }
  const std::string added = MapDocumentTextWithAdded(text, path, layers, tables);
  os::WriteFileAtomic(path, added);
  auto map = document.FocusMap();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) map->AddLayer(*it);
  for (const auto& table : tables) map->AddStandaloneTable(table);
  document.SetFileDigest(DocumentTextDigest(added));
}

}  // namespace host
