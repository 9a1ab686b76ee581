// Finite-difference derivatives of the objective value with respect to the
// parameters in their search space: one partial derivative, the gradient
// (its derivatives spread over the processes) and the Hessian.
#ifndef VORLANE_LOCALSEARCH_OPTMATHCLASS_H
#define VORLANE_LOCALSEARCH_OPTMATHCLASS_H

#include <cstdio>
#include <vector>

#include "core/KeywordTable.h"
#include "stats/StatsClass.h"

class ModelABC;

// The finite-difference settings of the BeginMathAndStats section as the
// derivatives of the objective read them, with their defaults.
struct OptMathSettings : FiniteDiffSettings {
  // Only the finite-difference keywords: the statistics keywords of the same
  // section are reported as unknown here.
  static KeywordTable Keywords(OptMathSettings* s);
  static const SectionMarkers& Sections();
};

class OptMathClass : public OptMathSettings {
 public:
  explicit OptMathClass(ModelABC* model);
  ~OptMathClass();
  OptMathClass(const OptMathClass&) = delete;
  OptMathClass& operator=(const OptMathClass&) = delete;

  // Partial derivative with respect to parameter i at the current point.
  // With pBestF set, every evaluation strictly below *pBestF is recorded in
  // *pBestF and pBestX. The group and the stored objective are left as found.
  double CalcDerivative(int i, double* pBestF, double* pBestX);
  double CalcOptimalStepSize(int i);
  // Collective: every process takes part, and every process receives the
  // whole gradient and the lowest value met by any process with its point.
  double* CalcGradient(double* pBestF, double* pBestX);
  // Collective; the whole matrix on every process.
  double** CalcHessian();
  void WriteMetrics(FILE* file);
  void Destroy();

 private:
  void ReadSection();
  // Shares the lowest recorded value of all processes and its point.
  void ShareBestPoint(double* pBestF, double* pBestX);

  std::vector<double> m_pGradient;
  std::vector<std::vector<double>> m_HessianRows;
  std::vector<double*> m_pHessian;
  std::vector<double> m_pGradStart;
  std::vector<double> m_pOptWork;
  std::vector<double> m_pDerivWork;
  int m_NumParams = 0;
  ModelABC* m_pModel = nullptr;
  int m_DerivCount = 0;
  int m_GradCount = 0;
  int m_OptStepCount = 0;
  int m_HessCount = 0;
  bool m_bDestroyed = false;
};

#endif
