// The matrix data model, element access, fillers, arithmetic and inversion.

#include "stats/Matrix_kel.h"

#include <gtest/gtest.h>

#include "tests/stats/StatsTestSupport.h"

namespace {

using quarnel::DoubleGrid;
using quarnel::Matrix_kel;
using quarnel::MatrixPtr;
using statstest::ExpectGrid;
using statstest::ExpectNullMatrix;
using statstest::M;

// Exercises Matrix_kel from its storage upwards: shape and element access, fillers and copies,
// arithmetic, then LU decomposition, inversion and the paired sort. Two kinds of failure recur.
// Unsuitable input, such as mismatched sizes or a singular matrix, gives a matrix object in the
// null state plus a cleared flag or a status. A runtime error gives a null pointer or a default
// value and usually a report. Reports() accumulates within a test, so the expected counts depend
// on the order of the calls.
class MatrixModel : public statstest::WithDriver {};

TEST_F(MatrixModel, ShapeNameAndSizeFollowTheElements) {
  const struct {
    int32_t rows, columns;
    const char* type;
    const char* dimension;
  } cases[] = {{1, 1, "Number", "1 x 1"},
               {1, 5, "Row Vector", "1 x 5"},
               {5, 1, "Column Vector", "5 x 1"},
               {2, 2, "Matrix", "2 x 2"},
               {3, 4, "Matrix", "3 x 4"}};
  for (const auto& c : cases) {
    const MatrixPtr m = M(DoubleGrid(c.rows, c.columns, 1.5));
    EXPECT_EQ(m->MatrixType(), c.type);
    EXPECT_EQ(m->Dimension(), c.dimension);
    EXPECT_FALSE(m->IsNull());
    EXPECT_EQ(m->Rows(), c.rows);
    EXPECT_EQ(m->Columns(), c.columns);
  }
  ExpectNullMatrix(std::make_shared<Matrix_kel>());
}

TEST_F(MatrixModel, VariantElementsConvertOrMakeTheNullMatrix) {
  Matrix_kel m;
  m.SetMatrixArray(std::vector<std::vector<host::Variant>>{{int32_t{1}, int32_t{2}}, {int32_t{3}, int32_t{4}}});
  EXPECT_EQ(*m.MatrixArray(), (DoubleGrid{{1, 2}, {3, 4}}));
  // Text that reads as a number is converted like one.
  m.SetMatrixArray(std::vector<std::vector<host::Variant>>{{"2.5", 1.0}});
  EXPECT_EQ(*m.MatrixArray(), (DoubleGrid{{2.5, 1}}));
  // One element that cannot be converted discards the whole matrix, including the valid 1.0 beside
  // it and the contents set before.
  m.SetMatrixArray(std::vector<std::vector<host::Variant>>{{"abc", 1.0}});
  EXPECT_TRUE(m.IsNull());
  EXPECT_EQ(m.MatrixType(), "Null");
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixModel, CellAccessByOneBasedPosition) {
  const MatrixPtr m = M(DoubleGrid{{1, 2}, {3, 4}});
  const struct {
    int32_t row, column, reason;
    // Reason 0 is success, 1 a bad row and 2 a bad column. For (5, 5) both are wrong and the
    // answer is 1, so the row takes precedence. Failed reads return 0, which is also a possible
    // cell value, so callers have to look at the reason.
    double value;
  } cases[] = {{1, 1, 0, 1}, {2, 2, 0, 4}, {2, 1, 0, 3}, {0, 1, 1, 0},
               {3, 1, 1, 0}, {1, 3, 2, 0}, {1, 0, 2, 0}, {5, 5, 1, 0}};
  for (const auto& c : cases) {
    // Starts at -1, which is no valid reason, to show that the call really sets it.
    int32_t reason = -1;
    EXPECT_EQ(m->ReturnCellValue(c.row, c.column, reason), c.value) << c.row << "," << c.column;
    EXPECT_EQ(reason, c.reason) << c.row << "," << c.column;
  }
  int32_t reason = -1;
  m->SetCellValue(1, 1, 7.5, reason);
  EXPECT_EQ(reason, 0);
  m->SetCellValue(1, 3, 9, reason);
  EXPECT_EQ(reason, 2);
  EXPECT_EQ(*m->MatrixArray(), (DoubleGrid{{7.5, 2}, {3, 4}}));
  EXPECT_EQ(m->MatrixType(), "Matrix");

  // The null matrix cannot be read as an array: a reported error, default result.
  Matrix_kel empty;
  reason = -1;
  EXPECT_EQ(empty.ReturnCellValue(1, 1, reason), 0);
  // The error strikes before a reason is written, so the caller's value survives; 0 as the result
  // does not mean success here.
  EXPECT_EQ(reason, -1);
  EXPECT_EQ(Reports(), 1u);
}

TEST_F(MatrixModel, FillersAndClone) {
  Matrix_kel m;
  EXPECT_TRUE(m.MakeConstant(2.5, int32_t{2}, int32_t{3}));
  EXPECT_EQ(*m.MatrixArray(), DoubleGrid(2, 3, 2.5));
  // Text that is not a number is refused without a report and keeps the earlier 2 x 3 contents,
  // unlike the zero row count below, which is reported.
  EXPECT_FALSE(m.MakeConstant("x", int32_t{2}, int32_t{3}));
  EXPECT_EQ(*m.MatrixArray(), DoubleGrid(2, 3, 2.5));
  EXPECT_FALSE(m.MakeConstant(1.0, int32_t{0}, int32_t{3}));  // reported
  EXPECT_EQ(Reports(), 1u);

  EXPECT_TRUE(m.MakeIdentity(3));
  EXPECT_EQ(*m.MatrixArray(), (DoubleGrid{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_TRUE(m.MakeIdentity(1));
  EXPECT_EQ(m.MatrixType(), "Number");
  EXPECT_FALSE(m.MakeIdentity(0));
  EXPECT_EQ(Reports(), 2u);

  const MatrixPtr original = M(DoubleGrid{{1, 2}});
  const MatrixPtr copy = original->Clone();
  int32_t reason = 0;
  copy->SetCellValue(1, 1, 9, reason);
  EXPECT_EQ(*original->MatrixArray(), (DoubleGrid{{1, 2}}));
  // MatrixArray hands out a copy, so writing into it does not reach the matrix. Changes have to go
  // through SetCellValue or SetMatrixArray.
  auto array = original->MatrixArray();
  (*array)(0, 0) = 5;
  EXPECT_EQ(*original->MatrixArray(), (DoubleGrid{{1, 2}}));
  EXPECT_EQ(Matrix_kel().Clone(), nullptr);
  EXPECT_EQ(Reports(), 3u);
}

class MatrixArithmetic : public statstest::WithDriver {};

TEST_F(MatrixArithmetic, ResultsAndSizeMismatches) {
  const MatrixPtr a = M(DoubleGrid{{1, 2}, {3, 4}});
  bool ok = false;
  ExpectGrid(a->Subtract(M(DoubleGrid{{1, 1}, {1, 1}}), ok), DoubleGrid{{0, 1}, {2, 3}});
  EXPECT_TRUE(ok);
  // The argument may be the receiver itself.
  ExpectGrid(a->Add(a, ok), DoubleGrid{{2, 4}, {6, 8}});
  EXPECT_TRUE(ok);
  // Row times column: 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 * 6 = 39.
  const MatrixPtr product = a->Multiply(M(DoubleGrid{{5}, {6}}), ok);
  ExpectGrid(product, DoubleGrid{{17}, {39}});
  EXPECT_EQ(product->MatrixType(), "Column Vector");
  EXPECT_EQ(M(DoubleGrid{{1, 2, 3}})->Multiply(M(DoubleGrid{{1}, {1}, {1}}), ok)->MatrixType(), "Number");
  ExpectGrid(M(DoubleGrid{{2, 4}})->MultByConst(0.5, ok), DoubleGrid{{1, 2}});
  ExpectGrid(M(DoubleGrid{{2, 4}})->MultByConst("2", ok), DoubleGrid{{4, 8}});
  // Summing runs down the rows, 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12, and gives a row vector.
  ExpectGrid(M(DoubleGrid{{1, 2}, {3, 4}, {5, 6}})->ReturnSumOfColumns(ok), DoubleGrid{{9, 12}});
  const MatrixPtr t = M(DoubleGrid{{1, 2, 3, 4}})->Transpose(ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t->MatrixType(), "Column Vector");

  const struct {
    const char* label;
    std::function<MatrixPtr(bool&)> call;
  } mismatches[] = {
      {"add 2x3 + 3x2", [](bool& f) { return M(DoubleGrid(2, 3))->Add(M(DoubleGrid(3, 2)), f); }},
      {"subtract 2x2 - 1x2", [](bool& f) { return M(DoubleGrid(2, 2))->Subtract(M(DoubleGrid(1, 2)), f); }},
      {"multiply 2x2 * 3x1", [](bool& f) { return M(DoubleGrid(2, 2))->Multiply(M(DoubleGrid(3, 1)), f); }},
      {"constant 'two'", [](bool& f) { return M(DoubleGrid(2, 2))->MultByConst("two", f); }},
  };
  for (const auto& m : mismatches) {
    // Preset to true so that the mismatch has to clear it.
    bool flag = true;
    // A mismatch returns an object in the null state, not a null pointer, so its IsNull can still
    // be asked.
    ExpectNullMatrix(m.call(flag));
    EXPECT_FALSE(flag) << m.label;
  }
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixArithmetic, RuntimeErrorsAreReportedNeverInfinite) {
  bool ok = true;
  EXPECT_EQ(Matrix_kel().Transpose(ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Reports(), 1u);
  ok = true;
  EXPECT_EQ(Matrix_kel().ReturnSumOfColumns(ok), nullptr);  // reports nothing
  EXPECT_FALSE(ok);
  EXPECT_EQ(Reports(), 1u);
  ok = true;
  // 1e308 * 10 exceeds the largest double, about 1.8e308, and counts as an error instead of
  // yielding infinity. As the flag is not cleared, a caller must test the pointer as well.
  EXPECT_EQ(M(DoubleGrid{{1e308, 1}})->MultByConst(10.0, ok), nullptr);  // overflow
  EXPECT_TRUE(ok);                                                       // left as it was
  EXPECT_EQ(Reports(), 2u);
}

class MatrixInversion : public statstest::WithDriver {};

TEST_F(MatrixInversion, WorkedExamplesDigitForDigit) {
  {
    const MatrixPtr a = M(DoubleGrid{{1, 1}, {2, -2}});
    DoubleGrid lu;
    std::vector<double> index;
    EXPECT_EQ(a->MatrixLUDecomp_kel(lu, index), 0);
    // Both factors share one grid. Row {2, -2} moves to the top, the multiplier 1 / 2 = 0.5 is
    // stored below the diagonal, and the last pivot is 1 - 0.5 * (-2) = 2.
    EXPECT_EQ(lu, (DoubleGrid{{2, -2}, {0.5, 2}}));
    // Entry k is the zero-based row exchanged with row k at step k; here rows 0 and 1 are swapped,
    // then row 1 stays.
    EXPECT_EQ(index, (std::vector<double>{1, 1}));
    uint8_t status = 9;
    ExpectGrid(a->Invert(status), DoubleGrid{{0.5, 0.25}, {0.5, -0.25}});
    EXPECT_EQ(status, 0);
  }
  {
    const MatrixPtr a = M(DoubleGrid{{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}});
    DoubleGrid lu;
    std::vector<double> index;
    EXPECT_EQ(a->MatrixLUDecomp_kel(lu, index), 0);
    EXPECT_EQ(lu, (DoubleGrid{{2, 1, 1}, {2, -8, -2}, {-1, -1, 1}}));
    // No rows move, although 4 is larger than 2 in the first column. This fits choosing the pivot
    // relative to the largest element of its row: 2 / 2 = 1 beats 4 / 6 and 2 / 7.
    EXPECT_EQ(index, (std::vector<double>{0, 1, 2}));
    uint8_t status = 9;
    ExpectGrid(a->Invert(status), DoubleGrid{{0.75, -0.3125, -0.375}, {0.5, -0.375, -0.25}, {-1, 1, 1}});
    EXPECT_EQ(*a->MatrixArray(), (DoubleGrid{{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}}));  // receiver unchanged
  }
  {
    // The zero in the corner cannot be a pivot, so inversion works here only through a row
    // exchange that is carried over to the result.
    const MatrixPtr a = M(DoubleGrid{{0, 2, 0}, {1, 0, 0}, {0, 0, 4}});
    DoubleGrid lu;
    std::vector<double> index;
    EXPECT_EQ(a->MatrixLUDecomp_kel(lu, index), 0);
    EXPECT_EQ(index, (std::vector<double>{1, 1, 2}));
    uint8_t status = 9;
    ExpectGrid(a->Invert(status), DoubleGrid{{0, 1, 0}, {0.5, 0, 0}, {0, 0, 0.25}});
  }
  uint8_t status = 9;
  ExpectGrid(M(DoubleGrid{{4}})->Invert(status), DoubleGrid{{0.25}});
  Matrix_kel identity;
  identity.MakeIdentity(4);
  ExpectGrid(identity.Invert(status), *identity.MatrixArray());
  EXPECT_EQ(Reports(), 0u);
}

// A singular matrix is refused with status 2, whether it has a zero row or
// its singularity only shows as a zero or rounding-noise pivot.
TEST_F(MatrixInversion, SingularAndNonSquareMatricesAreRefused) {
  const struct {
    const char* label;
    DoubleGrid a;
    uint8_t status;
  } cases[] = {
      {"zero 1x1", DoubleGrid{{0}}, 2},
      {"zero row", DoubleGrid{{0, 0}, {1, 2}}, 2},
      {"dependent rows", DoubleGrid{{1, 2}, {2, 4}}, 2},
      {"collinear covariance", DoubleGrid{{1, 2, 3}, {2, 4, 6}, {3, 6, 9.5}}, 2},
      // the second row is three times the first in decimal, not quite in binary
      {"rounding-noise pivot", DoubleGrid{{0.1, 0.2, 0.05}, {0.3, 0.6, 0.15}, {0.05, 0.1, 0.3}}, 2},
      {"not square", DoubleGrid(2, 3, 1.0), 1},
  };
  for (const auto& c : cases) {
    uint8_t status = 9;
    // The refusal gives a null matrix and a status, 2 for singular and 1 for not square, without a
    // report.
    ExpectNullMatrix(M(c.a)->Invert(status));
    EXPECT_EQ(status, c.status) << c.label;
  }
  // Ill-conditioned but regular matrices still invert.
  const DoubleGrid hilbert{{1, 1.0 / 2, 1.0 / 3, 1.0 / 4},
                           {1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5},
                           {1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6},
                           {1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7}};
  uint8_t status = 9;
  // This is the counterpart to the noise pivot above: a threshold that is too coarse would refuse
  // this matrix as singular. Its inverse has entries up to 6480, so rounding is magnified and the
  // comparison allows 1e-8.
  const MatrixPtr inverse = M(hilbert)->Invert(status);
  EXPECT_EQ(status, 0);
  ExpectGrid(
      inverse,
      DoubleGrid{
          {16, -120, 240, -140}, {-120, 1200, -2700, 1680}, {240, -2700, 6480, -4200}, {-140, 1680, -4200, 2800}},
      1e-8);
  EXPECT_EQ(Matrix_kel().Invert(status), nullptr);
  // The single report comes from the null matrix; the refused matrices above added none.
  EXPECT_EQ(Reports(), 1u);
}

TEST_F(MatrixInversion, SortMovesTheCompanionsWithTheValues) {
  std::vector<double> values{3, 1, 2};
  std::vector<std::string> items{"c", "a", "b"};
  // The bounds are the first and last index, both included, so three elements are sorted with 0
  // and 2, not 0 and 3.
  Matrix_kel::SortDoubleAscendingWithObjects(values, items, 0, 2);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c"}));
  std::vector<double> one{5, 4};
  std::vector<int> companions{1, 2};
  // A range of one element changes nothing, and the 5 in front of it stays although it is larger,
  // because it lies outside the range.
  Matrix_kel::SortDoubleAscendingWithObjects(one, companions, 1, 1);
  EXPECT_EQ(one, (std::vector<double>{5, 4}));
}

}  // namespace
