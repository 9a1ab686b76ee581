// Powell's conjugate-direction method: one line search along each direction
// of a set, one more along their sum, and the set updated from the steps that
// succeeded. Needs no derivatives and accepts any objective.
#ifndef VORLANE_LOCALSEARCH_POWELLALGORITHM_H
#define VORLANE_LOCALSEARCH_POWELLALGORITHM_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;
class OptSearchClass;

// The settings of the BeginPowellAlg section, with their defaults.
struct PowellSettings {
  int m_MaxIter = 20;
  double m_ConvergeVal = 1e-6;

  static KeywordTable Keywords(PowellSettings* s);
  static const SectionMarkers& Sections();
};

class PowellAlgorithm : public AlgorithmABC, public PowellSettings {
 public:
  explicit PowellAlgorithm(ModelABC* model);
  ~PowellAlgorithm() override;
  PowellAlgorithm(const PowellAlgorithm&) = delete;
  PowellAlgorithm& operator=(const PowellAlgorithm&) = delete;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  void ResetDirections();
  // Line search along d from the current point; *fLs (the best value on
  // entry) and xBest receive the lowest trial it met.
  double SearchAlong(std::vector<double>& d, std::vector<double>& xBest, double* fLs);
  // The step is taken from the search's start point, so that an accepted
  // step is the search's minimum and becomes the new direction; a lower trial
  // met by the search is still taken when the step fell short of it.
  void MoveToSearchBest(const std::vector<double>& xBest, double fLs, std::vector<double>& x,
                        double& fBest);
  // The step alpha d from x (halfway to a crossed bound), evaluated.
  double StepAlong(double alpha, std::vector<double>& d, std::vector<double>& x,
                   std::vector<double>& xOld, const std::vector<double>& lower,
                   const std::vector<double>& upper);

  int m_NumParams = 0;
  std::vector<std::vector<double>> m_pDirSet;
  ModelABC* m_pModel = nullptr;
  std::unique_ptr<OptSearchClass> m_pSearchAlg;
  int m_AlgCount = 0;
  int m_NumRestarts = 0;
  int m_NumUprViols = 0;
  int m_NumLwrViols = 0;
  int m_CurIter = 0;
  bool m_bDestroyed = false;
};

#endif
