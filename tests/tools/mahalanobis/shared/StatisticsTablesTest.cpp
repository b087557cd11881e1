// Statistics tables: the field widths of dBASE tables, the two layouts read
// back by OGR, the report lines, and a table that exists already.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <filesystem>

#include "platform/forms/MessageBox.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "stats/Matrix_kel.h"
#include "tests/tools/mahalanobis/shared/MahalSession.h"
#include "tools/mahalanobis/shared/StatisticsTables.h"

namespace quarnel {
namespace {

// Runs CreateTables, which turns a matrix into a dBASE or geodatabase table, and checks the result
// from outside by reading it back with OGR. The first test stands apart and computes the number
// format shared by a table's values. The others go through the fixture's Write, which picks the
// container by kind, and then compare rows, report text and the tables in the map. Message boxes
// and browse dialogs are answered from a queue in driver_, so a test queues its answers before the
// Write that asks for them.
TEST(DbaseNumberFormat, EveryValueKeepsFifteenSignificantDigitsAsAReal) {
  struct Case {
    std::vector<double> values;
    int32_t width, decimals;
  } cases[] = {
      {{}, 3, 1},
      {{0, 0}, 3, 1},
      {{1e-9}, 25, 23},               // "0." and 23 decimals
      {{12345678.9, -1e-9}, 33, 23},  // sign, 8 digits, point, 23 decimals
      {{123456.789}, 16, 9},
      {{1e15, 2}, 31, 14},            // 2 keeps its 15 digits beside 16 whole ones
      {{3e15}, 18, 1},                // whole numbers still get a decimal
      {{9.999999999999999}, 16, 13},  // rounds to 10 at 15 digits: two whole digits
      {{5e-250}, 255, 253},           // within the format's 255 characters
  };
  // One format serves a whole list: the smallest nonzero magnitude sets the decimals, the largest
  // the whole digits. For 12345678.9 and -1e-9, the first digit of 1e-9 is decimal 9 and 14 more
  // make 23; the width is 1 for the sign, 8 digits, 1 for the point and 23, so 33. For 5e-250 the
  // same count would ask for 264 decimals, and the width limit leaves 253.
  for (const Case& c : cases) {
    // front() is undefined on an empty vector, so the empty case is labelled 0.
    SCOPED_TRACE(c.values.empty() ? 0 : c.values.front());
    const DbaseNumberFormat format = DbaseNumberFormatFor(c.values);
    EXPECT_EQ(format.width, c.width);
    EXPECT_EQ(format.decimals, c.decimals);
  }
}

// The fields and rows of a table as OGR reads them (the OID not among them).
struct OgrContent {
  std::vector<std::string> fields;
  std::vector<OGRFieldType> types;
  // One inner vector per record, its values in the order of fields.
  std::vector<std::vector<double>> rows;
};
// An empty layerName takes the first layer, which is enough for a .dbf; the geodatabase holds
// several tables and needs the name. A source that does not open records a failure and gives empty
// content, so the layout test asserts the row count before it indexes rows.
OgrContent ReadWithOgr(const std::string& source, const std::string& layerName) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  OgrContent content;
  if (!ds) {
    ADD_FAILURE() << "OGR cannot open " << source;
    return content;
  }
  OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    content.fields.push_back(defn->GetFieldDefn(i)->GetNameRef());
    content.types.push_back(defn->GetFieldDefn(i)->GetType());
  }
  for (auto& feature : *layer) {
    std::vector<double> row;
    for (int i = 0; i < defn->GetFieldCount(); ++i) row.push_back(feature->GetFieldAsDouble(i));
    content.rows.push_back(row);
  }
  return content;
}

