// Saving a map document over its file only while the file holds what was
// read or saved: a file another program wrote meanwhile is left alone and the
// document is saved beside it.
#include "platform/host/app/DocumentSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/Layer.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace {

// A group layer needs no data source, so these tests can tell layers apart by name without writing
// any dataset.
std::shared_ptr<host::GroupLayer> Group(const std::string& name) {
  auto group = std::make_shared<host::GroupLayer>();
  group->SetName(name);
  return group;
}

// Reads the file anew, so a check sees what reached the disk and not the document in memory. Names
// come in map order, top layer first.
std::vector<std::string> LayerNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& layer : host::ReadMapDocument(path)->FocusMap()->Layers(false)) names.push_back(layer->Name());
  return names;
}

TEST(DocumentSave, SavesOverItsFileUntilAnotherProgramWritesIt) {
  fixtures::TempDir dir;
  const std::string path = dir / "map.qmd";
  host::WriteMapDocument(host::MapDocument(), path);
  auto document = host::ReadMapDocument(path);
  document->AddLayer(Group("first"));
  host::SaveMapDocument(*document, path);
  document->AddLayer(Group("second"));
  host::SaveMapDocument(*document, path);  // what it saved is what it compares with
  // AddLayer puts the new layer on top, so the latest name comes first.
  EXPECT_EQ(LayerNames(path), (std::vector<std::string>{"second", "first"}));

  // One more newline leaves the JSON and its meaning as they were, but the bytes differ, and that
  // is enough to count as a change.
  const std::string theirs = os::ReadFile(path) + "\n";
  std::ofstream(path, std::ios::binary) << theirs;
  document->AddLayer(Group("third"));
  // Saves twice against the changed file. A refused save does not make the other program's text
  // the new basis, so the second is refused too; it finds map.unsaved.qmd taken and goes to
  // map.unsaved-2.qmd.
  for (const char* side : {"map.unsaved.qmd", "map.unsaved-2.qmd"}) {
    SCOPED_TRACE(side);
    try {
      host::SaveMapDocument(*document, path);
      ADD_FAILURE() << "saved over a file another program wrote";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, 20004);
      EXPECT_NE(e.description.find("Cannot save '" + path + "': another program has changed"), std::string::npos)
          << e.description;
      EXPECT_NE(e.description.find("saved as '" + dir / side + "' instead"), std::string::npos) << e.description;
    }
    // Both hold after the exception: the other program's file is untouched, and the file beside it
    // has the complete document.
    EXPECT_EQ(os::ReadFile(path), theirs);
    EXPECT_EQ(LayerNames(dir / side), (std::vector<std::string>{"third", "second", "first"}));
  }
  // Saved elsewhere, the document belongs to that file.
  host::SaveMapDocument(*document, dir / "elsewhere.qmd");
  EXPECT_EQ(os::ReadFile(path), theirs);
  host::SaveMapDocument(*document, dir / "elsewhere.qmd");

  std::filesystem::remove(dir / "elsewhere.qmd");
  EXPECT_THROW(host::SaveMapDocument(*document, dir / "elsewhere.qmd"), host::Error);  // removed meanwhile
}

// AddToMapDocument gets no path: it writes to the file the document was read from. Layers go in
// with their given order kept.
TEST(DocumentSave, AddingRefusesAFileChangedSinceItWasRead) {
  fixtures::TempDir dir;
  const std::string path = dir / "map.qmd";
  host::WriteMapDocument(host::MapDocument(), path);
  auto document = host::ReadMapDocument(path);
  host::AddToMapDocument(*document, {Group("top"), Group("below")}, {});
  EXPECT_EQ(LayerNames(path), (std::vector<std::string>{"top", "below"}));
  EXPECT_EQ(document->FocusMap()->Layer(0)->Name(), "top");
  host::AddToMapDocument(*document, {Group("again")}, {});  // its own write is no change

  // The added blank keeps the file readable, so the refusal comes from the comparison and not from
  // a parsing error.
  std::ofstream(path, std::ios::app) << " ";
  const std::string theirs = os::ReadFile(path);
  EXPECT_THROW(host::AddToMapDocument(*document, {Group("late")}, {}), host::Error);
  EXPECT_EQ(os::ReadFile(path), theirs);
}

}  // namespace
