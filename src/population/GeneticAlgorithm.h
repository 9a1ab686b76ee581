// The real-coded genetic algorithm: generations of evaluation and breeding
// of a chromosome pool until the generation budget, a convergence of the
// best towards the median fitness, or a stop request.
#ifndef VORLANE_POPULATION_GENETICALGORITHM_H
#define VORLANE_POPULATION_GENETICALGORITHM_H

#include <cstdio>
#include <memory>

#include "core/AlgorithmABC.h"
#include "population/ChromosomePool.h"

class ModelABC;

class GeneticAlgorithm : public AlgorithmABC {
 public:
  explicit GeneticAlgorithm(ModelABC* model);
  ~GeneticAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurGen; }

 protected:
  virtual const char* AlgorithmName() const { return "Real-coded Genetic Algorithm (RGA)"; }

 private:
  ModelABC* m_pModel;
  std::unique_ptr<ChromosomePool> m_pPool;
  double m_StopVal = 0.0;
  double m_CurStop = 0.0;
  int m_MaxGens = 0;
  int m_CurGen = 0;
  bool m_bDestroyed = false;
};

#endif
