// The editor: stopping without saving puts every dataset written in the
// session back as it was; saving keeps the writes. Files are read back with
// OGR, and the host's own table objects must see the restored files too.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/app/Editor.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using namespace host;

// Every row of an OGR layer as "name=value;..." over all its fields.
std::vector<std::string> ReadWithOgr(const std::string& path, const std::string& layerName) {
  // The dataset is closed when the function returns, so every call reads the files from a new
  // connection.
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  EXPECT_TRUE(ds) << path;
  std::vector<std::string> out;
  // gtest's ASSERT macros cannot be used in a function that returns a value, so a failed EXPECT is
  // followed by a return of its own.
  if (!ds) return out;
  // An empty name means the first layer, which suits a .dbf or .shp; a container needs the name.
  OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
  EXPECT_TRUE(layer) << layerName;
  if (!layer) return out;
  for (auto& f : *layer) {
    std::string row;
    for (int i = 0; i < f->GetFieldCount(); ++i) {
      char value[64];
      // %g writes 7.0 as "7" and 1.5 as "1.5", so integer and real fields have one short form,
      // whatever width the format stores.
      std::snprintf(value, sizeof value, "%g", f->GetFieldAsDouble(i));
      row += std::string(f->GetFieldDefnRef(i)->GetNameRef()) + "=" + (f->IsFieldSetAndNotNull(i) ? value : "") + ";";
    }
    out.push_back(row);
  }
  return out;
}

// The same through the host's table object.
std::vector<std::string> ReadWithHost(Table& table) {
  std::vector<std::string> out;
  // Skips the synthetic fields at the front, so the rows read like those of ReadWithOgr and both
  // can be compared with kBefore.
  const int32_t first = table.SyntheticFieldCount();
  auto cursor = table.Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    std::string text;
    for (int32_t i = first; i < table.Fields()->FieldCount(); ++i) {
      char value[64];
      const Variant v = row->Value(i);
      // A null is formatted as 0 and then left out below, which avoids converting it to a number.
      std::snprintf(value, sizeof value, "%g", v.IsNull() ? 0.0 : v.ToDouble());
      text += table.Fields()->Field(i)->Name() + "=" + (v.IsNull() ? "" : value) + ";";
    }
    out.push_back(text);
  }
  return out;
}

std::shared_ptr<Field> DoubleField(const std::string& name) {
  auto f = std::make_shared<Field>();
  f->SetName(name);
  f->SetType(field_type::Double);
  f->SetPrecision(19);
  f->SetScale(8);
  return f;
}

// Every kind of write a session can make: a field added, rows updated, one
// inserted and one deleted.
void WriteEverything(Table& table) {
  table.AddField(DoubleField("Extra"));
  // Looked up after AddField, since "Extra" has no index before that.
  const int32_t v = table.FindField("V"), extra = table.FindField("Extra");
  auto update = table.Update(nullptr, false);
  while (auto row = update->NextRow()) {
    // The deleted row must not be updated afterwards, hence the continue. Rows 1 and 3 go from 1.5
    // and 3.5 to 101.5 and 103.5.
    if (row->Value(table.FindField("ID")).ToInt32() == 2) {
      update->DeleteRow();
      continue;
    }
    row->SetValue(v, Variant(row->Value(v).ToDouble() + 100));
    row->SetValue(extra, Variant(9.0));
    update->UpdateRow(row);
  }
  update->Flush();
  // One row deleted and one inserted leaves 3 rows, as before the session. A row count alone
  // therefore cannot show whether the files were restored; the values have to be compared.
  auto insert = table.Insert(true);
  auto buffer = table.CreateRowBuffer();
  buffer->SetValue(table.FindField("ID"), Variant(int32_t{4}));
  buffer->SetValue(v, Variant(4.5));
  insert->InsertRow(buffer);
  insert->Flush();
}

// With flush false the rows are updated but not flushed here, which gives a test writes that are
// still pending when a session starts.
void SetAll(Table& table, double value, bool flush = true) {
  auto update = table.Update(nullptr, false);
  while (auto row = update->NextRow()) {
    row->SetValue(table.FindField("V"), Variant(value));
    update->UpdateRow(row);
  }
  if (flush) update->Flush();
}