class StatisticsTables : public MahalSession {
 protected:
  // Both containers exist before a test writes: the folder "out" for dBASE files, and the
  // geodatabase made as "stats", which Write addresses as stats.gdb.
  void SetUp() override {
    OpenMap({});
    std::filesystem::create_directory(dir_ / "out");
    host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "stats", nullptr, 0);
  }
  // The result is null when no table was made. The report is replaced, not appended to: the layout
  // test compares the same string in full after two calls in a row.
  std::shared_ptr<host::Table> Write(const DoubleGrid& values, bool means, int32_t kind, const std::string& name,
                                     const std::vector<std::string>& names, std::string& report) {
    Matrix_kel matrix;
    matrix.SetMatrixArray(values);
    const std::string path = kind == 1 ? dir_ / "out" : dir_ / "stats.gdb";
    return CreateTables(matrix, means, path, name, kind, "Covariance Matrix", application_->Document(), application_,
                        report, names);
  }
};

TEST_F(StatisticsTables, BothLayoutsReadBackByOgrInDbaseAndGeodatabase) {
  // The values run from 1e-9 to 7.8e7 in one table, so a format too narrow at either end would
  // lose digits. The matrix is symmetric, as a covariance matrix is.
  const DoubleGrid covariance{
      {1e-9, 12345678.9, -3.14159265358979e-3}, {12345678.9, 2.5, 0}, {-3.14159265358979e-3, 0, 7.77777777777777e7}};
  const DoubleGrid means{{421.123456789012}, {-0.000123456789012345}, {1e7}};
  for (int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    std::string report;
    ASSERT_TRUE(
        Write(covariance, false, kind, kind == 1 ? "Covariance.dbf" : "Covariance", {"elev", "slope", "elev"}, report));
    EXPECT_EQ(report,
              "  --> Variable 'elev': Field Name [elev] and Row 1 (OID = 0)...\r\n"
              "  --> Variable 'slope': Field Name [slope] and Row 2 (OID = 1)...\r\n"
              "  --> Variable 'elev': Field Name [elev1] and Row 3 (OID = 2)...\r\n");
    ASSERT_TRUE(Write(means, true, kind, kind == 1 ? "Means.dbf" : "Means", {"elev", "slope", "elev"}, report));
    EXPECT_EQ(report,
              "  --> Variable 'elev': Stored in Row 1 (OID = 0)...\r\n"
              "  --> Variable 'slope': Stored in Row 2 (OID = 1)...\r\n"
              "  --> Variable 'elev': Stored in Row 3 (OID = 2)...\r\n");

    const OgrContent cov =
        kind == 1 ? ReadWithOgr(dir_ / "out/Covariance.dbf", "") : ReadWithOgr(dir_ / "stats.gdb", "Covariance");
    EXPECT_EQ(cov.fields, (std::vector<std::string>{"elev", "slope", "elev1"}));
    for (OGRFieldType type : cov.types) EXPECT_EQ(type, OFTReal);
    ASSERT_EQ(cov.rows.size(), 3u);
    // Rounding to 15 significant digits shifts a value by at most 5e-15 of itself, which the
    // relative tolerance of 1e-14 covers. For a cell of 0 the tolerance is 0 as well, so it must
    // come back exactly.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(cov.rows[r][c], covariance(r, c), 1e-14 * std::fabs(covariance(r, c))) << r << ", " << c;
    const OgrContent mean =
        kind == 1 ? ReadWithOgr(dir_ / "out/Means.dbf", "") : ReadWithOgr(dir_ / "stats.gdb", "Means");
    EXPECT_EQ(mean.fields, std::vector<std::string>{"Means"});
    ASSERT_EQ(mean.rows.size(), 3u);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(mean.rows[r][0], means(r, 0), 1e-14 * std::fabs(means(r, 0)));
  }
  // Each table is in the map and has its table window.
  const auto& map = *application_->Document()->FocusMap();
  // Two kinds with two layouts each make four tables; tables of the same name from different
  // containers stand side by side.
  ASSERT_EQ(map.StandaloneTableCount(), 4);
  EXPECT_EQ(map.StandaloneTable(0)->Name(), "Covariance");
  for (const auto& window : application_->Document()->TableWindows()) {
    EXPECT_TRUE(window.table == "Covariance" || window.table == "Means") << window.table;
    EXPECT_TRUE(window.visible);
  }
}

