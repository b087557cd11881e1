// Feature datasets of a file geodatabase are stored in the geodatabase: a
// second workspace object on the same folder, or one opened after the host
// has been restarted, lists them (empty ones too) and opens their classes
// with the dataset they belong to.

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <functional>

#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/FeatureDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/data/feature/ShapeFields.h"

namespace {

using namespace host;

std::shared_ptr<Fields> PointFields(const std::shared_ptr<SpatialReference>& sr) {
  return host_data_tests::ShapeFields(geometry_type::Point, sr);
}

std::shared_ptr<FeatureWorkspace> OpenGdb(const std::string& path) {
  return Query<FeatureWorkspace>(FileGeodatabaseWorkspaceFactory().OpenFromFile(path));
}

std::shared_ptr<Application> StartedHost() {
  auto app = std::make_shared<Application>();
  app->Start(std::make_shared<ClassRegistry>());
  return app;
}

std::vector<std::string> Names(Workspace& ws, int32_t type) {
  std::vector<std::string> out;
  for (const auto& n : ws.Datasets(type)) out.push_back(n->Name());
  return out;
}

// What any workspace object on the geodatabase must see of what the first
// one made: both datasets, the class in "blocks", and the empty dataset's
// spatial reference passed on to a class created in it without one.
void CheckSeenFrom(const std::shared_ptr<FeatureWorkspace>& ws, const std::shared_ptr<SpatialReference>& sr) {
  EXPECT_EQ(Names(*ws, dataset_type::FeatureDataset), (std::vector<std::string>{"blocks", "empty"}));
  EXPECT_TRUE(ws->DatasetExists(dataset_type::FeatureDataset, "EMPTY"));
  EXPECT_EQ(Names(*ws, dataset_type::FeatureClass), (std::vector<std::string>{"seed"}));

  auto seed = ws->OpenFeatureClass("seed");
  ASSERT_TRUE(seed->FeatureDataset());
  EXPECT_EQ(seed->FeatureDataset()->Name(), "blocks");
  EXPECT_TRUE(SameSpatialReference(seed->SpatialReference(), sr));

  auto blocks = ws->OpenFeatureDataset("blocks");
  EXPECT_EQ(blocks->ClassNames(), (std::vector<std::string>{"seed"}));
  EXPECT_TRUE(SameSpatialReference(blocks->SpatialReference(), sr));
  auto empty = ws->OpenFeatureDataset("empty");
  EXPECT_TRUE(empty->ClassNames().empty());
  EXPECT_TRUE(SameSpatialReference(empty->SpatialReference(), sr));
}

TEST(FeatureDatasets, AreSeenByEveryWorkspaceObjectAndAfterARestart) {
  fixtures::TempDir dir;
  const std::string gdb = dir / "out.gdb";
  auto sr = SpatialReferenceFromEpsg(26912);
  {
    auto host = StartedHost();
    auto first = Query<FeatureWorkspace>(FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr)->Open());
    auto blocks = first->CreateFeatureDataset("blocks", sr);
    auto seed = blocks->CreateFeatureClass("seed", PointFields(sr), nullptr, nullptr, 1, "Shape", "");
    ASSERT_TRUE(seed->FeatureDataset());
    first->CreateFeatureDataset("empty", sr);

    // A second object while the first (and its class) are still alive.
    {
      SCOPED_TRACE("second workspace object");
      CheckSeenFrom(OpenGdb(gdb), sr);
    }
    // The name is taken for every object.
    try {
      OpenGdb(gdb)->CreateFeatureDataset("Empty", sr);
      ADD_FAILURE() << "a second feature dataset of the same name was made";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::AlreadyExists);
    }
  }
  {
    SCOPED_TRACE("after a restart");
    auto host = StartedHost();
    auto ws = OpenGdb(gdb);
    CheckSeenFrom(ws, sr);
    // A class made in the empty dataset without a spatial reference of its
    // own takes the dataset's.
    auto inEmpty = ws->OpenFeatureDataset("empty")->CreateFeatureClass("later", PointFields(nullptr), nullptr, nullptr,
                                                                       1, "Shape", "");
    EXPECT_TRUE(SameSpatialReference(inEmpty->SpatialReference(), sr));
    inEmpty.reset();
    // A class deleted from its dataset leaves it; the others still open with
    // their dataset (OGR's own group view would hold the deleted layer).
    ws->OpenFeatureClass("seed")->Delete();
    EXPECT_TRUE(ws->OpenFeatureDataset("blocks")->ClassNames().empty());
    auto later = OpenGdb(gdb)->OpenFeatureClass("later");
    ASSERT_TRUE(later->FeatureDataset());
    EXPECT_EQ(later->FeatureDataset()->Name(), "empty");
    // OGR cannot remove a feature dataset: refused, not pretended.
    auto blocks = ws->OpenFeatureDataset("blocks");
    EXPECT_FALSE(blocks->CanDelete());
    try {
      blocks->Delete();
      ADD_FAILURE() << "a feature dataset was deleted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::ReadOnly);
    }
  }
  // OGR agrees: the classes sit in their datasets.
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(gdb.c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(ds);
  auto root = ds->GetRootGroup();
  ASSERT_TRUE(root);
  auto groups = root->GetGroupNames();
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(groups, (std::vector<std::string>{"blocks", "empty"}));
  EXPECT_EQ(root->OpenGroup("empty")->GetVectorLayerNames(), (std::vector<std::string>{"later"}));
  EXPECT_EQ(root->GetVectorLayerNames(), std::vector<std::string>{});
  // The catalogue holds the two datasets and the one class left, nothing
  // of the classes made to store an empty dataset.
  OGRLayer* items = ds->GetLayerByName("GDB_Items");
  ASSERT_TRUE(items);
  std::vector<std::string> paths;
  for (auto& item : *items)
    if (std::string path = item->GetFieldAsString("Path"); path.size() > 1) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"\\blocks", "\\empty", "\\empty\\later"}));
}

}  // namespace

