/*
 * Checks the numeric helpers (matrix products, inversion, Cholesky factors, complementary error
 * function, sorting, minimum and maximum) and the shell call against hand-worked or library
 * values. Mat owns the cells and hands the routines the double** rows they take, so results are
 * read back through the same object. The cases share the process-wide gNumErrors and whatever
 * MatInv keeps between calls, so the error count is compared with a value saved just before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"

namespace {

// Row-pointer matrix over owned storage.
struct Mat {
  std::vector<std::vector<double>> rows;
  // Addresses into rows, so the rows must keep their size after construction. A copied Mat would
  // still point at the cells of its source.
  std::vector<double*> ptr;
  // Values fill the cells row after row. Cells without a value stay 0 and surplus values are
  // ignored, so Mat(2, 2) is a zero matrix.
  Mat(int n, int m, std::initializer_list<double> values = {}) : rows(n, std::vector<double>(m)) {
    auto it = values.begin();
    for (auto& r : rows)
      for (auto& v : r)
        if (it != values.end()) v = *it++;
    for (auto& r : rows) ptr.push_back(r.data());
  }
  double** p() { return ptr.data(); }
  double& operator()(int i, int j) { return rows[i][j]; }
};

// Looks at the leading n by n cells; a tolerance of 0 demands exact ones and zeros.
void ExpectIdentity(Mat& m, int n, double tol) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) EXPECT_NEAR(m(i, j), i == j ? 1.0 : 0.0, tol) << i << "," << j;
}

TEST(MatrixRoutinesTest, ProductsAndDotProduct) {
  Mat A(2, 3, {1, 2, 3, 4, 5, 6});
  Mat B(3, 2, {7, 8, 9, 10, 11, 12});
  Mat C(2, 2);
  // The sizes are the rows of A, the shared inner dimension and the columns of B. Cell (0, 0) is
  // 1*7 + 2*9 + 3*11 = 58.
  MatMult(A.p(), B.p(), C.p(), 2, 3, 2);
  EXPECT_DOUBLE_EQ(C(0, 0), 58);
  EXPECT_DOUBLE_EQ(C(0, 1), 64);
  EXPECT_DOUBLE_EQ(C(1, 0), 139);
  EXPECT_DOUBLE_EQ(C(1, 1), 154);

  // An empty inner dimension gives zeros.
  Mat D(2, 2, {9, 9, 9, 9});
  MatMult(A.p(), B.p(), D.p(), 2, 0, 2);
  EXPECT_DOUBLE_EQ(D(1, 1), 0.0);

  double x[3] = {1, 0, -1};
  double y[2] = {0, 0};
  // Row by row: 1*1 + 2*0 - 3*1 = -2 and 4*1 + 5*0 - 6*1 = -2.
  VectMult(A.p(), x, y, 2, 3);
  EXPECT_DOUBLE_EQ(y[0], -2);
  EXPECT_DOUBLE_EQ(y[1], -2);

  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  EXPECT_DOUBLE_EQ(DotProduct(a, b, 3), 32);
  EXPECT_DOUBLE_EQ(DotProduct(a, b, 0), 0);
  // A negative length counts as an empty sum, like 0.
  EXPECT_DOUBLE_EQ(DotProduct(a, b, -2), 0);
}

TEST(MatrixRoutinesTest, InverseSwapsRowsAndLeavesInputAlone) {
  // The zero in the top left corner cannot serve as a pivot, so the inverse exists only by way of
  // a row exchange. This matrix is its own inverse.
  Mat A(2, 2, {0, 1, 1, 0});
  Mat B(2, 2);
  ASSERT_TRUE(MatInv(A.p(), B.p(), 2));
  EXPECT_DOUBLE_EQ(B(0, 0), 0);
  EXPECT_DOUBLE_EQ(B(0, 1), 1);
  EXPECT_DOUBLE_EQ(B(1, 0), 1);
  EXPECT_DOUBLE_EQ(B(1, 1), 0);
  EXPECT_DOUBLE_EQ(A(0, 1), 1);

  Mat M(3, 3, {4, -2, 1, 3, 6, -4, 2, 1, 8});
  Mat Inv(3, 3), Prod(3, 3);
  ASSERT_TRUE(MatInv(M.p(), Inv.p(), 3));
  MatMult(M.p(), Inv.p(), Prod.p(), 3, 3, 3);
  ExpectIdentity(Prod, 3, 1e-12);
  EXPECT_DOUBLE_EQ(M(2, 2), 8);
}

TEST(MatrixRoutinesTest, InverseRefusesTinyPivot) {
  Mat B(2, 2);
  // Earlier tests in the same process may have logged errors, so only the increase by one is
  // checked.
  int before = gNumErrors;
  Mat S(2, 2, {1, 0, 0, 1e-11});
  EXPECT_FALSE(MatInv(S.p(), B.p(), 2));
  EXPECT_EQ(gNumErrors, before + 1);
  if (gNumErrors <= MAX_ERRORS) {
    EXPECT_EQ(GetErrorCode(), ERR_SING_MATRIX);
  }

  Mat Z(1, 1, {0});
  EXPECT_FALSE(MatInv(Z.p(), B.p(), 1));

  // The refusal limit lies between the pivots 1e-11 and 2e-10. The accepted one inverts to 1 /
  // 2e-10 = 5e9, where a tolerance of 1.0 is a relative 2e-10.
  Mat T(2, 2, {1, 0, 0, 2e-10});
  EXPECT_TRUE(MatInv(T.p(), B.p(), 2));
  EXPECT_NEAR(B(1, 1), 5e9, 1.0);
}

TEST(MatrixRoutinesTest, WorkingCopyReserveReuseGrowAndFree) {
  // Null matrices with a positive size must succeed without an inversion; the 3 by 3 inverse that
  // follows is smaller than the 5 asked for here.
  EXPECT_TRUE(MatInv(nullptr, nullptr, 5));
  Mat A3(3, 3, {2, 0, 0, 0, 4, 0, 0, 0, 8}), B3(3, 3);
  ASSERT_TRUE(MatInv(A3.p(), B3.p(), 3));
  EXPECT_DOUBLE_EQ(B3(2, 2), 0.125);

  // Size 6 exceeds the 5 of the first call. The diagonal of 10 outweighs the rest of each row (at
  // most 1/2 + 1/3 + 1/4 + 1/5 + 1/6 = 1.45), so the product meets the tight tolerance.
  Mat A6(6, 6), B6(6, 6), P6(6, 6);
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) A6(i, j) = (i == j) ? 10.0 : 1.0 / (1 + i + j);
  ASSERT_TRUE(MatInv(A6.p(), B6.p(), 6));
  MatMult(A6.p(), B6.p(), P6.p(), 6, 6, 6);
  ExpectIdentity(P6, 6, 1e-12);

  // The exit routine's release call, then use after release.
  EXPECT_TRUE(MatInv(nullptr, nullptr, 0));
  // A second release in a row must succeed too, and the next inversion must work again from
  // nothing.
  EXPECT_TRUE(MatInv(nullptr, nullptr, 0));
  ASSERT_TRUE(MatInv(A3.p(), B3.p(), 3));
  EXPECT_DOUBLE_EQ(B3(1, 1), 0.25);
}

TEST(MatrixRoutinesTest, CholeskyStatusAndRepair) {
  Mat I(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), L(3, 3), U(3, 3);
  EXPECT_EQ(CholeskyDecomp(I.p(), L.p(), U.p(), 3), 0);
  ExpectIdentity(L, 3, 0);
  ExpectIdentity(U, 3, 0);

  // Slightly asymmetric: the symmetric part (off-diagonals 5e-10) is factored.
  Mat A(2, 2, {1, 1e-9, 0, 1}), L2(2, 2), U2(2, 2);
  EXPECT_EQ(CholeskyDecomp(A.p(), L2.p(), U2.p(), 2), 1);
  // The mean of 1e-9 and 0 is 5e-10, divided by the first pivot 1. The input keeps its own
  // asymmetric cell.
  EXPECT_NEAR(L2(1, 0), 5e-10, 1e-22);
  EXPECT_DOUBLE_EQ(L2(0, 1), 0);
  EXPECT_DOUBLE_EQ(U2(0, 1), L2(1, 0));
  EXPECT_DOUBLE_EQ(A(0, 1), 1e-9);

  // A negative diagonal is reported as status 2 and still factored: the expected root is that of
  // its magnitude plus 1e-10.
  Mat N(1, 1, {-4}), L1(1, 1), U1(1, 1);
  EXPECT_EQ(CholeskyDecomp(N.p(), L1.p(), U1.p(), 1), 2);
  EXPECT_DOUBLE_EQ(L1(0, 0), sqrt(4 + 1e-10));
  EXPECT_DOUBLE_EQ(U1(0, 0), sqrt(4 + 1e-10));

  // Both conditions at once, asymmetry (1) and a negative diagonal (2), add up to 3.
  Mat NS(2, 2, {-1, 1, 0, 1}), L3(2, 2), U3(2, 2);
  EXPECT_EQ(CholeskyDecomp(NS.p(), L3.p(), U3.p(), 2), 3);

  // L times U reproduces a positive-definite input.
  Mat P(3, 3, {4, 12, -16, 12, 37, -43, -16, -43, 98}), LP(3, 3), UP(3, 3), R(3, 3);
  EXPECT_EQ(CholeskyDecomp(P.p(), LP.p(), UP.p(), 3), 0);
  EXPECT_DOUBLE_EQ(LP(0, 0), 2);
  // Row 1 of L is 6, 1 and row 2 starts with -8, so this cell is (-43 + 8*6) / 1 = 5.
  EXPECT_DOUBLE_EQ(LP(2, 1), 5);
  MatMult(LP.p(), UP.p(), R.p(), 3, 3, 3);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(R(i, j), P(i, j), 1e-12);

  Mat Untouched(1, 1, {7});
  // Size 0 returns status 0 and writes to neither output.
  EXPECT_EQ(CholeskyDecomp(P.p(), Untouched.p(), Untouched.p(), 0), 0);
  EXPECT_DOUBLE_EQ(Untouched(0, 0), 7);
}

TEST(MatrixRoutinesTest, CheckOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(CheckOverflow(std::nan("")));
  EXPECT_TRUE(CheckOverflow(inf));
  // Minus infinity is not reported, unlike plus infinity and NaN.
  for (double v : {0.0, 1.0, -1e308, 1e308, -inf, 0.5, -3.0}) EXPECT_FALSE(CheckOverflow(v)) << v;
}

TEST(MatrixRoutinesTest, ErfcBranchesAndSymmetry) {
  EXPECT_NEAR(MyErfc(0.0), 1.0, 1.5e-7);
  EXPECT_NEAR(MyErfc(-0.0), 1.0, 1.5e-7);
  for (double x : {0.1, 0.7, 1.5, 2.9, 3.0, 3.5, 6.0}) {
    EXPECT_NEAR(MyErfc(x), std::erfc(x), 2e-7) << x;
    // Negative arguments follow the reflection erfc(-x) = 2 - erfc(x).
    EXPECT_DOUBLE_EQ(MyErfc(-x), 2.0 - MyErfc(x)) << x;
  }
  // x = 3 uses the rational formula, just above it the asymptotic series.
  const double t = 1.0 / (1.0 + 0.3275911 * 3.0);
  const double rational =
      exp(-9.0) * (0.254829592 * t - 0.284496736 * t * t + 1.421413741 * pow(t, 3) -
                   1.453152027 * pow(t, 4) + 1.061405429 * pow(t, 5));
  // The two formulas differ near 3 by far more than 1e-18, so this tolerance tells which branch
  // was taken.
  EXPECT_NEAR(MyErfc(3.0), rational, 1e-18);
  const double a = 3.0000001, a2 = a * a;
  const double asym = exp(-a2) / (a * 1.7724538509055159) *
                      (1 - 1 / (2 * a2) + 3 / (4 * a2 * a2) - 15 / (8 * a2 * a2 * a2));
  EXPECT_NEAR(MyErfc(a), asym, 1e-18);
  EXPECT_TRUE(std::isnan(MyErfc(std::nan(""))));
}

TEST(MatrixRoutinesTest, SortMinMax) {
  double v[6] = {3, -1, 2.5, 0, -7, 2.5};
  SortInc(v, 6);
  const double want[6] = {-7, -1, 0, 2.5, 2.5, 3};
  for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(v[i], want[i]);
  SortInc(v, 0);

  const double nan = std::nan("");
  EXPECT_DOUBLE_EQ(MyMin(1, 2), 1);
  EXPECT_DOUBLE_EQ(MyMax(1, 2), 2);
  // Comparisons with NaN are false, and then the second argument comes out: MyMax(nan, 1) is 1 but
  // MyMax(1, nan) is NaN. Swapping the arguments changes the result.
  EXPECT_DOUBLE_EQ(MyMax(nan, 1), 1);
  EXPECT_TRUE(std::isnan(MyMax(1, nan)));
  EXPECT_DOUBLE_EQ(MyMin(nan, 1), 1);
  EXPECT_EQ(iMax(3, -4), 3);
  EXPECT_EQ(iMax(-4, 3), 3);
}

TEST(MatrixRoutinesTest, ExecuteCommandLineReturnsShellStatus) {
  EXPECT_EQ(ExecuteCommandLine("true"), 0);
  // The result is a wait status, not the plain exit code, so it must go through the W macros
  // before it is compared with 3.
  int status = ExecuteCommandLine("exit 3");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
