// Asynchronous parallel particle swarm: process 0 owns the swarm and moves
// it; each generation its particles go out one at a time to whichever
// worker process is free, and the workers only run the model.
#ifndef VORLANE_POPULATION_APPSO_H
#define VORLANE_POPULATION_APPSO_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "population/ParticleSwarm.h"

class ModelABC;

// The settings of the BeginAPPSO section, with their defaults.
struct APPSOSettings {
  int m_SwarmSize = 20;
  int m_MaxGens = 50;
  SwarmCoefficients m_Fly;

  static KeywordTable Keywords(APPSOSettings* s);
  static const SectionMarkers& Sections();
};

class APPSO : public AlgorithmABC, public APPSOSettings {
 public:
  explicit APPSO(ModelABC* model);
  ~APPSO() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  void InitFromFile();
  void BuildSwarm();
  // One pass of the farm over the swarm; true when the run is to stop.
  bool EvaluateSwarm();
  void MoveParticle(ParticleStruct& p, int t);
  void UpdateBests();
  double CalcPSOMedian() const;
  // The status file; its run count is process 0's runs and the results
  // taken from the workers.
  void WriteProgress(float pct, int t);
  const std::vector<double>& BestPoint() const { return m_Swarm[m_BestIdx].b; }

  ModelABC* m_pModel = nullptr;
  std::vector<ParticleStruct> m_Swarm;
  int m_BestIdx = 0;
  double m_Best = 0.0;
  int m_CurIter = 0;
  std::vector<std::vector<double>> m_Rows;
  int m_UprViols = 0;
  int m_LwrViols = 0;
  double m_TelescopeProgress = 0.0;
  // Process 0: the results the farm took from the workers so far.
  int m_Taken = 0;
  bool m_bDestroyed = false;
};

#endif
