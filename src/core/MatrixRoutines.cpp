// Small dense numeric services shared by the statistics, searches and built-in models.
#include "core/MatrixRoutines.h"

#include <cmath>
#include <cstdlib>

#include "core/Exception.h"
#include "core/Matrix.h"
#include "core/StringUtility.h"

namespace {

// Working copy of the inverse; it only grows, so repeated inversions do not allocate.
Matrix m_InvWork;

// MatInv reaches this through its call with two null matrices and n = 0; the next inversion then
// allocates the working copy again.
void FreeInvWork() { m_InvWork.Clear(); }

// Exchanges cell values and leaves the row pointers alone, so the caller's pointer array for B
// keeps its order.
void SwapRows(double* a, double* b, int from, int to) {
  for (int c = from; c < to; c++) {
    double t = a[c];
    a[c] = b[c];
    b[c] = t;
  }
}

}  // namespace

// Each cell of C is stored while A and B are still being read, so sharing rows with either would
// corrupt later sums. With m below 1 the cells become 0.
void MatMult(const double* const* A, const double* const* B, double** C, int n, int m, int p) {
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < p; j++) {
      double sum = 0.0;
      for (int k = 0; k < m; k++) sum += A[i][k] * B[k][j];
      C[i][j] = sum;
    }
  }
}

void VectMult(const double* const* A, const double* x, double* y, int n, int m) {
  for (int i = 0; i < n; i++) {
    double sum = 0.0;
    for (int j = 0; j < m; j++) sum += A[i][j] * x[j];
    y[i] = sum;
  }
}

double DotProduct(const double* a, const double* b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += a[i] * b[i];
  return sum;
}

// Row steps that turn the working copy of A into a diagonal matrix are applied to B, which starts
// as the identity. For A = {{0, 2}, {4, 0}} the rows are swapped first, then divided by 4 and 2,
// giving B = {{0, 0.25}, {0.5, 0}}. After a false return B holds a half-finished result.
bool MatInv(const double* const* A, double** B, int n) {
  if (A == nullptr && B == nullptr && n == 0) {
    FreeInvWork();
    return true;
  }

  // The copy may be larger than n x n after an earlier call; only its upper left n x n cells are
  // used.
  if (static_cast<int>(m_InvWork.Rows()) < n) m_InvWork.Resize(n, n);

  if (A == nullptr && B == nullptr) return true;

  double** W = m_InvWork.Ptr();
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      W[i][j] = A[i][j];
      B[i][j] = (i == j) ? 1.0 : 0.0;
    }
  }

  for (int j = 0; j < n; j++) {
    // Lowest row wins on equal magnitudes.
    int p = j;
    double big = fabs(W[j][j]);
    for (int r = j + 1; r < n; r++) {
      if (fabs(W[r][j]) > big) {
        big = fabs(W[r][j]);
        p = r;
      }
    }
    // The limit is absolute, not relative to the size of the cells: 1e-11 times the identity is
    // refused.
    if (big <= 1e-10) {
      LogError(ERR_SING_MATRIX, "MatInv(): pivot too small");
      return false;
    }
    // Columns of W left of j are already eliminated and not read again, so the swap starts at j; B
    // needs its full rows.
    if (p != j) {
      SwapRows(W[j], W[p], j, n);
      SwapRows(B[j], B[p], 0, n);
    }
    for (int k = 0; k < n; k++) {
      if (k == j) continue;
      // The factor must be taken before the loops, because the first step of the next one
      // overwrites W[k][j].
      double f = W[k][j] / W[j][j];
      for (int c = j; c < n; c++) W[k][c] -= f * W[j][c];
      for (int c = 0; c < n; c++) B[k][c] -= f * B[j][c];
    }
  }

  for (int i = 0; i < n; i++) {
    double d = W[i][i];
    for (int c = 0; c < n; c++) B[i][c] /= d;
    for (int c = i; c < n; c++) W[i][c] /= d;
  }
  return true;
}

// Works column by column on the symmetric part of A. For A = {{4, 2}, {2, 5}}: U[0][0] = 2,
// L[1][0] = 2 / 2 = 1, U[1][1] = sqrt(5 - 1) = 2. L and U must be separate matrices, since the
// roots wait in U while L still holds input.
int CholeskyDecomp(const double* const* A, double** L, double** U, int n) {
  if (n < 1) return 0;

  bool notSymmetric = false;
  bool notPosDef = false;
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < n; k++) {
      if (fabs(A[i][k] - A[k][i]) > 1e-10) notSymmetric = true;
    }
  }
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < n; k++) L[i][k] = (A[i][k] + A[k][i]) * 0.5;
  }

  // The upper triangle of L still holds the symmetric part, the lower one the factor so far.
  for (int i = 0; i < n; i++) {
    for (int k = i; k < n; k++) {
      double x = L[i][k];
      for (int l = 0; l < i; l++) x -= L[i][l] * L[k][l];
      if (k == i) {
        if (x <= 0.0) {
          notPosDef = true;
          // Keeps the root real and the later division by U[i][i] away from zero: a pivot of -3
          // goes on as 3 + 1e-10.
          x = fabs(x) + 1e-10;
        }
        U[i][i] = sqrt(x);
      } else {
        L[k][i] = x / U[i][i];
      }
    }
  }

  for (int i = 0; i < n; i++) {
    L[i][i] = U[i][i];
    for (int k = i + 1; k < n; k++) L[i][k] = 0.0;
  }
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < n; k++) U[i][k] = L[k][i];
  }

  return (notSymmetric ? 1 : 0) + (notPosDef ? 2 : 0);
}

bool CheckOverflow(double x) {
  if (x == 0.0 || x == 1.0) return false;
  // x * x == x holds for positive infinity only, once 0 and 1 are excluded.
  return std::isnan(x) || (x * x == x);
}

// Computes the value for |x| and mirrors it for negative x by erfc(-x) = 2 - erfc(x). Beyond 3 a
// series in 1 / x^2 is used, below that a polynomial in t; at x = 0, t is 1 and the result
// 0.999999999.
double MyErfc(double x) {
  const double a = fabs(x);
  double value;
  if (a > 3.0) {
    const double sqrtPi = 1.7724538509055159;
    const double a2 = a * a;
    value = exp(-a2) / (a * sqrtPi) *
            (1.0 - 1.0 / (2.0 * a2) + 3.0 / (4.0 * a2 * a2) - 15.0 / (8.0 * a2 * a2 * a2));
  } else {
    const double t = 1.0 / (1.0 + 0.3275911 * a);
    value = exp(-a * a) * t *
            (0.254829592 +
             t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  }
  return (x == a) ? value : 2.0 - value;
}

void SortInc(double* values, int n) {
  // Also keeps a negative n from turning into a huge unsigned count in the cast below.
  if (values == nullptr || n < 2) return;
  qsort(values, static_cast<size_t>(n), sizeof(double), CompDbl);
}

double MyMin(double a, double b) { return (a < b) ? a : b; }

double MyMax(double a, double b) { return (a > b) ? a : b; }

int iMax(int a, int b) { return (a >= b) ? a : b; }

// Waits for the command to end. On POSIX systems the result is a wait status, so exit code 1 comes
// back as 256.
int ExecuteCommandLine(const char* cmdLine) { return system(cmdLine); }
