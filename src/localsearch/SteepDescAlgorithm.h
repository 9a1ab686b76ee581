// Steepest descent: a line search along the negative finite-difference
// gradient in every iteration.
#ifndef VORLANE_LOCALSEARCH_STEEPDESCALGORITHM_H
#define VORLANE_LOCALSEARCH_STEEPDESCALGORITHM_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;
class OptMathClass;
class OptSearchClass;

// The settings of the BeginSteepDescAlg section, with their defaults.
struct SteepDescSettings {
  int m_MaxIter = 20;
  // Bound on the relative change of the objective; at the default, a drop from 100 to 99.99 gives
  // 1e-4 and the search goes on.
  double m_ConvergeVal = 1e-6;

  static KeywordTable Keywords(SteepDescSettings* s);
  static const SectionMarkers& Sections();
};

class SteepDescAlgorithm : public AlgorithmABC, public SteepDescSettings {
 public:
  explicit SteepDescAlgorithm(ModelABC* model);
  // Defined in the source file, where the two forward-declared classes held by unique_ptr are
  // complete, as their deletion requires.
  ~SteepDescAlgorithm() override;
  SteepDescAlgorithm(const SteepDescAlgorithm&) = delete;
  SteepDescAlgorithm& operator=(const SteepDescAlgorithm&) = delete;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  void MoveTo(const std::vector<double>& x, double f);

  int m_NumParams = 0;
  // Holds the scaled negative gradient during the line search, then the step taken from it.
  std::vector<double> m_pSearchDir;
  ModelABC* m_pModel = nullptr;
  std::unique_ptr<OptMathClass> m_pMath;
  std::unique_ptr<OptSearchClass> m_pSearchAlg;
  // Counts the start run and one run per iteration; runs inside the gradient and line search are
  // not added here.
  int m_AlgCount = 0;
  int m_CurIter = 0;
  int m_NumUprViols = 0;
  int m_NumLwrViols = 0;
  bool m_bDestroyed = false;
};

#endif
