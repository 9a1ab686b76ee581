// Conjugate gradient on the finite-difference gradient: each direction adds
// a multiple of the previous one to the negative gradient, with a
// steepest-descent restart when the result does not point downhill.
#ifndef VORLANE_LOCALSEARCH_FLETCHREEVESALGORITHM_H
#define VORLANE_LOCALSEARCH_FLETCHREEVESALGORITHM_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;
class OptMathClass;
class OptSearchClass;

// The settings of the BeginFletchReevesAlg section, with their defaults.
struct FletchReevesSettings {
  int m_MaxIter = 20;
  // Consecutive iterations of a small change that end the search.
  int m_MaxStalls = 3;
  double m_ConvergeVal = 1e-6;

  static KeywordTable Keywords(FletchReevesSettings* s);
  static const SectionMarkers& Sections();
};

class FletchReevesAlgorithm : public AlgorithmABC, public FletchReevesSettings {
 public:
  explicit FletchReevesAlgorithm(ModelABC* model);
  ~FletchReevesAlgorithm() override;
  FletchReevesAlgorithm(const FletchReevesAlgorithm&) = delete;
  FletchReevesAlgorithm& operator=(const FletchReevesAlgorithm&) = delete;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  int m_NumParams = 0;
  ModelABC* m_pModel = nullptr;
  std::unique_ptr<OptMathClass> m_pMath;
  std::unique_ptr<OptSearchClass> m_pSearchAlg;
  int m_AlgCount = 0;
  int m_CurIter = 0;
  int m_NumRestarts = 0;
  int m_NumUprViols = 0;
  int m_NumLwrViols = 0;
  bool m_bDestroyed = false;
};

#endif