// Names in the session's temporary folder that begin with "edits-". The tests expect none once a
// session has stopped, whether it was saved or not.
std::vector<std::string> EditFolders() {
  std::vector<std::string> out;
  for (const auto& name : os::ListEntries(os::SessionTempFolder()))
    if (name.rfind("edits-", 0) == 0) out.push_back(name);
  return out;
}

const std::vector<fixtures::FieldSpec> kFields = {{"ID", fixtures::FieldSpec::Integer},
                                                  {"V", fixtures::FieldSpec::Real}};
const std::vector<std::vector<fixtures::FieldValue>> kRows = {{1, 1.5}, {2, 2.5}, {3, 3.5}};
// kRows in the text form of both readers; change the two together.
const std::vector<std::string> kBefore = {"ID=1;V=1.5;", "ID=2;V=2.5;", "ID=3;V=3.5;"};

// The same data seen in two ways: workspace and table for the host, ogrPath and layerName for
// reading without it. An empty layerName marks a file with a single layer, and the test also uses
// it to skip the check of the second table.
struct Dataset {
  std::shared_ptr<Workspace> workspace;
  std::shared_ptr<Table> table;
  std::string ogrPath;
  std::string layerName;
};

Dataset DbaseTable(const fixtures::TempDir& dir) {
  fixtures::WriteDbf(dir / "values.dbf", kFields, kRows);
  auto ws = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
  return {ws, Query<FeatureWorkspace>(ws)->OpenTable("values"), dir / "values.dbf", ""};
}

Dataset Shapefile(const fixtures::TempDir& dir) {
  fixtures::WritePointShapefile(dir / "points.shp", {{10, 10}, {20, 20}, {30, 30}}, kFields, kRows);
  auto ws = ShapefileWorkspaceFactory().OpenFromFile(dir.path());
  // Held as a plain Table, so the test can treat a shapefile like the other datasets.
  std::shared_ptr<Table> points = Query<FeatureWorkspace>(ws)->OpenFeatureClass("points");
  return {ws, points, dir / "points.shp", ""};
}

// Two tables of one container, a file geodatabase or a GeoPackage.
Dataset ContainerTable(const fixtures::TempDir& dir, WorkspaceFactory& factory, const std::string& file) {
  // The factory is given "edits" without an extension, so the file argument has to be the name it
  // ends up with on disk.
  auto ws = factory.Create(dir.path(), "edits", nullptr)->Open();
  auto fields = std::make_shared<Fields>();
  auto oid = std::make_shared<Field>();
  oid->SetName("OBJECTID");
  oid->SetType(field_type::OID);
  fields->AddField(oid);
  auto id = std::make_shared<Field>();
  id->SetName("ID");
  id->SetType(field_type::Integer);
  fields->AddField(id);
  fields->AddField(DoubleField("V"));
  auto fw = Query<FeatureWorkspace>(ws);
  // A second table the session never writes: the whole folder comes back.
  for (const char* name : {"heights", "other"}) {
    auto table = fw->CreateTable(name, fields, nullptr, nullptr, "");
    auto insert = table->Insert(true);
    auto buffer = table->CreateRowBuffer();
    for (const auto& row : kRows) {
      // Field 0 is OBJECTID, so ID and V are at 1 and 2. One buffer serves all the rows, its
      // values replaced before each insert.
      buffer->SetValue(1, Variant(std::get<int>(row[0])));
      buffer->SetValue(2, Variant(std::get<double>(row[1])));
      insert->InsertRow(buffer);
    }
    insert->Flush();
  }
  return {ws, fw->OpenTable("heights"), dir / file, "heights"};
}

Dataset GeodatabaseTable(const fixtures::TempDir& dir) {
  FileGeodatabaseWorkspaceFactory factory;
  return ContainerTable(dir, factory, "edits.gdb");
}

Dataset GeoPackageTable(const fixtures::TempDir& dir) {
  GeoPackageWorkspaceFactory factory;
  return ContainerTable(dir, factory, "edits.gpkg");
}