namespace {

using namespace host;

// Every workspace object on a geodatabase shares its layers: a class
// deleted through one leaves the objects others hold on it failing with
// error 20001, never reading the layer OGR has freed.
TEST(GeodatabaseClasses, HeldElsewhereFailCleanlyOnceDeleted) {
  fixtures::TempDir dir;
  FileGeodatabaseWorkspaceFactory().Create(dir.path(), "g", nullptr);
  auto first = OpenGdb(dir / "g.gdb");
  auto held = first->CreateFeatureClass("a", PointFields(nullptr), nullptr, nullptr, 1, "Shape", "");
  auto buffer = held->CreateFeatureBuffer();
  buffer->SetShape(std::make_shared<Point>(1, 2));
  held->Insert(true)->InsertFeature(buffer);  // pending, not flushed
  auto alsoHeld = first->OpenFeatureClass("a");

  OpenGdb(dir / "g.gdb")->OpenFeatureClass("a")->Delete();
  const std::function<void()> uses[] = {
      [&] { held->FeatureCount(nullptr); },
      [&] { alsoHeld->Search(nullptr, false)->NextRow(); },
      [&] { alsoHeld->GetFeature(0); },
      [&] { held->Insert(true)->InsertFeature(buffer); },
  };
  for (const auto& use : uses) {
    try {
      use();
      ADD_FAILURE() << "a deleted class was used";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, err::NotFound);
    }
  }
  held.reset();  // nothing left to commit
  alsoHeld.reset();
  // A new class of that name is a dataset of its own.
  auto again = first->CreateFeatureClass("a", PointFields(nullptr), nullptr, nullptr, 1, "Shape", "");
  EXPECT_EQ(again->FeatureCount(nullptr), 0);
}

}  // namespace
