#ifndef VORLANE_CORE_MATRIXROUTINES_H
#define VORLANE_CORE_MATRIXROUTINES_H

// Small dense numeric services. Matrices are arrays of row pointers owned by the caller;
// outputs must be distinct from inputs.

// C (n x p) = A (n x m) * B (m x p)
void MatMult(const double* const* A, const double* const* B, double** C, int n, int m, int p);
// y (n) = A (n x m) * x (m)
void VectMult(const double* const* A, const double* x, double* y, int n, int m);
// Sum of a[i] * b[i] for i < n; 0 when n < 1.
double DotProduct(const double* a, const double* b, int n);

// B = inverse of A (n x n) by Gauss-Jordan elimination with partial pivoting; A is unchanged.
// Returns false (error 6 logged) when A is numerically singular.
// MatInv(NULL, NULL, n > 0) only reserves the working copy; MatInv(NULL, NULL, 0) frees it.
bool MatInv(const double* const* A, double** B, int n);

// L = lower Cholesky factor of the symmetric part of A, U = L transposed; A is unchanged.
// Returns 0, plus 1 when A was not symmetric, plus 2 when it was not positive definite
// (then the factor is that of the repaired matrix).
int CholeskyDecomp(const double* const* A, double** L, double** U, int n);

// True when x is NaN or positive infinity.
bool CheckOverflow(double x);
// Complementary error function.
double MyErfc(double x);
// Sorts n values ascending in place.
void SortInc(double* values, int n);

double MyMin(double a, double b);
double MyMax(double a, double b);
int iMax(int a, int b);

// Runs the command line through the shell and returns its status.
int ExecuteCommandLine(const char* cmdLine);

#endif  // VORLANE_CORE_MATRIXROUTINES_H