// A dBASE field name holds 10 characters: "elevation_in_metres" is cut to "elevation_". "2010
// rain" gets a leading z because it starts with a digit, and its space becomes an underscore,
// which makes exactly 10. The report still shows the full variable name.
TEST_F(StatisticsTables, NamesTheDbaseFieldsOfLongAndNumericNames) {
  std::string report;
  ASSERT_TRUE(Write(DoubleGrid{{1, 0}, {0, 1}}, false, 1, "Odd.dbf", {"elevation_in_metres", "2010 rain"}, report));
  EXPECT_EQ(report,
            "  --> Variable 'elevation_in_metres': Field Name [elevation_] and Row 1 (OID = 0)...\r\n"
            "  --> Variable '2010 rain': Field Name [z2010_rain] and Row 2 (OID = 1)...\r\n");
}

TEST_F(StatisticsTables, AnExistingTableIsReplacedOnlyAfterYesAndNoOffersAnotherName) {
  std::string report;
  ASSERT_TRUE(Write(DoubleGrid{{1, 2}, {2, 5}}, false, 1, "Covariance.dbf", {"a", "b"}, report));

  driver_->ExpectMessageBox(forms::vbYes, "Table Already Exists:");
  ASSERT_TRUE(Write(DoubleGrid{{3, 4}, {4, 9}}, false, 1, "Covariance.dbf", {"a", "b"}, report));
  EXPECT_EQ(ReadWithOgr(dir_ / "out/Covariance.dbf", "").rows, (std::vector<std::vector<double>>{{3, 4}, {4, 9}}));
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out"))
    EXPECT_EQ(entry.path().filename().string().find("qtmp"), std::string::npos) << entry.path();

  // No, then the save dialog cancelled: the failure box, nothing added.
  const int32_t tables = application_->Document()->FocusMap()->StandaloneTableCount();
  // The three answers are queued in the order in which the dialogs appear; an empty BrowseAnswer
  // stands for Cancel.
  driver_->ExpectMessageBox(forms::vbNo, "Table Already Exists:");
  driver_->ExpectBrowse(forms::BrowseAnswer{});
  driver_->ExpectMessageBox(forms::vbOK, "Failed to create Covariance Matrix Table!");
  // A 1 by 1 matrix differs from the stored 2 by 2 one, so an overwrite despite the No would show
  // in the rows read below.
  EXPECT_FALSE(Write(DoubleGrid{{7}}, false, 1, "Covariance.dbf", {"a"}, report));
  EXPECT_EQ(driver_->MessageBoxes().back().prompt, "Failed to create Covariance Matrix Table!\r\nBailing out...");
  EXPECT_EQ(application_->Document()->FocusMap()->StandaloneTableCount(), tables);
  EXPECT_EQ(ReadWithOgr(dir_ / "out/Covariance.dbf", "").rows, (std::vector<std::vector<double>>{{3, 4}, {4, 9}}));
  EXPECT_EQ(driver_->PendingCount(), 0u);
}

TEST_F(StatisticsTables, AValueTheFormatCannotHoldLeavesAnOldTableWhole) {
  std::string report;
  ASSERT_TRUE(Write(DoubleGrid{{1, 2}, {2, 5}}, false, 1, "Covariance.dbf", {"a", "b"}, report));
  driver_->ExpectMessageBox(forms::vbYes, "Table Already Exists:");
  // 1e300 has 301 whole digits, more than the 255 characters of a field. The error comes after the
  // user agreed to replace the table, so the old file must survive until the new one is complete.
  EXPECT_THROW(Write(DoubleGrid{{1e300, 0}, {0, 1}}, false, 1, "Covariance.dbf", {"a", "b"}, report), host::Error);
  EXPECT_EQ(ReadWithOgr(dir_ / "out/Covariance.dbf", "").rows, (std::vector<std::vector<double>>{{1, 2}, {2, 5}}));
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out"))
    EXPECT_EQ(entry.path().filename().string().find("qtmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace quarnel
