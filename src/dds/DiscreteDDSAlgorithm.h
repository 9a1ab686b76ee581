// Discrete DDS: the DDS search for parameters whose useful values are whole
// numbers. Every move is a Gaussian step forced to change the integer part.
#ifndef VORLANE_DDS_DISCRETEDDSALGORITHM_H
#define VORLANE_DDS_DISCRETEDDSALGORITHM_H

#include <cstdio>

#include "core/AlgorithmABC.h"
#include "dds/DDSAlgorithm.h"

class ModelABC;
class ParameterABC;

class DiscreteDDSAlgorithm : public AlgorithmABC, public DDSMembers {
 public:
  explicit DiscreteDDSAlgorithm(ModelABC* model);
  ~DiscreteDDSAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // Neighbour of the best value x for parameter p (any kind), with a
  // different integer part unless the reflection at a bound undoes it.
  double PerturbParam(const double& x, ParameterABC* p);

  // Forced one-unit moves over the object's life.
  int m_NumDiscreteCorrections = 0;

 private:
  // Best objective of the search in hand.
  double m_BestObjFunc = 0.0;
  bool m_bDestroyed = false;
};

#endif
