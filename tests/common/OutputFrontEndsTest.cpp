/*
 * Checks the functions that create an output table or feature class for the user, from the choice
 * of place to the finished data. Folder and name go in as variables and may come back changed by
 * an added separator or extension or by the save dialog's answer. Each test queues the expected
 * answers first, makes the call, then looks at the returned object, the variables, the files and
 * the driver's record of boxes and errors. An existing output is replaced only after a Yes, and
 * the old data must survive when the replacement fails.
 */
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/Tables.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/feature/FeatureDataset.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

using OutputFrontEnds = testing::WithDriver;

// Builds the list of fields for a new table; all are of type Double with the same precision and
// scale, so the tests differ only in the names.
std::shared_ptr<host::VariantArray> Fields(const std::vector<std::string>& names) {
  auto list = host::VariantArray::Create();
  for (const std::string& n : names) {
    auto field = std::make_shared<host::Field>();
    field->SetName(n);
    field->SetType(host::field_type::Double);
    field->SetPrecision(16);
    field->SetScale(8);
    list->Add(host::Variant(field));
  }
  return list;
}

// Reads the file through GDAL rather than through the host classes that wrote it, so the check
// does not depend on the code being tested. A file that cannot be opened gives a marker in place
// of names, which makes the comparison fail with a readable text.
std::vector<std::string> DbfFieldNames(const std::string& path) {
  std::unique_ptr<GDALDataset> ds(
      static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
  if (!ds) return {"<cannot open>"};
  std::vector<std::string> names;
  OGRFeatureDefn* defn = ds->GetLayer(0)->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) names.push_back(defn->GetFieldDefn(i)->GetNameRef());
  return names;
}

// For an output kind that cannot be made, the user gets a notice, and the function returns null
// without opening the save dialog.
TEST_F(OutputFrontEnds, KindsThatCannotBeMadeAreNoticesWithoutADialog) {
  fixtures::TempDir dir;
  struct Case {
    int32_t kind;
    std::string title;
  } cases[] = {{3, "Invalid Output Type:"}, {4, "Invalid Output Type:"}, {0, "Invalid Output Type:"}};
  for (const Case& c : cases) {
    std::string folder = dir.path();
    std::string name = "Means";
    driver->ExpectMessageBox(forms::vbOK, c.title);
    EXPECT_FALSE(CreateGeneralTableMahal(folder, name, c.kind, nullptr, "Save", false)) << c.kind;
    int32_t geometry = 4;
    // The first call may have changed both variables, so they are set again before the second.
    folder = dir.path();
    name = "termini";
    driver->ExpectMessageBox(forms::vbOK, c.title);
    EXPECT_FALSE(CreateGeneralFeatureClass(geometry, nullptr, folder, name, c.kind, nullptr, "Save", false, "", false,
                                           nullptr, 0))
        << c.kind;
  }
  // Each kind shows two boxes, so index 2 is the table notice of the second case, kind 4.
  EXPECT_NE(driver->MessageBoxes()[2].prompt.find("Personal"), std::string::npos);
}

