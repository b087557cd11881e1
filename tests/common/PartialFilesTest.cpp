// Tables written under a hidden partial name: created exclusively, moved
// under their name with their companions only when that name is free (a
// dangling link included), removed when not published; and the start-up
// clean-up of what a dead process left: its partial files and the temporary
// grids it claimed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/PartialFiles.h"
#include "common/Paths.h"
#include "common/TemporaryGrids.h"
#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> AllEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A process id that no process has any more.
std::string DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return std::to_string(child);
}

TEST(PartialFile, IsPublishedWithItsCompanionsOnlyUnderAFreeName) {
  fixtures::TempDir dir;
  struct Case {
    const char* what;
    const char* existing;  // what has the final name first: "", "file", "link"
    bool published;
  } cases[] = {{"a free name", "", true}, {"a file of the name", "file", false}, {"a dangling link", "link", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : AllEntries(dir.path())) fs::remove_all(dir / e);
    const std::string finalPath = dir / "t.dbf";
    const std::string outside = dir / "outside.dbf";
    if (std::string(c.existing) == "file") Write(finalPath, "old");
    if (std::string(c.existing) == "link") fs::create_symlink(outside, finalPath);
    EXPECT_EQ(ExistFileDir(finalPath), *c.existing != 0);
    {
      PartialFile partial(finalPath);
      EXPECT_EQ(partial.PartialPath().rfind(dir / ".t.quarnel-partial-", 0), 0u) << partial.PartialPath();
      partial.Create();
      // Made exclusively: a second creation of the same name fails.
      EXPECT_THROW(partial.Create(), os::Error);
      Write(partial.PartialPath(), "rows");
      Write(dir / (partial.PartialStem() + ".cpg"), "UTF-8");
      if (c.published) {
        partial.Publish();
      } else {
        EXPECT_THROW(partial.Publish(), os::Error);
      }
    }
    if (c.published) {
      EXPECT_EQ(AllEntries(dir.path()), (std::vector<std::string>{"t.cpg", "t.dbf"}));
      EXPECT_EQ(os::ReadFile(finalPath), "rows");
    } else {
      // Nothing written over or through what was there; the partial files go.
      EXPECT_EQ(AllEntries(dir.path()), std::vector<std::string>{"t.dbf"});
      EXPECT_FALSE(fs::exists(outside));
      if (std::string(c.existing) == "file") {
        EXPECT_EQ(os::ReadFile(finalPath), "old");
      }
    }
  }
}

TEST(DeadRunLeftovers, GoWhileALiveProcessKeepsItsOwn) {
  fixtures::TempDir dir;
  const std::string dead = DeadProcess();
  // A dead run's partial table, its claimed temporary grid (a reservation
  // never written) and a grid it claimed but never made.
  Write(dir / (".cells.quarnel-partial-" + dead + "-0.csv"), "half");
  os::CreateFolder(dir / "temp");
  Write(dir / "temp/.quarnel-pending", "");
  Write(dir / (".temp.quarnel-temporary-" + dead), "");
  Write(dir / (".CS_Temp.quarnel-temporary-" + dead), "");
  // This process's claim, and a user's grid of another name.
  ClaimTemporaryGrid(dir.path(), "temp_2");
  os::CreateFolder(dir / "temp_2");
  os::CreateFolder(dir / "mine");
  RemoveDeadRunLeftovers(dir.path());
  const std::string live = ".temp_2.quarnel-temporary-" + std::to_string(getpid());
  EXPECT_EQ(AllEntries(dir.path()), (std::vector<std::string>{live, "mine", "temp_2"}));
  ReleaseTemporaryGrid(dir.path(), "temp_2");
  EXPECT_EQ(AllEntries(dir.path()), (std::vector<std::string>{"mine", "temp_2"}));
}

// Deleting a temporary grid first lets the results still reading it take
// their cells off it. A Stop heard meanwhile ends the delete; the grid stays
// held, and the run's clean-up deletes it and frees its claim.
TEST(TemporaryGridsHeld, AGridWhoseDeleteWasStoppedGoesAtTheCleanUp) {
  struct Stopped {};
  struct StoppedReader final : host::PendingWork {
    void CommitPending() override { throw Stopped{}; }
  };
  fixtures::TempDir dir;
  TemporaryGrids temporaries(dir.path());
  temporaries.NoteInfoFolder();
  const std::string name = temporaries.NewGridName();
  auto workspace =
      host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0));
  auto grid = workspace->CreateRasterDataset(name, "GRID", host::Point(0, 0), 2, 1, 1, 1, 1, host::pixel_type::S32,
                                             nullptr, true);
  auto raster = grid->CreateDefaultRaster();
  auto block = raster->CreatePixelBlock(host::PixelPair(2, 1));
  for (int x = 0; x < 2; ++x) block->SetVal(0, x, 0, host::Variant(x + 1));
  raster->Write(host::PixelPair(0, 0), *block);
  grid->Flush();
  temporaries.Hold(grid);

  auto reader = std::make_shared<StoppedReader>();
  host::DatasetRegistry::Instance().RegisterReader(dir / name, reader);
  EXPECT_THROW(temporaries.DeleteGrid(), Stopped);
  EXPECT_TRUE(temporaries.Holds());
  EXPECT_TRUE(fs::is_directory(dir / name));
  reader.reset();  // the stopped run's results go as it unwinds
  temporaries.RemoveAll();
  EXPECT_FALSE(temporaries.Holds());
  EXPECT_EQ(AllEntries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quarnel
