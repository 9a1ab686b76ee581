/*
 * Fits a surface through points already evaluated and predicts the value elsewhere as their mean
 * plus a weighted sum of distances to them. SetBasis takes the points and their mean, Interpolate
 * solves for the weights and Evaluate applies them, in that order. The points are read through the
 * caller's pointer at each step, so they must outlive the last Evaluate.
 */
#include "model/Interpolator.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"

Interpolator::Interpolator(int capacity) : m_Capacity(capacity > 0 ? capacity : 0) {
  const size_t n = static_cast<size_t>(m_Capacity);
  m_Matrix.assign(n, std::vector<double>(n, 0.0));
  m_Inverse.assign(n, std::vector<double>(n, 0.0));
  m_Rhs.assign(n, 0.0);
  m_Coeffs.assign(n, 0.0);
  m_Shapes.assign(n, 0.0);
}

Interpolator::~Interpolator() { Destroy(); }

void Interpolator::Destroy() {
  m_Matrix.clear();
  m_Inverse.clear();
  m_Rhs.clear();
  m_Coeffs.clear();
  m_Shapes.clear();
  m_BasisSize = 0;
  m_pBasis = nullptr;
}

void Interpolator::SetBasis(POINT_ND_STRUCT* points, int count) {
  m_pBasis = points;
  m_BasisSize = count;
  const int n = (count < m_Capacity) ? count : m_Capacity;
  double sum = 0.0;
  for (int i = 0; i < n; i++) {
    sum += points[i].value;
    // Zero weights make Evaluate return the plain mean until Interpolate succeeds.
    m_Coeffs[static_cast<size_t>(i)] = 0.0;
    m_Shapes[static_cast<size_t>(i)] = 0.0;
  }
  m_Mean = (n > 0) ? sum / n : 0.0;
}

double Interpolator::Basis(int j, const double* x, int dimension) const {
  const double* xj = m_pBasis[j].coordinates;
  double r2 = 0.0;
  for (int d = 0; d < dimension; d++) r2 += (x[d] - xj[d]) * (x[d] - xj[d]);
  // SetBasis leaves the shapes at 0, so the basis is the plain distance: offsets of 3 and 4 give
  // sqrt(0 + 25) = 5.
  const double c = m_Shapes[static_cast<size_t>(j)];
  return std::sqrt(c * c + r2);
}

void Interpolator::Interpolate(bool verbose) {
  const int m = m_BasisSize;
  if (m <= 0 || m_pBasis == nullptr) return;
  const int dimension = m_pBasis[0].dimension;
  for (int i = 0; i < m; i++) {
    const size_t si = static_cast<size_t>(i);
    // The weights fit only the deviation from the mean: values 2 and 4 give right-hand sides -1
    // and 1.
    m_Rhs[si] = m_pBasis[i].value - m_Mean;
    for (int j = 0; j < m; j++) {
      m_Matrix[si][static_cast<size_t>(j)] = Basis(j, m_pBasis[i].coordinates, dimension);
      m_Inverse[si][static_cast<size_t>(j)] = 0.0;
    }
  }
  if (verbose) std::printf("Inverting matrix\n");

  std::vector<const double*> rows(static_cast<size_t>(m));
  std::vector<double*> inverse(static_cast<size_t>(m));
  for (size_t i = 0; i < rows.size(); i++) {
    rows[i] = m_Matrix[i].data();
    inverse[i] = m_Inverse[i].data();
  }
  // Two points with equal coordinates give equal rows and so no inverse; the weights then stay as
  // they were.
  if (MatInv(rows.data(), inverse.data(), m)) {
    if (verbose) std::printf("Computing coefficients\n");
    VectMult(inverse.data(), m_Rhs.data(), m_Coeffs.data(), m, m);
  } else {
    std::printf("unable to interpolate.\n");
  }
}

double Interpolator::Evaluate(POINT_ND_STRUCT* point) {
  double value = m_Mean;
  for (int i = 0; i < m_BasisSize; i++) {
    value += m_Coeffs[static_cast<size_t>(i)] * Basis(i, point->coordinates, point->dimension);
  }
  point->value = value;
  return value;
}