TEST_F(OutputFrontEnds, AnEmptyNameOpensTheSaveDialogAndCancelMakesNothing) {
  std::string folder = "/somewhere";
  std::string name;
  // A default answer is not confirmed and stands for Cancel, which must end the call without a
  // message.
  driver->ExpectBrowse(forms::BrowseAnswer{});
  EXPECT_FALSE(CreateGeneralTableMahal(folder, name, 1, nullptr, "Save Means", false));
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

TEST_F(OutputFrontEnds, DbaseTableInAFolderGetsItsExtensionAndSeparator) {
  fixtures::TempDir dir;
  std::string folder = dir.path();
  std::string name = "Means";
  auto table = CreateGeneralTableMahal(folder, name, 1, Fields({"Mean"}), "Save", false);
  ASSERT_TRUE(table);
  EXPECT_EQ(folder, dir.path() + "/");
  EXPECT_EQ(name, "Means.dbf");
  // The table is released before its file is read from outside, so the check does not run beside
  // an open handle.
  table.reset();
  EXPECT_EQ(DbfFieldNames(dir / "Means.dbf"), std::vector<std::string>{"Mean"});
}

// The new table is made first and takes the old one's place only when that has worked. The first
// half lets the creation fail after a Yes, and the second half repeats it with valid names. Both
// calls use the same file, so the second also shows that a failed attempt does not block a later
// one.
TEST_F(OutputFrontEnds, YesReplacesTheTableOnlyOnceTheNewOneIsMade) {
  fixtures::TempDir dir;
  fixtures::WriteDbf(dir / "Means.dbf", {{"Old", fixtures::FieldSpec::Integer}}, {{1}});

  // A replacement the host refuses (a dBASE field name above 10 characters)
  // leaves the old table whole.
  std::string folder = dir.path();
  std::string name = "Means";
  driver->ExpectMessageBox(forms::vbYes, "Table Already Exists:");
  EXPECT_FALSE(CreateGeneralTableMahal(folder, name, 1, Fields({"MuchTooLongName"}), "Save", false));
  EXPECT_EQ(driver->MessageBoxes()[0].prompt, "The Table 'Means.dbf' already exists!  Do you wish to overwrite it?");
  EXPECT_EQ(DbfFieldNames(dir / "Means.dbf"), std::vector<std::string>{"Old"});
  EXPECT_EQ(driver->ErrorReports().size(), 1u);

  // The failed call may have left the separator and extension in these variables, so both start
  // afresh.
  folder = dir.path();
  name = "Means";
  driver->ExpectMessageBox(forms::vbYes, "Table Already Exists:");
  auto table = CreateGeneralTableMahal(folder, name, 1, Fields({"Mean", "StdDev"}), "Save", false);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Name(), "Means");
  table.reset();
  EXPECT_EQ(DbfFieldNames(dir / "Means.dbf"), (std::vector<std::string>{"Mean", "StdDev"}));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    // A search from the back that is limited to position 0 tests whether the name begins with
    // qtmp, the start of the temporary names; none may remain.
    EXPECT_EQ(entry.path().filename().string().rfind("qtmp", 0), std::string::npos) << entry.path();
  }
}

TEST_F(OutputFrontEnds, NoAsksForAnotherPlaceAndEmptiesTheName) {
  fixtures::TempDir dir;
  fixtures::WriteDbf(dir / "Means.dbf", {{"Old", fixtures::FieldSpec::Integer}}, {{1}});
  std::string folder = dir.path();
  std::string name = "Means";
  // The two answers are used in turn: No to the question about overwriting, then a new name in the
  // save dialog. The new name is used, and the old table keeps its field.
  driver->ExpectMessageBox(forms::vbNo, "Table Already Exists:");
  forms::BrowseAnswer answer;
  answer.confirmed = true;
  answer.location = dir.path();
  answer.name = "Other.dbf";
  driver->ExpectBrowse(answer);
  auto table = CreateGeneralTableMahal(folder, name, 1, Fields({"Mean"}), "Save", false);
  ASSERT_TRUE(table);
  EXPECT_EQ(name, "Other.dbf");
  table.reset();
  EXPECT_EQ(DbfFieldNames(dir / "Other.dbf"), std::vector<std::string>{"Mean"});
  EXPECT_EQ(DbfFieldNames(dir / "Means.dbf"), std::vector<std::string>{"Old"});
}

// The call asks for kind 1, which gives a dBASE file in a plain folder. The dialog's answer points
// into a geodatabase, and that decides: the name gets no extension, the path gets no separator,
// and the table has an Object_ID field.
TEST_F(OutputFrontEnds, TheSaveDialogsLocationDecidesTheWorkspace) {
  fixtures::TempDir dir;
  host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "stats", nullptr, 0);
  forms::BrowseAnswer answer;
  answer.confirmed = true;
  answer.location = dir / "stats.gdb";
  answer.name = "Means";
  driver->ExpectBrowse(answer);
  std::string folder;
  std::string name;
  auto table = CreateGeneralTableMahal(folder, name, 1, Fields({"Mean"}), "Save Means", false);
  ASSERT_TRUE(table);
  EXPECT_EQ(folder, dir / "stats.gdb");
  EXPECT_EQ(name, "Means");
  EXPECT_EQ(table->OIDFieldName(), "Object_ID");
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// Kind 2 makes the table inside the geodatabase, and kind 1 makes a shapefile in the folder.
TEST_F(OutputFrontEnds, GeodatabaseTableAndShapefileAreMadeWhereTheKindSays) {
  fixtures::TempDir dir;
  host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "stats", nullptr, 0);
  std::string gdb = dir / "stats.gdb";
  std::string name = "Cov";
  auto table = CreateGeneralTableMahal(gdb, name, 2, Fields({"Elev"}), "Save", false);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->OIDFieldName(), "Object_ID");
  table.reset();

  std::string folder = dir.path();
  std::string shape = "termini";
  int32_t geometry = 4;
  auto fc = CreateGeneralFeatureClass(geometry, host::SpatialReferenceFromEpsg(26912), folder, shape, 1, nullptr,
                                      "Save", false, "", true, nullptr, 0);
  ASSERT_TRUE(fc);
  EXPECT_EQ(shape, "termini.shp");
  // FindField gives a negative number for a missing field, so zero or more means the ID field was
  // added, as the true in the call asks.
  EXPECT_GE(fc->FindField("Unique_ID"), 0);
  // The class is released before its shapefile is checked and then replaced.
  fc.reset();
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "termini.shp"));

  // Replaced after Yes.
  folder = dir.path();
  shape = "termini";
  driver->ExpectMessageBox(forms::vbYes, "Feature Class Already Exists:");
  fc = CreateGeneralFeatureClass(geometry, host::SpatialReferenceFromEpsg(26912), folder, shape, 1, nullptr, "Save",
                                 false, "", false, nullptr, 0);
  ASSERT_TRUE(fc);
  // The second call asks for no ID field. Its absence proves that this is the new class and not
  // the old one opened again.
  EXPECT_LT(fc->FindField("Unique_ID"), 0);
  EXPECT_EQ(driver->MessageBoxes().back().prompt,
            "The Feature Class 'termini.shp' already exists!  Do you wish to overwrite it?");
}

