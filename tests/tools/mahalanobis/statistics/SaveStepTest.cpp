// The table save step: typed paths, the default tables, browsed locations,
// and what OK stores or refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/Actions.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/shared/TablePaths.h"
#include "tools/mahalanobis/statistics/frmSaveTablesGeneral.h"

namespace quarnel {
namespace {

// Checks how the save step turns typed text, remembered folders and browsed locations into table
// locations, and which of them it refuses. The path functions are called directly first, against
// real folders and geodatabases in a temporary directory. The form cases then show the step
// modally with a scripted user and read what it left in the extension. A location is its table
// name, workspace, full path and kind, where kind 1 is a dBASE file in a folder, 2 a file
// geodatabase and 4 a personal one.
void ExpectLocation(const TableSaveOptions& got, const std::string& name, const std::string& workspace,
                    const std::string& full, int32_t kind) {
  EXPECT_EQ(got.TableName, name);
  EXPECT_EQ(got.WorkspacePath, workspace);
  EXPECT_EQ(got.FullPath, full);
  EXPECT_EQ(got.TableKind, kind);
}

TEST(TablePaths, ATypedPathGivesItsNameWorkspaceAndKind) {
  struct Case {
    const char* text;
    const char* name;
    const char* workspace;
    int32_t kind;
  } cases[] = {
      {"/e/t/Cov", "Cov.dbf", "/e/t", 1},
      {"/e/t/Cov.txt", "Cov.dbf", "/e/t", 1},
      {"/e/t/stats.gdb/Cov", "Cov", "/e/t/stats.gdb", 2},
      {"/e/t/stats.GDB/Cov", "Cov.dbf", "/e/t/stats.GDB", 1},  // the suffixes as written
      {"/e/t/stats.mdb/Cov", "Cov", "/e/t/stats.mdb", 4},
      {"/e/t/stats.Mdb/Cov", "Cov.dbf", "/e/t/stats.Mdb", 1},
      {"", "", "", 1},
      {"/", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The full path is expected exactly as typed, while the name is normalized: "/e/t/Cov.txt"
    // gives the name Cov.dbf but keeps .txt in the full path.
    ExpectLocation(TypedTablePath(c.text), c.name, c.workspace, c.text, c.kind);
  }
  // A relative path is taken from the working folder, a bare name too: it
  // names a table there, never a folder of its name.
  const std::string here = std::filesystem::current_path().string();
  // The .dbf is added to the name only, so the full path ends in Cov.
  ExpectLocation(TypedTablePath("Cov"), "Cov.dbf", here, here + "/Cov", 1);
  ExpectLocation(TypedTablePath("Means.dbf"), "Means.dbf", here, here + "/Means.dbf", 1);
  ExpectLocation(TypedTablePath("out/stats.gdb/Cov"), "Cov", here + "/out/stats.gdb", here + "/out/stats.gdb/Cov", 2);
  // A drive letter does not make the path absolute here, so the working folder goes in front. The
  // last backslash still separates the table name from its folder.
  ExpectLocation(TypedTablePath("E:\\t\\Cov"), "Cov.dbf", here + "/E:\\t", here + "/E:\\t\\Cov", 1);
}

TEST(TablePaths, CategoriesAndGeodatabaseNames) {
  for (const char* folder : {"Shapefile", "Folder", "dBASE Table"}) EXPECT_EQ(TableKindOfCategory(folder), 1);
  // Each ending brings its own leading space, and the empty one gives the bare geodatabase
  // category.
  for (const char* what : {"", " Feature Class", " Raster Catalog", " Feature Dataset", " Table"}) {
    EXPECT_EQ(TableKindOfCategory(std::string("File Geodatabase") + what), 2);
    EXPECT_EQ(TableKindOfCategory(std::string("Personal Geodatabase") + what), 4);
  }
  // Categories match whole and by case: "folder" is not "Folder", and a geodatabase prefix with an
  // unlisted ending gives no kind.
  for (const char* other : {"Raster Dataset", "Text File", "folder", "File Geodatabase Raster Dataset"})
    EXPECT_FALSE(TableKindOfCategory(other)) << other;
  // A space becomes an underscore and a lower-case .shp is dropped. An upper-case .SHP is not
  // taken as a suffix, so its dot turns into an underscore too.
  EXPECT_EQ(GeodatabaseTableName("Means Table.shp"), "Means_Table");
  // A name that does not start with a letter gets a z in front, and so does the empty name.
  EXPECT_EQ(GeodatabaseTableName("2010 means"), "z2010_means");
  EXPECT_EQ(GeodatabaseTableName("Means.SHP"), "Means_SHP");
  EXPECT_EQ(GeodatabaseTableName(""), "z");
}

class DefaultTables : public testing::Test {
 protected:
  // The stream is a temporary, so the file is written and closed when the statement ends and can
  // be found at once.
  void Touch(const std::string& path) { std::ofstream(path) << "x"; }
  fixtures::TempDir dir_;
};

TEST_F(DefaultTables, UniqueNamesInTheRememberedWorkspaceOrTheDocumentsFolder) {
  const std::string out = dir_ / "out";
  std::filesystem::create_directory(out);
  // With Means and Means_2 taken, the first free name is Means_3, while Covariance needs no
  // number.
  Touch(out + "/Means.dbf");
  Touch(out + "/Means_2.dbf");
  auto folder = DefaultTableLocations(out, "Shapefile", "/docs/");
  ExpectLocation(folder[0], "Means_3.dbf", out, out + "/Means_3.dbf", 1);
  ExpectLocation(folder[1], "Covariance.dbf", out, out + "/Covariance.dbf", 1);

  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "stats", nullptr, 0);
  const std::string gdb = dir_ / "stats.gdb";
  {
    // The workspace and the field objects live in this block only, so they are released before the
    // default names are looked up in the same geodatabase.
    auto workspace = host::Query<host::FeatureWorkspace>(host::FileGeodatabaseWorkspaceFactory().OpenFromFile(gdb));
    auto fields = std::make_shared<host::Fields>();
    auto id = std::make_shared<host::Field>();
    // A single identifier field is enough; the table exists only to occupy the name Covariance.
    id->SetName("Object_ID");
    id->SetType(host::field_type::OID);
    fields->AddField(id);
    workspace->CreateTable("Covariance", fields, nullptr, nullptr, "");
  }
  // The slash added to the workspace must not show up in the result: the expected path has a
  // single separator.
  auto geodatabase = DefaultTableLocations(gdb + "/", "File Geodatabase", "/docs/");
  ExpectLocation(geodatabase[0], "Means", gdb, gdb + "/Means", 2);
  ExpectLocation(geodatabase[1], "Covariance_2", gdb, gdb + "/Covariance_2", 2);
  ExpectLocation(geodatabase[2], "InvCov", gdb, gdb + "/InvCov", 2);

  const std::string docs = dir_.path() + "/";
  // A workspace gone: the document's folder, the geodatabase names kept.
  auto gone = DefaultTableLocations(dir_ / "old.gdb", "File Geodatabase", docs);
  // The results come in the order means, covariance, inverse covariance, correlation, Spearman, so
  // index 4 is the last. The workspace loses the trailing slash of the documents folder.
  ExpectLocation(gone[4], "Spearman_Rho", dir_.path(), docs + "Spearman_Rho", 1);
  // The folder exists, but neither type is accepted as a remembered one: the first differs in case
  // and the second is a personal geodatabase. Both fall back to the documents folder.
  for (const char* type : {"shapefile", "Personal Geodatabase"}) {
    auto other = DefaultTableLocations(out, type, docs);
    EXPECT_EQ(other[2].WorkspacePath, dir_.path()) << type;
    EXPECT_EQ(other[0].TableKind, 1);
  }
  EXPECT_EQ(DefaultTableLocations("", "", docs)[3].FullPath, docs + "Correlation.dbf");
}

TEST(TablePaths, OKRefusesWhatCannotBeWritten) {
  fixtures::TempDir dir;
  host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "ok", nullptr, 0);
  std::ofstream(dir / "Means.txt") << "not a folder";
  const auto at = [&](const std::string& text) { return TypedTablePath(text); };
  // Neither table exists yet, and that is no problem: only the folder or the geodatabase has to be
  // there.
  EXPECT_TRUE(
      TableLocationProblems({{"Mean Vector", at(dir / "Means.dbf")}, {"Covariance Matrix", at(dir / "ok.gdb/Cov")}})
          .empty());
  // Eight tables give seven problems, because the first two share one. The last name is built with
  // its length of 12, since a plain literal would end at the NUL and lose the rest.
  const auto problems = TableLocationProblems({{"Mean Vector", at(dir / "Means")},
                                               {"Covariance Matrix", at(dir / "MEANS.dbf")},
                                               {"Inverse Covariance Matrix", at("")},
                                               {"Correlation Matrix", at(dir / "p.mdb/Corr")},
                                               {"Spearman's Rank Correlation Matrix", at(dir / "none.gdb/Rho")},
                                               {"Means Again", at(dir / "nowhere/M.dbf")},
                                               {"Under a File", at(dir / "Means.txt/M.dbf")},
                                               {"With a NUL", at(dir / std::string("nul\0evil.dbf", 12))}});
  ASSERT_EQ(problems.size(), 7u);
  // "Means" becomes Means.dbf and collides with MEANS.dbf because case is ignored. The message
  // quotes the path of the second table.
  EXPECT_EQ(problems[0], "Mean Vector and Covariance Matrix would both be written to '" + dir / "MEANS.dbf" + "'.");
  EXPECT_EQ(problems[1], "Inverse Covariance Matrix: no table name is given.");
  EXPECT_NE(problems[2].find("Correlation Matrix: personal geodatabases (.mdb) cannot be written"), std::string::npos);
  EXPECT_EQ(problems[3],
            "Spearman's Rank Correlation Matrix: '" + dir / "none.gdb" + "' does not open as a file geodatabase.");
  EXPECT_EQ(problems[4], "Means Again: the folder '" + dir / "nowhere" + "' does not exist.");
  // A file is never called a folder.
  EXPECT_EQ(problems[5], "Under a File: '" + dir / "Means.txt" + "' is not a folder.");
  // The position counts from 1 over the whole path: the slash follows the directory, then the
  // three letters of "nul", so the NUL stands at the directory's length plus 5. The message spells
  // it as an escape instead of holding the raw character.
  EXPECT_EQ(problems[6], "With a NUL: the path '" + dir / "nul\\u0000evil.dbf' holds the control character U+0000 " +
                             "at character " + std::to_string(dir.path().size() + 5) +
                             ", which no file or folder name may hold.");
}

class SaveStep : public MahalSession {
 protected:
  void SetUp() override {
    // No layers are needed, because this step deals with table locations only.
    OpenMap({});
    std::filesystem::create_directory(dir_ / "out");
    // The remembered folder and its type have to be set before the form is shown, since its
    // default paths come from them.
    extension_->SetDirectoryPath(dir_ / "out");
    extension_->SetDirectoryType("Shapefile");
  }
  void Show(const std::function<void(frmSaveTablesGeneral&, forms::Actions&)>& act) {
    step_ = forms::MakeForm<frmSaveTablesGeneral>();
    step_->ArcApplication(context_);
    driver_->OnModal("frmSaveTablesGeneral",
                     [&](forms::Form& f, forms::Actions& a) { act(static_cast<frmSaveTablesGeneral&>(f), a); });
    step_->Show(forms::vbModal);
  }
  // Held after the show, because OK unloads the form while Back leaves it loaded.
  std::shared_ptr<frmSaveTablesGeneral> step_;
};

TEST_F(SaveStep, ChecksEnableTheRowsAndOKStoresTheCheckedTablesOnly) {
  Show([&](frmSaveTablesGeneral& s, forms::Actions& act) {
    EXPECT_EQ(s.txtMeans.Text(), dir_ / "out/Means.dbf");
    EXPECT_FALSE(s.cmdOK.Enabled());
    // A row not checked is disabled and takes the button colour; checking it enables the box and
    // gives it the window background.
    EXPECT_FALSE(s.txtCov.Enabled());
    EXPECT_EQ(s.txtCov.BackColor(), forms::vbButtonFace);
    act.Check(s.chkCov, true);
    EXPECT_TRUE(s.cmdOK.Enabled());
    EXPECT_EQ(s.txtCov.BackColor(), forms::vbWindowBackground);
    act.Check(s.chkMeans, true);
    // A table checked and then unchecked must leave neither a flag nor options behind.
    act.Check(s.chkMeans, false);
    act.SetText(s.txtCov, dir_ / "out/My Cov");
    act.Press(s.cmdOK);
  });
  EXPECT_FALSE(extension_->StatsSaveMeans());
  EXPECT_EQ(extension_->StatsSaveMeansOptions(), nullptr);
  EXPECT_TRUE(extension_->StatsSaveCov());
  ASSERT_TRUE(extension_->StatsSaveCovOptions());
  // In a folder the space in the name stays; only geodatabase names have it replaced.
  ExpectLocation(*extension_->StatsSaveCovOptions(), "My Cov.dbf", dir_ / "out", dir_ / "out/My Cov", 1);
  EXPECT_EQ(extension_->InputStep(), 4);
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_FALSE(step_->IsLoaded());
  EXPECT_TRUE(ErrorReports().empty());  // typing paths, even an empty one, reports nothing
}

TEST_F(SaveStep, BrowsingTakesTheLocationByItsCategory) {
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "stats", nullptr, 0);
  Show([&](frmSaveTablesGeneral& s, forms::Actions& act) {
    act.Check(s.chkMeans, true);
    act.Check(s.chkSpearman, true);
    // Queues the answer for the next browse dialog, so it comes before the press that opens it.
    driver_->ExpectBrowse({true, {}, dir_ / "out", "Means.dbf", std::nullopt});
    act.Press(s.cmdMeans);
    EXPECT_EQ(s.txtMeans.Text(), dir_ / "out/Means.dbf");
    ExpectLocation(s.TableState(0), "Means.dbf", dir_ / "out", dir_ / "out/Means.dbf", 1);

    driver_->ExpectBrowse({true, {}, dir_ / "stats.gdb", "Means Table.shp", std::nullopt});
    act.Press(s.cmdMeans);
    // The browsed name is cleaned for a geodatabase: "Means Table.shp" becomes Means_Table,
    // without a .dbf.
    ExpectLocation(s.TableState(0), "Means_Table", dir_ / "stats.gdb", dir_ / "stats.gdb/Means_Table", 2);

    // Another category: the box, then a new dialog after OK; Cancel keeps the state.
    driver_->ExpectBrowse({true, {}, dir_ / "out", "x", std::string("Raster Dataset")});
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Feature Class Type:");
    driver_->ExpectBrowse({true, {}, dir_ / "out", "x", std::string("Raster Dataset")});
    driver_->ExpectMessageBox(forms::vbCancel, "Invalid Feature Class Type:");
    // This one press uses up all four queued answers: dialog, box answered OK, dialog again, box
    // answered Cancel.
    act.Press(s.cmdSpearman);
    EXPECT_EQ(s.txtSpearman.Text(), dir_ / "out/Spearman_Rho.dbf");
    EXPECT_NE(driver_->MessageBoxes().back().prompt.find("Unexpected Feature Class Type (Raster Dataset)!"),
              std::string::npos);
    // An empty answer is a cancelled dialog, which leaves the row's location as it was.
    driver_->ExpectBrowse({});
    act.Press(s.cmdSpearman);
    EXPECT_EQ(s.TableState(4).TableName, "Spearman_Rho.dbf");
    act.Press(s.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  // Nothing may be left in the queue; a remaining answer would mean that an expected dialog or box
  // did not open.
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

TEST_F(SaveStep, OKRefusesTwoTablesInOnePlaceWithOneMessage) {
  Show([&](frmSaveTablesGeneral& s, forms::Actions& act) {
    act.Check(s.chkCov, true);
    act.Check(s.chkInvCov, true);
    // Gives both checked rows the same path, so OK has to refuse them.
    act.SetText(s.txtInvCov, s.txtCov.Text());
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Table Locations:");
    act.Press(s.cmdOK);
    EXPECT_TRUE(s.Visible());
    EXPECT_NE(driver_->MessageBoxes().back().prompt.find(
                  "Covariance Matrix and Inverse Covariance Matrix would both be written to"),
              std::string::npos);
    act.Press(s.cmdBack);
  });
  // Back goes on with the wizard at step 2 and stores no table, although two rows were checked.
  EXPECT_TRUE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->InputStep(), 2);
  EXPECT_FALSE(extension_->StatsSaveCov());
  EXPECT_TRUE(step_->IsLoaded());
}

}  // namespace
}  // namespace quarnel
