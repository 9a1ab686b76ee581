// Derivative-free search one parameter at a time: five points over the whole
// range, then the sub-interval around the lowest kept a fixed number of
// times. Every outer iteration after the first starts from a random point.
#ifndef VORLANE_LOCALSEARCH_BISECTIONALGORITHM_H
#define VORLANE_LOCALSEARCH_BISECTIONALGORITHM_H

#include <cstdio>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;

// The settings of the BeginBisectionAlg section, with their defaults.
struct BisectionSettings {
  int m_MaxOuter = 50;
  // Interval reductions per parameter and outer iteration.
  int m_MaxInner = 20;
  double m_ConvergeVal = 1e-6;  // reported only

  static KeywordTable Keywords(BisectionSettings* s);
  static const SectionMarkers& Sections();
};

class BisectionAlgorithm : public AlgorithmABC, public BisectionSettings {
 public:
  explicit BisectionAlgorithm(ModelABC* model);
  ~BisectionAlgorithm() override;
  BisectionAlgorithm(const BisectionAlgorithm&) = delete;
  BisectionAlgorithm& operator=(const BisectionAlgorithm&) = delete;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  // The search along parameter j; returns its best point (value, objective).
  void SearchParameter(int j, int* evals, double* xb, double* fb);
  double Evaluate(int j, double v, int* evals);

  int m_NumParams = 0;
  ModelABC* m_pModel = nullptr;
  int m_AlgCount = 0;
  int m_CurIter = 0;
  bool m_bDestroyed = false;
};

#endif
