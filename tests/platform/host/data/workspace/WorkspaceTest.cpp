// Workspaces opened from paths: kinds, listings, refusals, delete and rename.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/data/Dataset.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;
namespace fs = std::filesystem;

// Opens workspaces through their factories on files written into a temporary folder of each test,
// then checks what they list, open, refuse, rename and delete. Refusals are compared by the number
// of the host::Error thrown: ErrorNumber runs a call and returns that number, or 0 if the call
// returns normally, so an unexpected success shows up as a mismatch. Exceptions of other types
// pass through it and fail the test. Where the message matters too, the tests catch the error
// themselves.
int ErrorNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const host::Error& e) {
    return e.number;
  }
  return 0;
}

TEST(WorkspaceFactories, RefuseMissingPathsAndPersonalGeodatabases) {
  fixtures::TempDir dir;
  // Lies inside the fresh temporary folder and is never created, so it is certain to be missing.
  std::string missing = dir / "nowhere";
  struct Case {
    const char* what;
    std::shared_ptr<WorkspaceFactory> factory;
  } cases[] = {{"raster folder", std::make_shared<RasterFolderWorkspaceFactory>()},
               {"shapefile folder", std::make_shared<ShapefileWorkspaceFactory>()},
               {"text folder", std::make_shared<TextFileWorkspaceFactory>()},
               {"file geodatabase", std::make_shared<FileGeodatabaseWorkspaceFactory>()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Caught here and not through ErrorNumber, because the message must also name the missing
    // path.
    try {
      c.factory->OpenFromFile(missing);
      ADD_FAILURE() << "opened a missing folder";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::CannotOpen);
      EXPECT_NE(e.description.find(missing), std::string::npos) << e.description;
    }
    // Asking about a missing path is no error: the answer is false, where opening it throws.
    EXPECT_FALSE(c.factory->IsWorkspace(missing));
  }
  PersonalGeodatabaseWorkspaceFactory personal;
  // Neither .mdb file exists, yet the error is the one for personal geodatabases and not
  // CannotOpen: the kind of path decides before its absence does.
  EXPECT_EQ(ErrorNumber([&] { personal.OpenFromFile(dir / "a.mdb"); }), err::PersonalGeodatabase);
  EXPECT_EQ(ErrorNumber([&] { personal.Create(dir.path(), "a.mdb", nullptr); }), err::PersonalGeodatabase);
  EXPECT_FALSE(personal.IsWorkspace(dir / "a.mdb"));
  // A factory of another kind gives the same refusal for an .mdb path, although it reports
  // CannotOpen for a missing folder.
  EXPECT_EQ(ErrorNumber([&] { RasterFolderWorkspaceFactory().OpenFromFile(dir / "b.mdb"); }), err::PersonalGeodatabase);
  // The same call was checked above to throw, so this block looks at the message alone.
  try {
    personal.OpenFromFile(dir / "a.mdb");
  } catch (const host::Error& e) {
    EXPECT_EQ(e.description,
              "Personal geodatabases (.mdb) are not supported on this platform; use a file geodatabase (.gdb) or a "
              "folder");
  }
}

TEST(WorkspaceListing, EachKindListsItsOwnDatasets) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{3, 2};
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4, 5, 6});
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}}, {{"ID"}}, {{1}});
  fixtures::WriteDbf(dir / "lookup.dbf", {{"CODE"}}, {{7}});
  std::ofstream(dir / "points.csv") << "x,y\n1,2\n";
  // A file that none of the listings below may show.
  std::ofstream(dir / "notes.prj") << "x";

  // Joins name and type number, as in "dem.tif:12", so one comparison covers both, and the order
  // of the listing as well.
  auto names = [](const std::shared_ptr<Workspace>& ws, int32_t type) {
    std::vector<std::string> out;
    for (const auto& n : ws->Datasets(type)) out.push_back(n->Name() + ":" + std::to_string(n->Type()));
    return out;
  };
  auto rasters = RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
  EXPECT_EQ(names(rasters, dataset_type::Any), (std::vector<std::string>{"dem.tif:12"}));
  auto shapes = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
  // The shapefile's own zones.dbf must not appear as a second table next to lookup. Names here
  // come without their extension, while the raster and text listings keep theirs.
  EXPECT_EQ(names(shapes, dataset_type::Any), (std::vector<std::string>{"lookup:10", "zones:5"}));
  EXPECT_EQ(names(shapes, dataset_type::Table), (std::vector<std::string>{"lookup:10"}));
  // The name is found in another letter case and with its extension, although the listing shows it
  // as "zones".
  EXPECT_TRUE(shapes->DatasetExists(dataset_type::FeatureClass, "ZONES.shp"));
  auto text = TextFileWorkspaceFactory().OpenFromFile(dir.path());
  EXPECT_EQ(names(text, dataset_type::Table), (std::vector<std::string>{"points.csv:10"}));
  EXPECT_EQ(rasters->PathName(), dir.path());
  EXPECT_EQ(rasters->SqlSyntax()->SpecialCharacter(3), "\"");

  // A shapefile's own dBASE file opens as a table, a missing name is 20001.
  auto fw = Query<FeatureWorkspace>(shapes);
  // The extension may be given in capitals, and the table's name drops it.
  EXPECT_EQ(fw->OpenTable("zones.DBF")->Name(), "zones");
  EXPECT_EQ(ErrorNumber([&] { fw->OpenTable("absent"); }), err::NotFound);
}

TEST(WorkspaceDatasets, DeleteRemovesTheWholeFileSetAndRenameMovesIt) {
  fixtures::TempDir dir;
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}}, {{"ID"}}, {{1}});
  // Serves twice: as the name already taken when the rename is refused, and as the neighbour that
  // the delete must leave alone.
  fixtures::WritePolygonShapefile(dir / "other.shp", {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}}, {{"ID"}}, {{1}});
  auto fw = Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(dir.path()));
  auto fc = fw->OpenFeatureClass("zones");
  EXPECT_TRUE(fc->CanDelete());
  // The open feature class follows its files to the new name, so the later calls on fc act on
  // renamed.* and not on zones.*.
  fc->Rename("renamed");
  EXPECT_TRUE(fs::exists(dir / "renamed.shp"));
  EXPECT_TRUE(fs::exists(dir / "renamed.dbf"));
  EXPECT_FALSE(fs::exists(dir / "zones.shp"));
  // A refused rename must leave fc where it was; the delete that follows still has to find
  // renamed.*.
  EXPECT_EQ(ErrorNumber([&] { fc->Rename("other"); }), err::AlreadyExists);
  fc->Delete();
  // Checks the side files one by one, since a leftover .dbf would turn up as a table of its own in
  // a listing.
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
    EXPECT_FALSE(fs::exists(dir / ("renamed" + std::string(ext))));
  EXPECT_TRUE(fs::exists(dir / "other.shp"));
}

}  // namespace
