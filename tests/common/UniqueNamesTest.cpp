/*
 * Checks how free names are found for files, grids, rasters, geodatabase tables and dBASE fields
 * when the wanted name is taken. The tests that need existing data build it in a temporary folder
 * or geodatabase, ask for a name and compare the answer with the exact text expected. The families
 * differ in where the number goes, how long a name may get and whether letter case counts, so a
 * rule proved for one does not carry over to another. The field name test needs no folder and
 * passes the taken names in directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/UniqueNames.h"
#include "platform/host/Arrays.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/common/CommonTestSupport.h"
#include "tests/fixtures/Fixtures.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

using UniqueNames = testing::WithDriver;

// The temporary stream closes at the end of the statement, so the file is on disk when this
// returns.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Four characters after the dot still make an extension, as in ".tiff", while the six of ".backup"
// do not. A name that starts with its only dot has none either.
TEST(UniqueNameExtension, CountsOnlyADotNearTheEndOfTheLastComponent) {
  struct Case {
    std::string path, extension;
  } cases[] = {
      {"/d/out.dbf", ".dbf"}, {"/d/out.jp2", ".jp2"}, {"/d/out.tiff", ".tiff"}, {"/d/out.backup", ""}, {"/d/grid1", ""},
      {"/d.x/grid1", ""},     {"/d/a.b/x", ""},       {"/d/.dbf", ""},          {"out.csv", ".csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(UniqueNameExtension(c.path), c.extension) << c.path;
}

// The two functions differ when a folder has the file's name without its extension. The folder
// "termini" leaves "termini.shp" free for MakeUniquedBASEName, but MakeUniqueShapeFilename moves
// on to "termini_2.shp". Without "out.dbf" itself, an existing "out_2.dbf" does not matter.
TEST_F(UniqueNames, FilePathsNumberBeforeTheExtension) {
  fixtures::TempDir dir;
  struct Case {
    std::vector<std::string> present;  // files, or folders when ending in "/"
    std::string asked, dbase, shape;
  } cases[] = {
      {{"out.dbf", "out_2.dbf"}, "out.dbf", "out_3.dbf", "out_3.dbf"},
      {{"out_2.dbf"}, "out.dbf", "out.dbf", "out.dbf"},
      {{"grid1/"}, "grid1", "grid1_2", "grid1_2"},
      {{"termini/"}, "termini.shp", "termini.shp", "termini_2.shp"},
      {{"termini.shp", "termini_2/"}, "termini.shp", "termini_2.shp", "termini_3.shp"},
      {{}, "new.csv", "new.csv", "new.csv"},
  };
  for (const Case& c : cases) {
    // A new folder per row keeps the files of one row from taking names in the next.
    fixtures::TempDir sub;
    for (const std::string& p : c.present) {
      if (p.back() == '/') {
        fs::create_directory(sub / p.substr(0, p.size() - 1));
      } else {
        Touch(sub / p);
      }
    }
    EXPECT_EQ(MakeUniquedBASEName(sub / c.asked), sub / c.dbase) << c.asked;
    EXPECT_EQ(MakeUniqueShapeFilename(sub / c.asked), sub / c.shape) << c.asked;
  }
  // A "." in a folder name never moves the output out of its folder.
  fs::create_directory(dir / "my.data");
  fs::create_directory(dir / "my.data/grid");
  EXPECT_EQ(MakeUniquedBASEName(dir / "my.data/grid"), dir / "my.data/grid_2");
}

// A folder entry that a raster folder lists as a grid of that name.
void MakeGrid(const std::string& path) {
  // The folder has to come first, since opening a file for writing does not create its parent.
  fs::create_directory(path);
  Touch(path + "/hdr.adf");
  Touch(path + "/w001001.adf");
}

// With the cut on, the blank becomes an underscore and the name ends at 13 characters,
// "Mahalanobis_D". A number takes its room from the stem: "_2" leaves 11 characters of it and
// "_10" leaves 10, so the total stays 13. With the cut off, the free name comes back unchanged,
// blank included.
TEST_F(UniqueNames, GridNamesStayWithinThirteenCharactersAndCompareExactly) {
  struct Case {
    std::vector<std::string> grids;
    bool cut;
    std::string expected;
  } cases[] = {
      {{}, true, "Mahalanobis_D"},
      {{"Mahalanobis_D"}, true, "Mahalanobis_2"},
      {{"Mahalanobis_D", "Mahalanobis_2", "Mahalanobis_3", "Mahalanobis_4", "Mahalanobis_5", "Mahalanobis_6",
        "Mahalanobis_7", "Mahalanobis_8", "Mahalanobis_9"},
       true,
       "Mahalanobi_10"},
      {{"mahalanobis_d"}, true, "Mahalanobis_D"},  // grid names compare with their letter case
      {{}, false, "Mahalanobis Distance"},
  };
  for (const Case& c : cases) {
    fixtures::TempDir dir;
    for (const std::string& g : c.grids) MakeGrid(dir / g);
    EXPECT_EQ(MakeUniqueRasterName(kKindGridFolder, dir.path(), "Mahalanobis Distance", c.cut), c.expected)
        << c.grids.size() << " grids";
  }
  fixtures::TempDir dir;
  MakeGrid(dir / "slope");
  EXPECT_EQ(MakeUniqueRasterName(kKindGridFolder, dir.path(), "slope", false), "slope_2");
  // Kinds 1 and 3 give an empty string instead of a name, so a caller has to check for it.
  EXPECT_EQ(MakeUniqueRasterName(1, dir.path(), "slope", true), "");
  EXPECT_EQ(MakeUniqueRasterName(3, dir.path(), "slope", true), "");
}

TEST_F(UniqueNames, GeodatabaseRasterNamesAskTheGeodatabase) {
  fixtures::TempDir dir;
  host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "out", nullptr, 0);
  // A file geodatabase holds no rasters here, so every name is free in it.
  EXPECT_EQ(MakeUniqueRasterName(kKindFileGeodatabase, dir / "out.gdb", "Mahalanobis Distance", true),
            "Mahalanobis Distance");
  EXPECT_TRUE(driver->ErrorReports().empty());
  // A personal geodatabase cannot be opened on this platform: reported, "".
  EXPECT_EQ(MakeUniqueRasterName(kKindPersonalGeodatabase, dir / "out.mdb", "dist", false), "");
  // This must stop the test on failure, because the next line reads the first report. The empty
  // list checked above shows that the report comes from the second call.
  ASSERT_EQ(driver->ErrorReports().size(), 1u);
  EXPECT_NE(driver->ErrorReports()[0].find("20010"), std::string::npos);
}

// Here "tpi_elev" clashes with the folder "TPI_elev", unlike in the grid name test. Shortening
// applies only once a number is needed: "ABCDEFGHIJKLMN.TIF" is taken, so 11 characters plus "_2"
// make 13, whereas a free name of 16 characters is returned whole.
TEST_F(UniqueNames, RasterNames2IgnoreLetterCaseAndCutNumberedCandidates) {
  fixtures::TempDir dir;
  MakeGrid(dir / "TPI_elev");
  fixtures::WriteFloatTiff(dir / "abcdefghijklmn.tif", fixtures::RasterSpec{2, 2}, {1, 2, 3, 4});
  auto workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path(), 0);
  struct Case {
    std::string name;
    bool cut;
    std::string expected;
  } cases[] = {
      {"tpi_elev", true, "tpi_elev_2"},
      {"tpi_elev", false, "tpi_elev_2"},
      {"abcdefghijklmnop", true, "abcdefghijklmnop"},  // free: tried unshortened
      {"ABCDEFGHIJKLMN.TIF", true, "ABCDEFGHIJK_2"},
      {"ABCDEFGHIJKLMN.TIF", false, "ABCDEFGHIJKLMN.TIF_2"},
      {"other", true, "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeUniqueRasterName2(workspace, c.name, c.cut), c.expected) << c.name;
}

TEST_F(UniqueNames, GeodatabaseTableNamesAvoidTablesAndFeatureClasses) {
  fixtures::TempDir dir;
  auto name = host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "stats", nullptr, 0);
  auto workspace = host::Query<host::FeatureWorkspace>(name->Open());
  auto fields = std::make_shared<host::Fields>();
  auto oid = std::make_shared<host::Field>();
  oid->SetName("OBJECTID");
  oid->SetType(host::field_type::OID);
  fields->AddField(oid);
  workspace->CreateTable("Means", fields, nullptr, nullptr, "");
  workspace->CreateTable("Means_2", fields, nullptr, nullptr, "");
  // "Means" and "Means_2" are both taken, so the search goes on to 3.
  EXPECT_EQ(MakeUniqueGDBTableName(workspace, "Means"), "Means_3");
  EXPECT_EQ(MakeUniqueGDBTableName(workspace, "Cov"), "Cov");
}

// Field names are cleaned first, then cut to ten characters, and compared without regard to letter
// case. The number is added with no underscore and replaces the end of the stem, so "Mahalanobi"
// becomes "Mahalanob1".
TEST(ReturnDBASEFieldName, CleansCutsAndNumbersInsideTenCharacters) {
  auto strings = [](std::vector<std::string> names) {
    return host::Variant(std::make_shared<host::StringArray>(std::move(names)));
  };
  std::vector<std::string> tenNames{"MAHALANOBI"};
  // Takes the cut name and all nine one-digit variants, which forces a two-digit number and a stem
  // of eight characters: "Mahalano10".
  for (int i = 1; i <= 9; ++i) tenNames.push_back("Mahalanob" + std::to_string(i));
  struct Case {
    std::string name;
    host::Variant existing;
    std::string expected;
  } cases[] = {
      {"", host::Variant(), "zField"},
      {"2nd value", host::Variant(), "z2nd_value"},
      {"Mahalanobis", host::Variant(), "Mahalanobi"},
      {"Mahalanobis", strings({"MAHALANOBI"}), "Mahalanob1"},
      {"Mahalanobis", strings({"MAHALANOBI", "mahalanob1"}), "Mahalanob2"},
      {"Mahalanobis", strings(tenNames), "Mahalano10"},
      {"a-b c", host::Variant(), "a_b_c"},
      {"Höhe", host::Variant(), "H_he"},
      {"x", host::Variant(int32_t{5}), "x"},  // not a list of names: nothing to avoid
  };
  for (const Case& c : cases) EXPECT_EQ(ReturnDBASEFieldName(c.name, c.existing), c.expected) << c.name;

  // The names to avoid may also come as a field collection or a list of fields and texts.
  auto field = std::make_shared<host::Field>();
  field->SetName("DIST");
  auto fields = std::make_shared<host::Fields>();
  fields->AddField(field);
  EXPECT_EQ(ReturnDBASEFieldName("dist", host::Variant(fields)), "dist1");
  auto mixed = host::VariantArray::Create();
  mixed->Add(host::Variant(field));
  mixed->Add(host::Variant("dist1"));
  EXPECT_EQ(ReturnDBASEFieldName("Dist", host::Variant(mixed)), "Dist2");
}

}  // namespace
}  // namespace quarnel
