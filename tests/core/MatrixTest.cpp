#include <gtest/gtest.h>

#include <utility>

#include "core/Matrix.h"
#include "core/MatrixRoutines.h"

namespace {

TEST(MatrixTest, RowsLieInOneZeroedBlockThatSurvivesAMoveAndAResize) {
  Matrix a(2, 3);
  ASSERT_NE(a.Ptr(), nullptr);
  a[1][2] = 7.0;
  EXPECT_EQ(a.Data()[5], 7.0);  // row after row
  EXPECT_EQ(a.Rows(), 2u);
  EXPECT_EQ(a.Cols(), 3u);

  // The routines get the row pointers as they are, after a move as well.
  Matrix b = std::move(a);
  Matrix id(3, 3);
  for (int i = 0; i < 3; i++) id[i][i] = 1.0;
  Matrix c(2, 3);
  MatMult(b.Ptr(), id.Ptr(), c.Ptr(), 2, 3, 3);
  EXPECT_EQ(c[1][2], 7.0);

  // A resize zeroes every cell and re-points the rows.
  b.Resize(3, 2);
  EXPECT_EQ(b.Size(), 6u);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) EXPECT_EQ(b[i][j], 0.0);
  b[2][1] = 1.0;
  EXPECT_EQ(b.Data()[5], 1.0);

  b.Clear();
  EXPECT_EQ(b.Ptr(), nullptr);
  EXPECT_EQ(Matrix(0, 4).Ptr(), nullptr);
}

}  // namespace
