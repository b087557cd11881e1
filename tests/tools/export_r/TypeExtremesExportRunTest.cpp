// The export for R on rasters without a NoData value whose cells reach the
// extremes of their types, written by GDAL: -2147483648 in an Int32 band,
// 4294967295 in a UInt32 band, the lowest float and double are data like
// Byte 255, Int16 -32768 and UInt16 65535, and each category's table must
// hold every one of its cells with that value where it lies.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

constexpr int kCols = 8, kRows = 6, kCategoryCols = 4;

struct Extreme {
  std::string name;
  int row = 0, col = 0;
  double value = 0;
};

using Records = std::vector<std::vector<double>>;

Records CsvRecords(const std::string& path) {
  Records rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

Records DbaseRecords(const std::string& path) {
  Records rows;
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  if (!ds) return rows;
  for (auto& feature : *ds->GetLayer(0)) {
    std::vector<double> row;
    for (int i = 0; i < feature->GetFieldCount(); ++i) row.push_back(feature->GetFieldAsDouble(i));
    rows.push_back(row);
  }
  return rows;
}

class TypeExtremesExportRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    data_ = new fixtures::TempDir;
    const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/tools/export_r/extremes_fixture.py '" + data_->path() + "' 2>&1");
    made_ = made.status == 0 ? "" : made.output;
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(made_, "");
    std::ifstream in(*data_ / "extremes.csv");
    for (std::string line; std::getline(in, line);) {
      std::istringstream cells(line);
      Extreme e;
      std::string field;
      std::getline(cells, e.name, ',');
      std::getline(cells, field, ',');
      e.row = std::stoi(field);
      std::getline(cells, field, ',');
      e.col = std::stoi(field);
      std::getline(cells, field, ',');
      e.value = std::stod(field);
      extremes_.push_back(e);
    }
    ASSERT_EQ(extremes_.size(), 7u);
  }

  // Exports the first `rasters` of the seven in `format` and checks both
  // categories' tables, read by `read`.
  void ExportAndCheck(size_t rasters, const std::string& format, const std::string& extension,
                      Records (*read)(const std::string&)) {
    fixtures::TempDir dir;
    const std::string map = dir / "map.json", out = dir / "out";
    ASSERT_EQ(fixtures::RunCommand("mkdir -p '" + out + "'").status, 0);
    std::string layers = " --raster '" + (*data_ / "tmpl.tif") + "'";
    for (size_t k = 0; k < rasters; ++k) layers += " --raster '" + (*data_ / (extremes_[k].name + ".tif")) + "'";
    ASSERT_EQ(fixtures::RunHost("new '" + map + "'" + layers).exitCode, 0);
    const std::string f = "frmRasterExportLayerID";
    json actions = json::array({Act(f, "pick", "cbxTemplate") + json{{"text", "tmpl"}}});
    for (size_t k = 0; k < rasters; ++k)
      actions.push_back(Act(f, "check", "lbxLayers") + json{{"index", k}, {"value", true}});
    for (const json& a :
         {Act(f, "check", "chkAddCombined") + json{{"value", true}},
          Act(f, "pick", "cbxFormat") + json{{"text", format}}, Act(f, "set", "txtOutput") + json{{"value", out + "/"}},
          Act(f, "press", "cmdOK"), Act("frmReportDialog", "press", "cmdOK")})
      actions.push_back(a);
    const auto run = fixtures::RunScripted(map, "Quarnel.cmdExportForR", actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ASSERT_EQ(run.out.find("failed"), std::string::npos) << run.out;

    for (int category : {1, 2}) {
      SCOPED_TRACE(category);
      const Records records = read(out + "/FuzzyData_Class" + std::to_string(category) + extension);
      // Every cell of the category, rows top to bottom, columns left to right.
      ASSERT_EQ(records.size(), static_cast<size_t>(kRows * kCategoryCols));
      const int firstCol = (category - 1) * kCategoryCols;
      for (int r = 0; r < kRows; ++r)
        for (int c = firstCol; c < firstCol + kCategoryCols; ++c) {
          const auto& record = records[static_cast<size_t>(r * kCategoryCols + c - firstCol)];
          ASSERT_EQ(record.size(), rasters);
          for (size_t k = 0; k < rasters; ++k) {
            const Extreme& e = extremes_[k];
            const double want = e.row == r && e.col == c ? e.value : 7.0;
            EXPECT_EQ(record[k], want) << e.name << " at row " << r << ", column " << c;
          }
        }
    }
  }

  static fixtures::TempDir* data_;
  static std::string made_;
  std::vector<Extreme> extremes_;
};

fixtures::TempDir* TypeExtremesExportRun::data_ = nullptr;
std::string TypeExtremesExportRun::made_;

TEST_F(TypeExtremesExportRun, EveryTypesExtremesAreCellsOfTheCommaDelimitedTables) {
  ExportAndCheck(7, "Comma-Delimited (*.csv)", ".csv", CsvRecords);
}

// The float extremes have more digits than a dBASE N(20,8) field holds.
TEST_F(TypeExtremesExportRun, TheIntegerExtremesAreCellsOfTheDbaseTables) {
  ExportAndCheck(5, "dBASE (*.dbf)", ".dbf", DbaseRecords);
}

}  // namespace
