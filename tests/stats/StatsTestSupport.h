/*
 * Gives each stats test its own recording driver: SetUp installs a new one through
 * forms::SetDriver, Reports() counts the errors it collected, and TearDown removes it again. Tests
 * turn a grid into a matrix with M and check results with ExpectGrid or ExpectNullMatrix. A failed
 * ASSERT in those two ends only the helper, and the calling test goes on.
 */
#pragma once
// A test driver installed for each test so that error reports are recorded,
// and small helpers for building and comparing matrices.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "stats/Matrix_kel.h"

namespace statstest {

class WithDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<forms::TestDriver>();
    forms::SetDriver(driver);
  }
  void TearDown() override { forms::SetDriver(nullptr); }
  size_t Reports() const { return driver->ErrorReports().size(); }
  std::shared_ptr<forms::TestDriver> driver;
};

inline quarnel::MatrixPtr M(const quarnel::DoubleGrid& grid) {
  auto m = std::make_shared<quarnel::Matrix_kel>();
  m->SetMatrixArray(grid);
  return m;
}

inline void ExpectGrid(const quarnel::MatrixPtr& m, const quarnel::DoubleGrid& want, double tolerance = 0) {
  ASSERT_TRUE(m);
  const auto got = m->MatrixArray();
  ASSERT_TRUE(got.has_value());
  // The sizes must agree first, because the loops index got by the bounds of want.
  ASSERT_EQ(got->Rows(), want.Rows());
  ASSERT_EQ(got->Columns(), want.Columns());
  for (int32_t r = 0; r < want.Rows(); ++r)
    for (int32_t c = 0; c < want.Columns(); ++c) {
      // Zero, the default, asks for exact equality.
      if (tolerance == 0) {
        EXPECT_EQ((*got)(r, c), want(r, c)) << "(" << r << ", " << c << ")";
      } else {
        EXPECT_NEAR((*got)(r, c), want(r, c), tolerance) << "(" << r << ", " << c << ")";
      }
    }
}

inline void ExpectNullMatrix(const quarnel::MatrixPtr& m) {
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->IsNull());
  EXPECT_EQ(m->Dimension(), "0 x 0");
  EXPECT_EQ(m->MatrixType(), "Null");
  EXPECT_EQ(m->Rows(), 0);
  EXPECT_FALSE(m->MatrixArray().has_value());
}

}  // namespace statstest
