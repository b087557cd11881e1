// Catalog categories of paths and the browse dialog answered by the test
// driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/TestDriver.h"
#include "platform/host/app/BrowseDialog.h"
#include "platform/host/data/Dataset.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Fills a temporary folder with one small dataset of each kind and checks what the catalog makes
// of the paths, then runs the browse dialog without a user. Paths go through CategoryOfPath for
// their text, or through MakeCatalogItem for an item that leads to its parent and its opened
// dataset. The dialog takes its answers from a test driver, which has to be installed and given
// its expected answers before the dialog is shown, and removed afterwards.
std::shared_ptr<Fields> OneField() {
  auto fields = std::make_shared<Fields>();
  auto f = std::make_shared<Field>();
  f->SetName("N");
  f->SetType(field_type::Integer);
  fields->AddField(f);
  return fields;
}

TEST(Catalog, CategoriesAreTheHostsTexts) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{2, 2};
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  fixtures::WritePolygonShapefile(dir / "zones.shp", {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}}}, {{"ID"}}, {{1}});
  fixtures::WriteDbf(dir / "lookup.dbf", {{"CODE"}}, {{7}});
  std::ofstream(dir / "c.csv") << "a\n1\n";
  std::filesystem::create_directory(dir / "sub");
  // Create is given the bare name "data"; the paths below find the geodatabase as data.gdb.
  auto gdb = Query<FeatureWorkspace>(FileGeodatabaseWorkspaceFactory().Create(dir.path(), "data", nullptr)->Open());
  gdb->CreateTable("Stats", OneField(), nullptr, nullptr, "");
  // Two of the paths are never created: sub/new_name still counts as a folder, and old.mdb gets
  // its category although no such file exists.
  struct Case {
    std::string path;
    const char* category;
  } cases[] = {
      {dir / "dem.tif", "Raster Dataset"},
      {dir / "zones.shp", "Shapefile"},
      {dir / "lookup.dbf", "dBASE Table"},
      {dir / "c.csv", "Text File"},
      {dir / "sub", "Folder"},
      {dir / "sub/new_name", "Folder"},
      {dir / "data.gdb", "File Geodatabase"},
      {dir / "data.gdb/Stats", "File Geodatabase Table"},
      {dir / "old.mdb", "Personal Geodatabase"},
  };
  for (const auto& c : cases) EXPECT_EQ(CategoryOfPath(c.path), c.category) << c.path;
  // A table inside the geodatabase has no file of its own, so its parent and its workspace must
  // both come out as data.gdb, not as the temporary folder.
  auto item = MakeCatalogItem(dir / "data.gdb/Stats");
  EXPECT_TRUE(item->IsDataset());
  EXPECT_EQ(item->Parent()->Category(), "File Geodatabase");
  auto table = Query<CatalogDataset>(item)->Dataset();
  EXPECT_EQ(table->Workspace()->PathName(), dir / "data.gdb");
}

TEST(Catalog, BrowseDialogHandsTheDriverItsRequestAndReturnsItems) {
  fixtures::TempDir dir;
  fixtures::RasterSpec spec{2, 2};
  fixtures::WriteFloatTiff(dir / "dem.tif", spec, {1, 2, 3, 4});
  auto driver = std::make_shared<forms::TestDriver>();
  forms::SetDriver(driver);
  // The two answers are queued in the order of the calls below: the first, with a selected path,
  // serves DoModalOpen, and the second, with a save location, serves DoModalSave.
  driver->ExpectBrowse({true, {dir / "dem.tif"}, "", "", std::nullopt});
  driver->ExpectBrowse({true, {}, dir / "out_grid", "", std::nullopt});
  BrowseDialog dialog;
  dialog.Title = "Select raster";
  dialog.Filters()->AddFilter(std::make_shared<RasterDatasetBrowseFilter>(), true);
  // Asserted, as is the size after it, because the lines below index the first selected item.
  ASSERT_TRUE(dialog.DoModalOpen());
  ASSERT_EQ(dialog.Selection().size(), 1u);
  EXPECT_EQ(dialog.Selection()[0]->Category(), "Raster Dataset");
  auto raster = Query<CatalogDataset>(dialog.Selection()[0])->Dataset();
  EXPECT_EQ(raster->Name(), "dem.tif");
  // A save location that does not exist: its parent, and the name typed.
  ASSERT_TRUE(dialog.DoModalSave());
  EXPECT_EQ(dialog.FinalLocation()->FullName(), dir.path());
  EXPECT_EQ(dialog.FinalLocation()->Category(), "Folder");
  EXPECT_EQ(dialog.Name(), "out_grid");
  // Removes the driver so that it does not stay installed after this test.
  forms::SetDriver(nullptr);
}

}  // namespace
