// Radial-basis (multiquadric) interpolant through evaluated points, a cheap
// response surface of the objective.
#ifndef VORLANE_MODEL_INTERPOLATOR_H
#define VORLANE_MODEL_INTERPOLATOR_H

#include <cstddef>
#include <vector>

#include "core/PointND.h"

class Interpolator {
 public:
  explicit Interpolator(int capacity);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  void Destroy();
  // Keeps the points (not copied; the caller keeps count within the capacity).
  void SetBasis(POINT_ND_STRUCT* points, int count);
  // Solves for the coefficients; a singular system keeps the old ones.
  void Interpolate(bool verbose);
  // The interpolant at the point, also stored as the point's value.
  double Evaluate(POINT_ND_STRUCT* point);

  double GetMean() const { return m_Mean; }
  double GetCoeff(int i) const { return m_Coeffs[static_cast<size_t>(i)]; }

 private:
  double Basis(int j, const double* x, int dimension) const;

  POINT_ND_STRUCT* m_pBasis = nullptr;
  std::vector<std::vector<double>> m_Matrix;
  std::vector<std::vector<double>> m_Inverse;
  std::vector<double> m_Rhs;
  int m_BasisSize = 0;
  int m_Capacity = 0;
  std::vector<double> m_Coeffs;
  std::vector<double> m_Shapes;
  double m_Mean = 0.0;
};

#endif