// An old feature class that cannot be deleted stays as it was, and the new
// one made under a temporary name goes too: nothing temporary is left.
TEST_F(OutputFrontEnds, AnOldClassThatCannotBeDeletedLeavesNoTemporaryBehind) {
  // Root is not bound by file permissions, so the refusal set up below would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete any file";
  fixtures::TempDir dir;
  std::string folder = dir.path();
  std::string shape = "termini";
  int32_t geometry = 4;
  ASSERT_TRUE(CreateGeneralFeatureClass(geometry, host::SpatialReferenceFromEpsg(26912), folder, shape, 1, nullptr,
                                        "Save", false, "", true, nullptr, 0));
  // Without write permission on the .shp file, the front end has to give up after the Yes: it
  // returns null and makes one report.
  fs::permissions(fs::path(dir.path()) / "termini.shp", fs::perms::owner_read | fs::perms::group_read);
  folder = dir.path();
  shape = "termini";
  driver->ExpectMessageBox(forms::vbYes, "Feature Class Already Exists:");
  EXPECT_FALSE(CreateGeneralFeatureClass(geometry, host::SpatialReferenceFromEpsg(26912), folder, shape, 1, nullptr,
                                         "Save", false, "", false, nullptr, 0));
  EXPECT_EQ(driver->ErrorReports().size(), 1u);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("qtmp", 0), std::string::npos) << entry.path();
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "termini.shp"));
}

// The spatial reference passed to the front end is null, so the new class has to take it from the
// feature dataset it is placed in.
TEST_F(OutputFrontEnds, AClassInAFeatureDatasetIsNamedWithItsDatasetInTheQuestion) {
  fixtures::TempDir dir;
  auto sr = host::SpatialReferenceFromEpsg(26912);
  auto workspace = host::Query<host::FeatureWorkspace>(
      host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr, 0)->Open());
  auto dataset = workspace->CreateFeatureDataset("blocks", sr);
  int32_t seedGeometry = 1;
  ASSERT_TRUE(CreateDatasetFeatureClass(dataset, "seed", 1, seedGeometry, nullptr, nullptr, nullptr, ""));
  // The dataset and the workspace are released before the front end opens the same geodatabase by
  // its path.
  dataset.reset();
  workspace.reset();

  // The first pass creates the class without a question; the second finds it there and needs a
  // Yes. Both must end with a class inside the dataset.
  for (const bool exists : {false, true}) {
    std::string gdb = dir / "out.gdb";
    std::string name = "termini";
    int32_t geometry = 4;
    if (exists) driver->ExpectMessageBox(forms::vbYes, "Feature Class Already Exists:");
    auto fc =
        CreateGeneralFeatureClass(geometry, nullptr, gdb, name, 2, nullptr, "Save", true, "blocks", false, nullptr, 0);
    ASSERT_TRUE(fc) << exists;
    ASSERT_TRUE(fc->FeatureDataset());
    EXPECT_EQ(fc->FeatureDataset()->Name(), "blocks");
    EXPECT_TRUE(host::SameSpatialReference(fc->SpatialReference(), sr));
  }
  EXPECT_EQ(driver->MessageBoxes().back().prompt,
            "The Feature Class 'blocks:termini' already exists!  Do you wish to overwrite it?");
}

}  // namespace
}  // namespace quarnel