// Runs each kind of dataset through two sessions on the same objects: one that writes everything
// and is discarded, then one that is saved. Each result is read with OGR and through the host,
// because restored files are of little use if an open table still shows the old state.
TEST(Editor, StoppingWithoutSavingRestoresFilesAndSavingKeepsWrites) {
  struct Case {
    const char* what;
    std::function<Dataset(const fixtures::TempDir&)> make;
    // A GeoPackage holds the session's writes in a transaction: another
    // connection sees none of them before they are saved.
    bool transaction;
  } cases[] = {{"dBASE table", DbaseTable, false},
               {"shapefile", Shapefile, false},
               {"geodatabase table", GeodatabaseTable, false},
               {"GeoPackage table", GeoPackageTable, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the dataset and the editor, so it is destroyed after them and the folder
    // outlives the objects that use its files.
    fixtures::TempDir dir;
    Dataset d = c.make(dir);
    Editor editor;
    editor.StartEditing(d.workspace);
    WriteEverything(*d.table);
    // Proves that the session did write; otherwise the checks after the stop would pass with
    // nothing restored.
    ASSERT_NE(ReadWithHost(*d.table), kBefore);
    if (c.transaction)
      EXPECT_EQ(ReadWithOgr(d.ogrPath, d.layerName), kBefore);
    else
      EXPECT_NE(ReadWithOgr(d.ogrPath, d.layerName), kBefore);
    editor.StopEditing(false);
    EXPECT_EQ(editor.EditState(), 0);
    EXPECT_EQ(ReadWithOgr(d.ogrPath, d.layerName), kBefore);
    // The open table object reads the restored files, without the new field.
    EXPECT_LT(d.table->FindField("Extra"), 0);
    EXPECT_EQ(d.table->RowCount(nullptr), 3);
    EXPECT_EQ(ReadWithHost(*d.table), kBefore);
    // The second table was never written, but it lives in the same container and must come through
    // the restoration intact.
    if (!d.layerName.empty()) {
      EXPECT_EQ(ReadWithOgr(d.ogrPath, "other"), kBefore);
    }
    EXPECT_TRUE(EditFolders().empty());

    // The same objects keep writing: a saved session keeps its writes.
    editor.StartEditing(d.workspace);
    // Writing through the table opened before the restoration shows that it still reaches the
    // files now on disk.
    SetAll(*d.table, 7);
    editor.StopEditing(true);
    const std::vector<std::string> saved = {"ID=1;V=7;", "ID=2;V=7;", "ID=3;V=7;"};
    EXPECT_EQ(ReadWithOgr(d.ogrPath, d.layerName), saved);
    // Opened again by name, so the rows come from a new table object and not from the one that
    // wrote them.
    EXPECT_EQ(ReadWithHost(*Query<FeatureWorkspace>(d.workspace)->OpenTable(d.table->Name())), saved);
    EXPECT_TRUE(EditFolders().empty());
  }
}

// Marks the two limits of undoing: it goes back to the start of the session, not to the last
// flush, and it stays within the edited workspace. Both tables are called "values", so the name
// alone cannot tell them apart.
TEST(Editor, WritesBeforeTheSessionAndOutsideItsWorkspaceStay) {
  fixtures::TempDir edited, elsewhere;
  Dataset d = DbaseTable(edited);
  Dataset other = DbaseTable(elsewhere);
  // Written before the session and not yet committed.
  SetAll(*d.table, 5, false);
  Editor editor;
  editor.StartEditing(d.workspace);
  SetAll(*d.table, 6);
  SetAll(*other.table, 8);
  // Flushed before the stop, so the writes are out while the session is still open, when an undo
  // that reached too far would catch them.
  other.table->Flush();
  editor.StopEditing(false);
  // The undo has to give 5, the value pending when the session began. 1.5 would mean that those
  // earlier writes were lost, and 6 that nothing was undone.
  EXPECT_EQ(ReadWithOgr(d.ogrPath, ""), (std::vector<std::string>{"ID=1;V=5;", "ID=2;V=5;", "ID=3;V=5;"}));
  EXPECT_EQ(ReadWithOgr(other.ogrPath, ""), (std::vector<std::string>{"ID=1;V=8;", "ID=2;V=8;", "ID=3;V=8;"}));
}

}  // namespace
