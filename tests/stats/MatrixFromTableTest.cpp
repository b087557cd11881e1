// Reading saved statistics tables back into matrices.

#include <gtest/gtest.h>

#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "stats/Matrix_kel.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/stats/StatsTestSupport.h"

namespace {

using fixtures::FieldSpec;
using quarnel::DoubleGrid;
using quarnel::Matrix_kel;

// Writes small dBASE tables and reads them back through ExtractMatrixFromTable, checking the
// matrix, the field list, the success flag and the failure text. A null field list asks for the
// default one, which is handed back through the same reference. Failures come in two kinds: an
// unusable field list gives a failure text and no report, while an unreadable value or an empty
// table is counted by Reports(). In both kinds the matrix keeps its earlier contents.
class MatrixFromTable : public statstest::WithDriver {
 protected:
  std::shared_ptr<host::Table> Dbf(const std::string& name, const std::vector<FieldSpec>& fields,
                                   const std::vector<std::vector<fixtures::FieldValue>>& rows) {
    // The file is named after the table in the shared folder, so tables within one test need
    // different names.
    fixtures::WriteDbf(dir_ / (name + ".dbf"), fields, rows);
    auto ws = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(dir_.path()));
    return ws->OpenTable(name);
  }
  fixtures::TempDir dir_;
};

TEST_F(MatrixFromTable, MeanVectorAndCovarianceTables) {
  Matrix_kel means;
  std::shared_ptr<host::LongArray> list;
  bool ok = false;
  std::string failure = "untouched";
  means.ExtractMatrixFromTable(Dbf("means", {{"Means", FieldSpec::Real}}, {{1.5}, {2.5}, {3.5}}), false, list, ok,
                               failure);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*means.MatrixArray(), (DoubleGrid{{1.5}, {2.5}, {3.5}}));
  EXPECT_EQ(means.MatrixType(), "Column Vector");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Elements(), (std::vector<int32_t>{1}));  // field 0 is the object identifier
  EXPECT_EQ(failure, "untouched");

  Matrix_kel cov;
  // Without the reset, the list {1} from the first call would be taken as a request and the second
  // column would not be read.
  list.reset();
  cov.ExtractMatrixFromTable(Dbf("cov", {{"a", FieldSpec::Real}, {"b", FieldSpec::Real}}, {{2.0, 1.0}, {1.0, 3.0}}),
                             false, list, ok, failure);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*cov.MatrixArray(), (DoubleGrid{{2, 1}, {1, 3}}));

  // The object identifier may be listed explicitly.
  Matrix_kel ids;
  // Field 0 contributes the identifiers, which count from 0, so the rows become {0, 7} and {1, 8}.
  auto withId = std::make_shared<host::LongArray>(std::vector<int32_t>{0, 1});
  ids.ExtractMatrixFromTable(Dbf("ids", {{"v", FieldSpec::Integer}}, {{7}, {8}}), false, withId, ok, failure);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ids.MatrixArray(), (DoubleGrid{{0, 7}, {1, 8}}));
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixFromTable, RefusedFieldListsLeaveTheMatrixAlone) {
  // The fields are 0 for the identifier, 1 for v and 2 for Name. Index 7 is therefore past the
  // end, and 2 exists but holds text.
  const auto table = Dbf("mixed", {{"v", FieldSpec::Real}, {"Name", FieldSpec::String}}, {{1.0, std::string("a")}});
  const struct {
    std::vector<int32_t> list;
    std::string failure;
  } cases[] = {
      {{7}, "Field Index (7 higher than existing field count..."},
      {{-1}, "Field Index (-1 less than 0..."},
      {{1, 2}, "Field at Index (2 [Name is not a numeric field..."},
  };
  for (const auto& c : cases) {
    Matrix_kel m;
    // The 42 is a marker: a refusal has to come before the matrix is touched, otherwise the
    // comparison below fails.
    m.SetMatrixArray(DoubleGrid{{42}});
    auto list = std::make_shared<host::LongArray>(c.list);
    // Starts as true so that the refusal itself has to clear it.
    bool ok = true;
    std::string failure;
    m.ExtractMatrixFromTable(table, false, list, ok, failure);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(*m.MatrixArray(), (DoubleGrid{{42}}));
  }
  // The default list of a table whose only attribute is text.
  Matrix_kel m;
  std::shared_ptr<host::LongArray> list;
  bool ok = true;
  std::string failure;
  // The default list does not skip text fields. It includes field 1 and is then refused like an
  // explicit list.
  m.ExtractMatrixFromTable(Dbf("names", {{"Name", FieldSpec::String}}, {{std::string("x")}}), false, list, ok, failure);
  EXPECT_FALSE(ok);
  EXPECT_EQ(failure, "Field at Index (1 [Name is not a numeric field...");
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixFromTable, SelectionNullsAndEmptyTables) {
  auto standalone = std::make_shared<host::StandaloneTable>();
  const auto table = Dbf("five", {{"v", FieldSpec::Real}}, {{1.0}, {2.0}, {3.0}, {4.0}, {5.0}});
  standalone->Create(table);
  // Selected are identifiers, not values: 1 and 3 are the second and fourth records, holding 2 and
  // 4.
  standalone->SetSelection(std::make_shared<host::SelectionSet>(table, std::vector<int32_t>{1, 3}));
  Matrix_kel m;
  std::shared_ptr<host::LongArray> list;
  bool ok = false;
  std::string failure;
  // The true limits the reading to the selected records; the false used elsewhere in these tests
  // reads the whole table.
  m.ExtractMatrixFromTable(standalone, true, list, ok, failure);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*m.MatrixArray(), (DoubleGrid{{2}, {4}}));

  // A null value and an empty table are reported errors; the matrix stays.
  const struct {
    const char* label;
    std::shared_ptr<host::Table> table;
  } errors[] = {
      {"null value", Dbf("nulls", {{"v", FieldSpec::Real}}, {{1.0}, {std::monostate{}}})},
      {"no records", Dbf("empty", {{"v", FieldSpec::Real}}, {})},
  };
  // Reports() accumulates over the test, so each case must raise it by exactly one.
  size_t reports = Reports();
  for (const auto& e : errors) {
    Matrix_kel kept;
    kept.SetMatrixArray(DoubleGrid{{42}});
    list.reset();
    ok = true;
    kept.ExtractMatrixFromTable(e.table, false, list, ok, failure);
    EXPECT_FALSE(ok) << e.label;
    EXPECT_EQ(*kept.MatrixArray(), (DoubleGrid{{42}})) << e.label;
    EXPECT_EQ(Reports(), ++reports) << e.label;
  }
}

}  // namespace
